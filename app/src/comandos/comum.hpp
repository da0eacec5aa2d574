#pragma once
// What every command body shares: the lock of the command layer's connection and the error text
// of a store failure.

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

using GuardaBanco = Envenenavel<Banco>::Guarda;

// The commands' connection, locked (travar_conexao_dos_comandos).
inline std::expected<GuardaBanco, std::string> travar_banco(Estado& estado) {
  return travar_conexao_dos_comandos(estado.conexao);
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
