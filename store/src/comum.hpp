#pragma once
// Shared by the store's sources: the SQLite wrapper, SQLite's errors widened to ErroBanco on
// propagation, and the optional instant columns.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "sqlite.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/store/banco.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo::sql {

// Found by ZELVO_TENTAR beside `sql::Erro`: a store function returns the wider ErroBanco.
inline ErroBanco converter_erro(Erro erro) { return ErroBanco{ErroBanco::Sqlite{std::move(erro)}}; }

}  // namespace zelvo::sql

namespace zelvo::interno {

struct AcessoTransacao {
  static ResultadoBanco<void> antes_de_gravar(Transacao& t) { return t.antes_de_gravar(); }
};

// Called first by every store write: the transaction's lock, taken at its first write.
[[nodiscard]] inline ResultadoBanco<void> gravar_em(Transacao& transacao) {
  return AcessoTransacao::antes_de_gravar(transacao);
}

// A column read through `ler_instante`: NULL or unreadable text gives none.
inline std::optional<Instante> instante_opcional(const std::optional<std::string>& texto) {
  if (!texto) return std::nullopt;
  return ler_instante(std::string_view(*texto));
}

// The required `criado_em` of an alert or a research: unreadable text is the epoch.
inline Instante instante_ou_epoca(const std::optional<std::string>& texto) {
  return instante_opcional(texto).value_or(Instante{});
}

}  // namespace zelvo::interno
