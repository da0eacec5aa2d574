// Reading from a parsed value: the same typed questions as the text reader, asked of a tree.

#include <fmt/format.h>

#include <limits>

#include "json_interno.hpp"
#include "json_leitores.hpp"
#include "zelvo/core/json.hpp"

namespace zelvo::json {

using interno::tipo_invalido_msg;

Resultado<bool> LeitorValor::booleano() {
  if (auto b = v_->como_booleano()) return *b;
  return falha(tipo_invalido_msg(descrever(*v_), "a boolean"));
}

// An integer outside the range of T gives "invalid value", while a value that is no integer gives
// the invalid type message. For u8, 300 passes the first test but exceeds 255, so it is reported
// as "invalid value".
template <class T>
Resultado<T> LeitorValor::inteiro(std::string_view nome) {
  if (auto u = v_->como_u64()) {
    if (*u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(*u);
    return falha(fmt::format("invalid value: {}, expected {}", descrever(*v_), nome));
  }
  // Integers that como_u64 did not yield get here. An i32 read of -5 passes the lower bound and
  // returns; for an unsigned T the check is compiled out, so each of them is refused.
  if (v_->eh_inteiro()) {
    const std::int64_t i = *v_->como_i64();
    if constexpr (std::is_signed_v<T>) {
      if (i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) return static_cast<T>(i);
    }
    return falha(fmt::format("invalid value: {}, expected {}", descrever(*v_), nome));
  }
  return falha(tipo_invalido_msg(descrever(*v_), nome));
}

Resultado<std::int64_t> LeitorValor::i64() { return inteiro<std::int64_t>("i64"); }
Resultado<std::int32_t> LeitorValor::i32() { return inteiro<std::int32_t>("i32"); }
Resultado<std::uint64_t> LeitorValor::u64() { return inteiro<std::uint64_t>("u64"); }
Resultado<std::uint32_t> LeitorValor::u32() { return inteiro<std::uint32_t>("u32"); }
Resultado<std::uint16_t> LeitorValor::u16() { return inteiro<std::uint16_t>("u16"); }
Resultado<std::uint8_t> LeitorValor::u8() { return inteiro<std::uint8_t>("u8"); }

Resultado<double> LeitorValor::f64() {
  if (auto d = v_->como_f64()) return *d;
  return falha(tipo_invalido_msg(descrever(*v_), "f64"));
}

Resultado<std::string> LeitorValor::texto() {
  if (auto* s = v_->como_texto()) return *s;
  return falha(tipo_invalido_msg(descrever(*v_), "a string"));
}

Resultado<Valor> LeitorValor::valor() { return *v_; }

// Nothing has to be skipped: a tree reader holds one node and has no position to move forward.
Resultado<void> LeitorValor::ignorar() { return {}; }

Resultado<bool> LeitorValor::nulo() { return v_->nulo(); }

// Each element gets its own reader, which lives only for that call, and the first failure ends the
// walk. An empty list succeeds without calling elemento.
Resultado<void> LeitorValor::lista(const std::function<Resultado<void>(Leitor&)>& elemento) {
  const Valor::Lista* l = v_->como_lista();
  if (!l) return falha(tipo_invalido_msg(descrever(*v_), "a sequence"));
  for (const Valor& e : *l) {
    LeitorValor sub(e);
    ZELVO_TENTAR_VOID(elemento(sub));
  }
  return {};
}

// The reader keeps a pointer to v, so ler must not hold on to it after returning.
Resultado<void> ler_arvore(const Valor& v, const std::function<Resultado<void>(Leitor&)>& ler) {
  LeitorValor leitor(v);
  return ler(leitor);
}

}  // namespace zelvo::json
