// Writing JSON: a parsed value as compact text, and `Escritor`, which builds a document piece by
// piece.

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "json_interno.hpp"
#include "zelvo/core/json.hpp"

namespace zelvo::json {

using interno::digitos_curtos;

namespace {

// A 1 in each byte, used to repeat a byte value across the word, and the top bit of each byte,
// where the tests below leave their mark.
constexpr std::uint64_t UNS = 0x0101010101010101ULL;
constexpr std::uint64_t ALTOS = 0x8080808080808080ULL;

// Whether any of the eight bytes is below 0x20, a quote or a backslash: the bytes that need an
// escape. Bytes from 0x80 up never do.
bool palavra_precisa_de_escape(std::uint64_t w) {
  // Subtracting 1 sets the top bit of a zero byte, and `~v` drops bytes whose top bit was already
  // set. A borrow can mark a higher byte wrongly, but only above a byte that is really zero, so
  // the answer for the whole word is exact.
  const auto tem_zero = [](std::uint64_t v) { return ((v - UNS) & ~v & ALTOS) != 0; };
  // The same test with 0x20 in place of 1: 0x0a - 0x20 wraps to 0xea and is marked, while 0xc3 is
  // dropped by `~w`. XOR with a repeated quote or backslash turns the wanted byte into zero for
  // tem_zero.
  const bool controle = ((w - 0x20 * UNS) & ~w & ALTOS) != 0;
  return controle || tem_zero(w ^ ('"' * UNS)) || tem_zero(w ^ ('\\' * UNS));
}

// The first byte from `k` on that may need an escape, skipping clean words whole.
std::size_t pular_limpos(std::string_view texto, std::size_t k) {
  while (k + 8 <= texto.size()) {
    std::uint64_t w;
    // memcpy reads the word at any alignment. Byte order does not matter, since the test only asks
    // whether some byte matches.
    std::memcpy(&w, texto.data() + k, sizeof w);
    if (palavra_precisa_de_escape(w)) break;
    k += 8;
  }
  // This is the start of a word holding such a byte, or of a tail shorter than eight bytes, so the
  // caller still has to test byte by byte.
  return k;
}

}  // namespace

void escrever_string(std::string& saida, std::string_view texto) {
  static constexpr char HEX[] = "0123456789abcdef";
  // Texts are mostly long runs that need no escape (titles, post texts): they are found eight
  // bytes at a time and appended whole.
  saida.reserve(saida.size() + texto.size() + 2);
  saida += '"';
  // Start of the run not yet appended; the bytes from here up to k need no escape.
  std::size_t inicio = 0;
  for (std::size_t k = 0; k < texto.size(); ++k) {
    k = pular_limpos(texto, k);
    if (k >= texto.size()) break;
    const auto c = static_cast<unsigned char>(texto[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The pending run goes out before the escape, and the next run starts after this byte. Bytes
    // from 0x80 up stay in runs and are copied unchecked.
    saida.append(texto, inicio, k - inicio);
    inicio = k + 1;
    switch (c) {
      case '"':
        saida += "\\\"";
        break;
      case '\\':
        saida += "\\\\";
        break;
      case '\b':
        saida += "\\b";
        break;
      case '\t':
        saida += "\\t";
        break;
      case '\n':
        saida += "\\n";
        break;
      case '\f':
        saida += "\\f";
        break;
      case '\r':
        saida += "\\r";
        break;
      default:
        saida += "\\u00";
        saida += HEX[c >> 4];
        saida += HEX[c & 0xf];
    }
  }
  saida.append(texto, inicio, texto.size() - inicio);
  saida += '"';
}

void escrever_inteiro(std::string& saida, std::int64_t n) {
  fmt::format_to(std::back_inserter(saida), "{}", n);
}

void escrever_natural(std::string& saida, std::uint64_t n) {
  fmt::format_to(std::back_inserter(saida), "{}", n);
}

void escrever_real(std::string& saida, double d) {
  // JSON has no form for NaN or the infinities, so they come back as null when read.
  if (!std::isfinite(d)) {
    saida += "null";
    return;
  }
  if (std::signbit(d)) saida += '-';
  if (d == 0) {
    saida += "0.0";
    return;
  }
  std::string dig;
  int e = 0;
  digitos_curtos(d, dig, e);
  const int n = static_cast<int>(dig.size());
  const int k = e - (n - 1);  // d = digits * 10^k
  const int kk = e + 1;       // 10^(kk-1) <= |d| < 10^kk
  // Plain notation serves 1e-5 <= |d| < 1e16, and an exponent the rest: 1e15 gives
  // "1000000000000000.0", 1e16 gives "1e16", and 0.00012 (digits "12", kk = -3) gives "0.", three
  // zeros and "12". Each form has a point or an exponent, so numero() reads it back as a float and
  // not as an integer.
  if (k >= 0 && kk <= 16) {
    saida += dig;
    saida.append(static_cast<std::size_t>(k), '0');
    saida += ".0";
  } else if (kk > 0 && kk <= 16) {
    saida += dig.substr(0, static_cast<std::size_t>(kk));
    saida += '.';
    saida += dig.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    saida += "0.";
    saida.append(static_cast<std::size_t>(-kk), '0');
    saida += dig;
  } else if (n == 1) {
    saida += fmt::format("{}e{}", dig, kk - 1);
  } else {
    saida += fmt::format("{}.{}e{}", dig[0], dig.substr(1), kk - 1);
  }
}

void escrever(std::string& saida, const Valor& v) {
  // Recurses once per level of nesting. Members go out in stored order, duplicate keys included.
  // The last branch takes whatever the tests above it did not, so a new alternative in Valor needs
  // its own test before it.
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          saida += "null";
        } else if constexpr (std::is_same_v<T, bool>) {
          saida += x ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          escrever_inteiro(saida, x);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          escrever_natural(saida, x);
        } else if constexpr (std::is_same_v<T, double>) {
          escrever_real(saida, x);
        } else if constexpr (std::is_same_v<T, std::string>) {
          escrever_string(saida, x);
        } else if constexpr (std::is_same_v<T, Valor::Lista>) {
          saida += '[';
          for (std::size_t k = 0; k < x.size(); ++k) {
            if (k > 0) saida += ',';
            escrever(saida, x[k]);
          }
          saida += ']';
        } else {
          saida += '{';
          for (std::size_t k = 0; k < x.size(); ++k) {
            if (k > 0) saida += ',';
            escrever_string(saida, x[k].chave);
            saida += ':';
            escrever(saida, x[k].valor);
          }
          saida += '}';
        }
      },
      v.v_);
}

std::string escrever(const Valor& v) {
  std::string s;
  escrever(s, v);
  return s;
}

void Escritor::antes_do_valor() {
  // A value after a key gets no comma, because chave() has already written the one that separates
  // the members.
  if (depois_da_chave_) {
    depois_da_chave_ = false;
    return;
  }
  // primeiro_ holds one flag per open list or object, true until something is written in it. At
  // the top level it is empty and no separator is written.
  if (!primeiro_.empty()) {
    if (!primeiro_.back()) saida_ += ',';
    primeiro_.back() = false;
  }
}

Escritor& Escritor::objeto() {
  // Must run before the push: the comma belongs to the enclosing container, whose flag is still on
  // top.
  antes_do_valor();
  saida_ += '{';
  primeiro_.push_back(true);
  return *this;
}

Escritor& Escritor::fim_objeto() {
  // The enclosing container's flag was cleared when this object was opened, so whatever follows
  // gets its comma.
  if (!primeiro_.empty()) primeiro_.pop_back();
  saida_ += '}';
  return *this;
}

Escritor& Escritor::lista() {
  antes_do_valor();
  saida_ += '[';
  primeiro_.push_back(true);
  return *this;
}

Escritor& Escritor::fim_lista() {
  if (!primeiro_.empty()) primeiro_.pop_back();
  saida_ += ']';
  return *this;
}

Escritor& Escritor::chave(std::string_view chave) {
  // objeto().chave("a").inteiro(1).chave("b").nulo().fim_objeto() gives {"a":1,"b":null}: the
  // second key writes the comma, and depois_da_chave_ keeps nulo() from adding another.
  if (!primeiro_.empty()) {
    if (!primeiro_.back()) saida_ += ',';
    primeiro_.back() = false;
  }
  escrever_string(saida_, chave);
  saida_ += ':';
  depois_da_chave_ = true;
  return *this;
}

Escritor& Escritor::texto(std::string_view texto) {
  antes_do_valor();
  escrever_string(saida_, texto);
  return *this;
}

Escritor& Escritor::inteiro(std::int64_t n) {
  antes_do_valor();
  escrever_inteiro(saida_, n);
  return *this;
}

Escritor& Escritor::natural(std::uint64_t n) {
  antes_do_valor();
  escrever_natural(saida_, n);
  return *this;
}

Escritor& Escritor::real(double d) {
  antes_do_valor();
  escrever_real(saida_, d);
  return *this;
}

Escritor& Escritor::booleano(bool b) {
  antes_do_valor();
  saida_ += b ? "true" : "false";
  return *this;
}

Escritor& Escritor::nulo() {
  antes_do_valor();
  saida_ += "null";
  return *this;
}

Escritor& Escritor::valor(const Valor& v) {
  antes_do_valor();
  escrever(saida_, v);
  return *this;
}

Escritor& Escritor::bruto(std::string_view json) {
  antes_do_valor();
  // Copied as it stands, so the caller must pass exactly one complete JSON value or the document
  // breaks.
  saida_ += json;
  return *this;
}

}  // namespace zelvo::json
