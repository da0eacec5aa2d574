#include "zelvo/app/conexao_comandos.hpp"

#include <fmt/format.h>

#include <utility>

#include "zelvo/core/tentar.hpp"

namespace zelvo {

ResultadoBanco<Banco> conexao_dos_comandos(Banco banco) {
  ZELVO_TENTAR_VOID(definir_espera_ocupado(banco, ESPERA_COMANDOS));
  return banco;
}

std::expected<Envenenavel<Banco>::Guarda, std::string> travar_conexao_dos_comandos(
    Envenenavel<Banco>& conexao) {
  auto guarda = conexao.travar();
  if (!guarda) return std::unexpected(std::string(BANCO_INDISPONIVEL));
  // Written into a file that was replaced or deleted, a change would be shown as saved and be gone
  // at the next start, and what is read there is no longer what the next start reads; the
  // watcher stops writing there too.
  if (auto trocado = arquivo_trocado(**guarda)) {
    return std::unexpected(fmt::format("{}; feche e abra o Zelvo de novo", *trocado));
  }
  // A connection opened while the file could not be written stays read-only after the user
  // mends the file; a new one writes again. When it cannot be made, the old one answers.
  if (reabrir_para_gravar(**guarda)) {
    if (auto nova = reabrir_banco(**guarda)) {
      if (auto pronta = conexao_dos_comandos(std::move(*nova))) **guarda = std::move(*pronta);
    }
  }
  return std::move(*guarda);
}

}  // namespace zelvo
