#pragma once
// Shared by the store's sources: early return of an error as ErroBanco, and the optional
// instant columns.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "zelvo/store/banco.hpp"

namespace zelvo::detalhe {

inline ErroBanco para_erro_banco(sql::Erro erro) {
  return ErroBanco{ErroBanco::Sqlite{std::move(erro)}};
}
inline ErroBanco para_erro_banco(ErroBanco erro) { return erro; }

// A column read through `ler_instante`: NULL or unreadable text gives none.
inline std::optional<Instante> instante_opcional(const std::optional<std::string>& texto) {
  if (!texto) return std::nullopt;
  return ler_instante(std::string_view(*texto));
}

// The required `criado_em` of an alert or a research: unreadable text is the epoch.
inline Instante instante_ou_epoca(const std::optional<std::string>& texto) {
  return instante_opcional(texto).value_or(Instante{});
}

}  // namespace zelvo::detalhe

#define ZELVO_CONCATENAR_(a, b) a##b
#define ZELVO_CONCATENAR(a, b) ZELVO_CONCATENAR_(a, b)

// `decl = *expr`, or return its error (SQLite's or the store's) as ErroBanco.
#define ZELVO_TENTAR(decl, expr) ZELVO_TENTAR_(ZELVO_CONCATENAR(tentativa_, __LINE__), decl, expr)
#define ZELVO_TENTAR_(tmp, decl, expr)                                                         \
  auto tmp = (expr);                                                                           \
  if (!tmp) return std::unexpected(::zelvo::detalhe::para_erro_banco(std::move(tmp.error()))); \
  decl = std::move(*tmp)

// Same for a result without a value.
#define ZELVO_TENTAR_VOID(expr)                                                                 \
  do {                                                                                          \
    auto tentativa_ = (expr);                                                                   \
    if (!tentativa_) {                                                                          \
      return std::unexpected(::zelvo::detalhe::para_erro_banco(std::move(tentativa_.error()))); \
    }                                                                                           \
  } while (false)
