#pragma once
// Early return of an error held by a `std::expected`, the one propagation form of the project.
//
//   ZELVO_TENTAR(auto valor, ler_algo());   // `auto valor = *ler_algo()`, or return its error
//   ZELVO_TENTAR_VOID(gravar_algo());       // same for a result without a value
//
// The error goes back as the enclosing function's own error type: unchanged when that type can
// be made from it, else through `converter_erro`, found by argument-dependent lookup beside the
// error's own type. A layer whose functions return a wider error than the ones they call (the
// store wraps SQLite's errors in `ErroBanco`) declares that conversion next to the narrow type;
// a function of the narrow layer itself keeps the narrow error. The result is bound by
// reference, never copied: a temporary lives to the end of the enclosing scope, and a named
// result is moved from.

#include <expected>
#include <type_traits>
#include <utility>

namespace zelvo::interno {

// The error on its way out, turned into whatever `std::expected` the function returns.
template <class E>
struct ErroPropagado {
  E erro;

  template <class T, class F>
  constexpr operator std::expected<T, F>() && {
    if constexpr (std::is_constructible_v<F, E&&>) {
      return std::expected<T, F>(std::unexpect, std::move(erro));
    } else {
      return std::expected<T, F>(std::unexpect, converter_erro(std::move(erro)));
    }
  }
};

template <class E>
ErroPropagado(E) -> ErroPropagado<E>;

}  // namespace zelvo::interno

#define ZELVO_CONCATENAR_(a, b) a##b
#define ZELVO_CONCATENAR(a, b) ZELVO_CONCATENAR_(a, b)

#define ZELVO_TENTAR(decl, expr) ZELVO_TENTAR_(ZELVO_CONCATENAR(tentativa_, __LINE__), decl, expr)
#define ZELVO_TENTAR_(tmp, decl, expr)                                      \
  auto&& tmp = (expr);                                                      \
  if (!tmp) return ::zelvo::interno::ErroPropagado{std::move(tmp.error())}; \
  decl = std::move(*tmp)

#define ZELVO_TENTAR_VOID(expr)                                              \
  do {                                                                       \
    auto&& tentativa_ = (expr);                                              \
    if (!tentativa_) {                                                       \
      return ::zelvo::interno::ErroPropagado{std::move(tentativa_.error())}; \
    }                                                                        \
  } while (false)
