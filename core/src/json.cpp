// JSON values and the texts of their faults.
//
//   Errors   how a fault reads, and how a message shows a number or a text
//   Values   the parsed tree: kinds, typed access, member look-up, equality, description

#include "zelvo/core/json.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "json_interno.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::json {

// ---------------------------------------------------------------------------------------------
// Errors

std::string Erro::mensagem() const {
  if (linha == 0) return descricao;
  return fmt::format("{} at line {} column {}", descricao, linha, coluna);
}

namespace interno {

void digitos_curtos(double d, std::string& digitos, int& expoente) {
  char buf[64];
  // Without a precision, std::to_chars writes the fewest digits that read back as the same double.
  // 1999.0 becomes "1.999e+03", so the digits are "1999" and expoente is 3. The sign is dropped
  // here and callers write it themselves.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = s.find('e');
  digitos.clear();
  for (char c : s.substr(0, e)) {
    if (c != '.') digitos += c;
  }
  expoente = 0;
  // std::from_chars accepts a leading '-' but not a '+', so the '+' has to be stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), expoente);
}

std::string real_para_mensagem(double d) {
  // NaN, the infinities and zero must be settled before digitos_curtos(), which takes finite,
  // non-zero values. The sign comes from signbit because -0.0 < 0 is false.
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string s = std::signbit(d) ? "-" : "";
  if (d == 0) return s + "0.0";
  std::string dig;
  int e = 0;
  digitos_curtos(d, dig, e);
  const int n = static_cast<int>(dig.size());
  // The last of the n digits stands at 10^(e - (n - 1)), which decides where the point goes. 12.5
  // gives "125" and e = 1, so the point falls after two digits; 0.0001 gives "1" and e = -4, so
  // three zeros follow "0.".
  if (e >= n - 1) {
    s += dig;
    s.append(static_cast<std::size_t>(e - (n - 1)), '0');
    s += ".0";
  } else if (e >= 0) {
    s += dig.substr(0, static_cast<std::size_t>(e + 1));
    s += '.';
    s += dig.substr(static_cast<std::size_t>(e + 1));
  } else {
    s += "0.";
    s.append(static_cast<std::size_t>(-e - 1), '0');
    s += dig;
  }
  return s;
}

std::string texto_para_mensagem(std::string_view t) {
  // The loop below has no step of its own: it decodes the repaired copy and relies on
  // ler_cp_valido() to move i on.
  const std::string v = reparar_utf8(t);
  std::string s = "\"";
  std::size_t i = 0;
  while (i < v.size()) {
    const char32_t cp = ler_cp_valido(v, i);
    switch (cp) {
      case U'\0':
        s += "\\0";
        break;
      case U'\t':
        s += "\\t";
        break;
      case U'\r':
        s += "\\r";
        break;
      case U'\n':
        s += "\\n";
        break;
      case U'"':
        s += "\\\"";
        break;
      case U'\\':
        s += "\\\\";
        break;
      default:
        if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0)) {
          s += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else {
          anexar_utf8(s, cp);
        }
    }
  }
  s += '"';
  return s;
}

std::string tipo_invalido_msg(std::string_view encontrado, std::string_view esperado) {
  return fmt::format("invalid type: {}, expected {}", encontrado, esperado);
}

}  // namespace interno

using namespace interno;

// ---------------------------------------------------------------------------------------------
// Values

Valor::Valor(Lista l) : v_(std::move(l)) {}
Valor::Valor(Objeto o) : v_(std::move(o)) {}

Valor::Tipo Valor::tipo() const {
  // The indexes follow the order of the alternatives in v_, so reordering those means changing
  // this switch. Three alternatives share the kind `numero`; eh_inteiro() and como_u64() tell them
  // apart.
  switch (v_.index()) {
    case 0:
      return Tipo::nulo;
    case 1:
      return Tipo::booleano;
    case 2:
    case 3:
    case 4:
      return Tipo::numero;
    case 5:
      return Tipo::texto;
    case 6:
      return Tipo::lista;
    default:
      return Tipo::objeto;
  }
}

std::optional<bool> Valor::como_booleano() const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return std::nullopt;
}

// A value held as u64 is also given when it fits, up to 2^63 - 1. A double is refused even when it
// has no fraction.
std::optional<std::int64_t> Valor::como_i64() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (auto* u = std::get_if<std::uint64_t>(&v_)) {
    if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*u);
    }
  }
  return std::nullopt;
}

// Does not convert from i64, and descrever() depends on that to tell the two integer forms apart.
std::optional<std::uint64_t> Valor::como_u64() const {
  if (auto* u = std::get_if<std::uint64_t>(&v_)) return *u;
  return std::nullopt;
}

std::optional<double> Valor::como_f64() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return static_cast<double>(*i);
  if (auto* u = std::get_if<std::uint64_t>(&v_)) return static_cast<double>(*u);
  if (auto* d = std::get_if<double>(&v_)) return *d;
  return std::nullopt;
}

bool Valor::eh_inteiro() const {
  return std::holds_alternative<std::int64_t>(v_) || std::holds_alternative<std::uint64_t>(v_);
}

const std::string* Valor::como_texto() const { return std::get_if<std::string>(&v_); }
const Valor::Lista* Valor::como_lista() const { return std::get_if<Lista>(&v_); }
Valor::Lista* Valor::como_lista() { return std::get_if<Lista>(&v_); }
const Valor::Objeto* Valor::como_objeto() const { return std::get_if<Objeto>(&v_); }
Valor::Objeto* Valor::como_objeto() { return std::get_if<Objeto>(&v_); }

// Null means either that this is not an object or that the key is absent; a member whose value is
// JSON null gives a non-null pointer. With duplicate keys the first one wins.
const Valor* Valor::membro(std::string_view chave) const {
  const Objeto* o = como_objeto();
  if (!o) return nullptr;
  for (const Membro& m : *o) {
    if (m.chave == chave) return &m.valor;
  }
  return nullptr;
}

bool Valor::operator==(const Valor& outro) const { return v_ == outro.v_; }

std::string descrever(const Valor& v) {
  switch (v.tipo()) {
    case Valor::Tipo::nulo:
      return "null";
    case Valor::Tipo::booleano:
      return fmt::format("boolean `{}`", *v.como_booleano());
    case Valor::Tipo::numero:
      if (auto u = v.como_u64()) return fmt::format("integer `{}`", *u);
      // An integer that is not a u64 must be an i64, so como_i64() has a value to dereference
      // here.
      if (v.eh_inteiro()) return fmt::format("integer `{}`", *v.como_i64());
      return fmt::format("floating point `{}`", real_para_mensagem(*v.como_f64()));
    case Valor::Tipo::texto:
      return "string " + texto_para_mensagem(*v.como_texto());
    case Valor::Tipo::lista:
      return "sequence";
    case Valor::Tipo::objeto:
      return "map";
  }
  return "map";
}

}  // namespace zelvo::json
