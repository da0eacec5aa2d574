#pragma once
// Early return of an error held by a `std::expected`, the one propagation form of the project.
//
//   ZELVO_TENTAR(auto valor, ler_algo());   // `auto valor = *ler_algo()`, or return its error
//   ZELVO_TENTAR_VOID(gravar_algo());       // same for a result without a value
//
// The error goes back through `converter_erro`, found by argument-dependent lookup beside the
// error's own type: a layer whose functions return a wider error than the ones they call (the
// store wraps SQLite's errors in `ErroBanco`) declares the conversion next to the narrow type.
// Without one the error passes unchanged. The result is bound by reference, never copied: a
// temporary lives to the end of the enclosing scope, and a named result is moved from.

#include <expected>
#include <utility>

namespace zelvo {

template <class E>
constexpr E&& converter_erro(E&& erro) noexcept {
  return std::forward<E>(erro);
}

namespace interno {

template <class E>
constexpr decltype(auto) propagar_erro(E&& erro) {
  using ::zelvo::converter_erro;
  return converter_erro(std::forward<E>(erro));
}

}  // namespace interno
}  // namespace zelvo

#define ZELVO_CONCATENAR_(a, b) a##b
#define ZELVO_CONCATENAR(a, b) ZELVO_CONCATENAR_(a, b)

#define ZELVO_TENTAR(decl, expr) ZELVO_TENTAR_(ZELVO_CONCATENAR(tentativa_, __LINE__), decl, expr)
#define ZELVO_TENTAR_(tmp, decl, expr)                                                       \
  auto&& tmp = (expr);                                                                       \
  if (!tmp) return std::unexpected(::zelvo::interno::propagar_erro(std::move(tmp.error()))); \
  decl = std::move(*tmp)

#define ZELVO_TENTAR_VOID(expr)                                                               \
  do {                                                                                        \
    auto&& tentativa_ = (expr);                                                               \
    if (!tentativa_) {                                                                        \
      return std::unexpected(::zelvo::interno::propagar_erro(std::move(tentativa_.error()))); \
    }                                                                                         \
  } while (false)
