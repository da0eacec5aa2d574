#include "zelvo/app/conexao_comandos.hpp"

#include "zelvo/core/tentar.hpp"

namespace zelvo {

ResultadoBanco<Banco> conexao_dos_comandos(Banco banco) {
  ZELVO_TENTAR_VOID(definir_espera_ocupado(banco, ESPERA_COMANDOS));
  return banco;
}

}  // namespace zelvo
