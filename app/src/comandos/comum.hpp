#pragma once
// What every command body shares: the locks of the command layer's connections and the error
// text of a store failure.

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

// The commands' connection, locked (travar_conexao_dos_comandos): for every write, and for
// what is read in the order of the writes.
inline std::expected<GuardaBanco, std::string> travar_banco(Estado& estado) {
  return travar_conexao_dos_comandos(estado.conexao);
}

// The commands' second connection, locked (travar_leitura_dos_comandos): for the lists.
inline std::expected<GuardaLeitura, std::string> travar_leitura(Estado& estado) {
  return travar_leitura_dos_comandos(estado);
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
