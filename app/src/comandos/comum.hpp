#pragma once
// What every command body shares: the lock of the command layer's connection and the error text
// of a store failure.

#include <fmt/format.h>

#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "zelvo/app/comandos.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/app/respostas.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo::comandos {

inline constexpr std::string_view BANCO_INDISPONIVEL = "banco indisponível";

using GuardaBanco = Envenenavel<Banco>::Guarda;

// Takes `conexao`; "banco indisponível" when a holder ended abnormally before, and an error
// naming the file when the one at the path is no longer the one the connection has open.
inline std::expected<GuardaBanco, std::string> travar_banco(Estado& estado) {
  auto guarda = estado.conexao.travar();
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

// A store result with its error as the text the page shows.
template <class T>
std::expected<T, std::string> em_texto(ResultadoBanco<T>&& r) {
  if (!r) return std::unexpected(r.error().mensagem());
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

}  // namespace zelvo::comandos
