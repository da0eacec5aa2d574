#include "zelvo/app/pausa.hpp"

#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

std::expected<void, std::string> aplicar_pausa(Aplicacao& aplicacao, Estado& estado, bool pausado) {
  {
    ZELVO_TENTAR(auto banco, travar_conexao_dos_comandos(estado.conexao));
    if (auto gravado = gravar(*banco, PAUSADO, pausado); !gravado) {
      return std::unexpected(gravado.error().mensagem());
    }
  }
  aplicacao.marcar_item_pausa(pausado);
  // A failed send means the watcher has ended: what was written stays.
  (void)estado.canal_vigia.enviar(AvisoVigia::ajustes_mudaram);
  return {};
}

}  // namespace zelvo
