// Reading JSON from text, without building a tree unless asked: `LeitorTexto` walks the text
// once, and each fault is placed at the line and column where reading stopped.
//
//   Position and faults   where reading stopped, as a line and a column
//   Numbers               RFC 8259's grammar, exact integers, correctly rounded floats
//   Strings               escapes, surrogate pairs, UTF-8 checks
//   Typed values          booleans, integers of each width, floats, texts, null
//   Lists and objects     element and key iteration, their closing marks
//   Whole values          building a tree, skipping a value at any depth

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "json_interno.hpp"
#include "json_leitores.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::json {

using namespace interno;

namespace {

// Whether a number text that a double cannot hold is too large (rather than too small): the
// decimal exponent of its first significant digit.
bool magnitude_positiva(std::string_view t) {
  // The sign plays no part in the magnitude, so a leading '-' is skipped.
  std::size_t k = (!t.empty() && t[0] == '-') ? 1 : 0;
  long long inteiros = 0, zeros_frac = 0;
  bool fracao = false, achou = false;
  for (; k < t.size() && t[k] != 'e' && t[k] != 'E'; ++k) {
    if (t[k] == '.') {
      fracao = true;
    } else if (!achou && t[k] == '0') {
      // Zeros between the point and the first significant digit each lower the decimal exponent by
      // one. Leading zeros before the point count for nothing.
      if (fracao) ++zeros_frac;
    } else {
      achou = true;
      if (!fracao) ++inteiros;
    }
  }
  long long exp = 0;
  if (k < t.size()) {
    ++k;
    const bool neg = k < t.size() && t[k] == '-';
    if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
    // Fits with room to spare: expoente() has already settled exponents past 32 bits before
    // numero() calls this.
    std::from_chars(t.data() + k, t.data() + t.size(), exp);
    if (neg) exp = -exp;
  }
  // "1e400" has one integer digit, so 1 + 400 > 0 and it is too large; "0.001e-400" has two zeros
  // after the point, so -2 - 400 makes it too small. A text without a significant digit is not too
  // large.
  return achou && (inteiros > 0 ? inteiros : -zeros_frac) + exp > 0;
}

// Takes an int so that the -1 used for the end of the text can be passed too, and is simply not a
// digit.
bool eh_digito(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Position and faults

int LeitorTexto::pular_espacos() {
  // Gives the next byte without consuming it, or -1 at the end. The cast to unsigned char keeps
  // byte 0xff from looking like that -1.
  while (i_ < s_.size()) {
    const char c = s_[i_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++i_;
  }
  return -1;
}

namespace {
Erro erro_em(std::string_view s, std::size_t ate, std::string descricao) {
  // Counts over the first `ate` bytes, so the position is that of the last byte counted. Columns
  // count bytes, not characters, and a newline counts as column 0 of the line it opens. The text
  // is scanned again from its start, but only once a fault exists.
  std::size_t linha = 1, coluna = 0;
  for (std::size_t k = 0; k < ate; ++k) {
    if (s[k] == '\n') {
      ++linha;
      coluna = 0;
    } else {
      ++coluna;
    }
  }
  return Erro{std::move(descricao), linha, coluna};
}
}  // namespace

Erro LeitorTexto::erro_aqui(std::string descricao) const {
  // For faults in a byte already consumed: i_ is one past it, so the column is that byte's own.
  return erro_em(s_, i_, std::move(descricao));
}

Erro LeitorTexto::erro_adiante(std::string descricao) const {
  // For faults in a byte only looked at: one more is counted, so the column is again that byte's
  // own. In `[1 2]` reading stops before the 2 with i_ = 3, and the fault says column 4. At the
  // end of the text the count stays at the full length.
  return erro_em(s_, std::min(s_.size(), i_ + 1), std::move(descricao));
}

Erro LeitorTexto::posicionar(Erro e) const {
  // A fault that already has a line keeps it, so the innermost position survives as the fault
  // passes outwards.
  if (e.linha != 0) return e;
  return erro_aqui(std::move(e.descricao));
}

Resultado<void> LeitorTexto::ident(std::string_view resto) {
  // The caller has consumed the first letter. Each byte is consumed before it is compared, so a
  // mismatch is placed on the wrong byte: `nulo` fails at column 4.
  for (char esperado : resto) {
    if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_VALOR)));
    if (s_[i_++] != esperado) return std::unexpected(erro_aqui("expected ident"));
  }
  return {};
}

Resultado<void> LeitorTexto::entrar() {
  // Counts down before testing, so a limit of N lets N - 1 containers be open at once. Callers
  // enter before consuming the bracket, which places the fault on it, and call sair() once the
  // elements are read.
  if (--profundidade_restante_ == 0) {
    return std::unexpected(erro_adiante("recursion limit exceeded"));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Numbers

struct LeitorTexto::Numero {
  // Says which of u, i and f holds the number; the other two keep their defaults. numero() uses
  // i64 for negative integers only.
  enum class Tipo { u64, i64, f64 } tipo = Tipo::u64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  std::string descrever() const {
    switch (tipo) {
      case Tipo::u64:
        return fmt::format("integer `{}`", u);
      case Tipo::i64:
        return fmt::format("integer `{}`", i);
      case Tipo::f64:
        break;
    }
    return fmt::format("floating point `{}`", real_para_mensagem(f));
  }
  Valor valor() const {
    switch (tipo) {
      case Tipo::u64:
        return Valor(u);
      case Tipo::i64:
        return Valor(i);
      case Tipo::f64:
        break;
    }
    return Valor(f);
  }
};

// Numbers: the grammar of RFC 8259 with the faults placed where reading stopped. Integers that
// fit stay exact (u64, or i64 when negative); the rest is read as a float from its own text,
// correctly rounded.
Resultado<LeitorTexto::Numero> LeitorTexto::numero(bool positivo) {
  // With `positivo` false the caller has already consumed the '-', so the number's text starts one
  // byte back.
  const std::size_t inicio = positivo ? i_ : i_ - 1;
  if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_VALOR)));
  const char c = s_[i_++];
  std::uint64_t significando = 0;
  bool longo = false;  // more digits than 64 bits hold: a float
  if (c == '0') {
    // A zero may not be followed by another digit: `01` is refused at column 2.
    if (i_ < s_.size() && eh_digito(s_[i_])) {
      return std::unexpected(erro_adiante(std::string(NUMERO_INVALIDO)));
    }
  } else if (c >= '1' && c <= '9') {
    significando = static_cast<std::uint64_t>(c - '0');
    while (i_ < s_.size() && eh_digito(s_[i_])) {
      const auto d = static_cast<std::uint64_t>(s_[i_] - '0');
      // Tests for overflow before multiplying. 18446744073709551615 still fits in 64 bits; a last
      // digit of 6 would not, so the remaining digits are only stepped over and the number becomes
      // a float.
      if (significando > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        longo = true;
        while (i_ < s_.size() && eh_digito(s_[i_])) ++i_;
        break;
      }
      ++i_;
      significando = significando * 10 + d;
    }
  } else {
    return std::unexpected(erro_aqui(std::string(NUMERO_INVALIDO)));
  }

  Numero n;
  bool zero = false;  // an exponent past 32 bits towards zero
  // Both helpers only check the grammar and move i_. They answer true when the exponent overflows
  // 32 bits and the value is zero all the same, which spares the conversion below.
  if (i_ < s_.size() && s_[i_] == '.') {
    ZELVO_TENTAR(auto r, fracao());
    zero = r;
  } else if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
    ZELVO_TENTAR(auto r, expoente());
    zero = r;
  } else if (!longo) {
    if (positivo) {
      n.tipo = Numero::Tipo::u64;
      n.u = significando;
      return n;
    }
    // -0 and anything below the i64 range are floats.
    if (significando != 0 &&
        significando <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      n.tipo = Numero::Tipo::i64;
      // Negated as unsigned, where wrapping is defined. That also covers -9223372036854775808,
      // whose magnitude has no positive i64.
      n.i = static_cast<std::int64_t>(0 - significando);
      return n;
    }
  }

  n.tipo = Numero::Tipo::f64;
  if (zero) {
    n.f = positivo ? 0.0 : -0.0;
    return n;
  }
  // The whole number, with its '-' when there is one, is converted in one go. Building it up from
  // significando would round more than once.
  const std::string_view texto = s_.substr(inicio, i_ - inicio);
  double d = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is refused; too small is zero.
    if (magnitude_positiva(texto)) return std::unexpected(erro_aqui(std::string(FORA_DA_FAIXA)));
    // The sign is kept even when the value vanishes, so -1e-400 becomes -0.0.
    d = positivo ? 0.0 : -0.0;
  } else if (r.ec != std::errc{} || !std::isfinite(d)) {
    return std::unexpected(erro_aqui(std::string(FORA_DA_FAIXA)));
  }
  n.f = d;
  return n;
}

Resultado<bool> LeitorTexto::fracao() {
  ++i_;  // '.'
  bool algum = false;
  while (i_ < s_.size() && eh_digito(s_[i_])) {
    ++i_;
    algum = true;
  }
  if (!algum) {
    // A byte that is no digit makes the number invalid, while the end of the text reports EOF, so
    // `1.x` and `1.` give different faults.
    if (i_ < s_.size()) return std::unexpected(erro_adiante(std::string(NUMERO_INVALIDO)));
    return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  }
  if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) return expoente();
  return false;
}

Resultado<bool> LeitorTexto::expoente() {
  // The mantissa just read, to tell an overflowing exponent of zero from one of a real number.
  std::size_t ini = i_;
  while (ini > 0 && (eh_digito(s_[ini - 1]) || s_[ini - 1] == '.')) --ini;
  // The walk back stops at the '-' or at whatever stands before the number, so this holds its
  // digits and point only.
  const std::string_view mantissa = s_.substr(ini, i_ - ini);
  const bool mantissa_zero = mantissa.find_first_of("123456789") == std::string_view::npos;
  ++i_;  // 'e'
  bool positivo = true;
  if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) {
    positivo = s_[i_] == '+';
    ++i_;
  }
  if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_VALOR)));
  const char c = s_[i_++];
  // The byte is consumed before the test, so the fault falls on it.
  if (!eh_digito(c)) return std::unexpected(erro_aqui(std::string(NUMERO_INVALIDO)));
  std::int32_t e = c - '0';
  while (i_ < s_.size() && eh_digito(s_[i_])) {
    const std::int32_t d = s_[i_] - '0';
    ++i_;
    // Tested before multiplying, so that e cannot overflow. Past this limit only a real number
    // with a positive exponent is out of range: `1e9999999999` is refused, while `0e9999999999`
    // and `1e-9999999999` are both zero.
    if (e > (std::numeric_limits<std::int32_t>::max() - d) / 10) {
      if (!mantissa_zero && positivo) return std::unexpected(erro_aqui(std::string(FORA_DA_FAIXA)));
      while (i_ < s_.size() && eh_digito(s_[i_])) ++i_;
      return true;
    }
    e = e * 10 + d;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Strings

Resultado<std::uint16_t> LeitorTexto::hex4() {
  if (i_ + 4 > s_.size()) {
    // Moves to the end so that the fault is placed where the text stops and not at the start of
    // the digits.
    i_ = s_.size();
    return std::unexpected(erro_aqui(std::string(EOF_STRING)));
  }
  std::uint16_t n = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = s_[i_++];
    // Stays -1 unless one of the three digit ranges matches.
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) return std::unexpected(erro_aqui("invalid escape"));
    n = static_cast<std::uint16_t>((n << 4) + v);
  }
  return n;
}

Resultado<void> LeitorTexto::escape(std::string& saida) {
  // The caller has consumed the backslash; what the escape stands for is appended to saida.
  if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_STRING)));
  const char c = s_[i_++];
  switch (c) {
    case '"':
      saida += '"';
      return {};
    case '\\':
      saida += '\\';
      return {};
    case '/':
      saida += '/';
      return {};
    case 'b':
      saida += '\b';
      return {};
    case 'f':
      saida += '\f';
      return {};
    case 'n':
      saida += '\n';
      return {};
    case 'r':
      saida += '\r';
      return {};
    case 't':
      saida += '\t';
      return {};
    case 'u':
      break;
    default:
      return std::unexpected(erro_aqui("invalid escape"));
  }
  ZELVO_TENTAR(auto n, hex4());
  // A trailing surrogate cannot come first, because it has nothing to complete.
  if (n >= 0xDC00 && n <= 0xDFFF) {
    return std::unexpected(erro_aqui("lone leading surrogate in hex escape"));
  }
  // Outside the surrogate range, one escape is a whole code point.
  if (n < 0xD800 || n > 0xDBFF) {
    anexar_utf8(saida, n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char esperado : {'\\', 'u'}) {
    if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_STRING)));
    if (s_[i_] != esperado) {
      // Consumed first, so the fault falls on the byte that stands where the second escape should
      // begin.
      ++i_;
      return std::unexpected(erro_aqui("unexpected end of hex escape"));
    }
    ++i_;
  }
  ZELVO_TENTAR(auto n2, hex4());
  if (n2 < 0xDC00 || n2 > 0xDFFF) {
    return std::unexpected(erro_aqui("lone leading surrogate in hex escape"));
  }
  anexar_utf8(saida, 0x10000 + ((static_cast<char32_t>(n - 0xD800) << 10) |
                                static_cast<char32_t>(n2 - 0xDC00)));
  return {};
}

// After the opening quote; leaves i_ after the closing one.
Resultado<std::string> LeitorTexto::string_apos_aspas() {
  std::string saida;
  // Start of the run not yet copied. Runs are appended whole, at an escape or at the closing
  // quote.
  std::size_t inicio = i_;
  while (true) {
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i_;
    }
    if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_STRING)));
    const char c = s_[i_];
    if (c == '"') {
      saida.append(s_, inicio, i_ - inicio);
      ++i_;
      // UTF-8 is checked once, over the finished text. A fault is therefore placed at the closing
      // quote and not at the bad byte.
      if (!utf8_valido(saida)) return std::unexpected(erro_aqui("invalid unicode code point"));
      return saida;
    }
    if (c == '\\') {
      saida.append(s_, inicio, i_ - inicio);
      ++i_;
      ZELVO_TENTAR_VOID(escape(saida));
      // The next run starts after the escape, whose own bytes must not be copied.
      inicio = i_;
      continue;
    }
    ++i_;
    return std::unexpected(
        erro_aqui("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

// Starts after the opening quote and ends after the closing one, like string_apos_aspas(), but
// keeps nothing and does not check UTF-8. A string it lets pass may therefore still be refused
// when read as a text.
Resultado<void> LeitorTexto::pular_string() {
  while (true) {
    while (i_ < s_.size()) {
      const auto c = static_cast<unsigned char>(s_[i_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++i_;
    }
    if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_STRING)));
    const char c = s_[i_];
    if (c == '"') {
      ++i_;
      return {};
    }
    if (c == '\\') {
      ++i_;
      // The byte after the backslash is consumed here, so an escaped quote does not end the
      // string.
      if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_STRING)));
      const char e = s_[i_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          break;
        case 'u':
          // A skipped string only needs well-formed escapes, not paired surrogates.
          ZELVO_TENTAR_VOID(hex4());
          break;
        default:
          return std::unexpected(erro_aqui("invalid escape"));
      }
      continue;
    }
    return std::unexpected(
        erro_aqui("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

// Checks the grammar of a whole number, fraction and exponent included, after the caller has
// consumed any '-'. The value is not worked out, so `1e999` can be skipped although numero()
// refuses it.
Resultado<void> LeitorTexto::pular_inteiro() {
  const int c = i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
  if (c >= 0) ++i_;
  if (c == '0') {
    if (i_ < s_.size() && eh_digito(s_[i_])) {
      return std::unexpected(erro_adiante(std::string(NUMERO_INVALIDO)));
    }
  } else if (c >= '1' && c <= '9') {
    while (i_ < s_.size() && eh_digito(s_[i_])) ++i_;
  } else {
    return std::unexpected(erro_aqui(std::string(NUMERO_INVALIDO)));
  }
  if (i_ < s_.size() && s_[i_] == '.') {
    ++i_;
    bool algum = false;
    while (i_ < s_.size() && eh_digito(s_[i_])) {
      ++i_;
      algum = true;
    }
    if (!algum) return std::unexpected(erro_adiante(std::string(NUMERO_INVALIDO)));
  }
  if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
    ++i_;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    // -1 at the end of the text, which the digit test below refuses like any other byte that is no
    // digit.
    const int d = i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
    if (d >= 0) ++i_;
    if (!eh_digito(d)) return std::unexpected(erro_aqui(std::string(NUMERO_INVALIDO)));
    while (i_ < s_.size() && eh_digito(s_[i_])) ++i_;
  }
  return {};
}

// ---------------------------------------------------------------------------------------------
// Typed values

// The value met where another was expected, read whole so the message can name it.
Erro LeitorTexto::tipo_invalido(std::string_view esperado) {
  // Callers have skipped the spaces, so i_ is on the value's first byte. If the value is itself
  // malformed, its own fault is returned in place of the type mismatch.
  const int c = i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
  std::string encontrado;
  switch (c) {
    case 'n':
      ++i_;
      if (auto r = ident("ull"); !r) return r.error();
      encontrado = "null";
      break;
    case 't':
      ++i_;
      if (auto r = ident("rue"); !r) return r.error();
      encontrado = "boolean `true`";
      break;
    case 'f':
      ++i_;
      if (auto r = ident("alse"); !r) return r.error();
      encontrado = "boolean `false`";
      break;
    case '-': {
      ++i_;
      auto n = numero(false);
      if (!n) return n.error();
      encontrado = n->descrever();
      break;
    }
    case '"': {
      ++i_;
      auto s = string_apos_aspas();
      if (!s) return s.error();
      encontrado = "string " + texto_para_mensagem(*s);
      break;
    }
    case '[':
      // Named by its kind alone. The contents are not read and i_ stays on the bracket, so the
      // fault is placed just before it.
      encontrado = "sequence";
      break;
    case '{':
      encontrado = "map";
      break;
    default:
      if (eh_digito(c)) {
        auto n = numero(true);
        if (!n) return n.error();
        encontrado = n->descrever();
        break;
      }
      return erro_adiante(std::string(ESPERA_VALOR));
  }
  // Placed after the value just read, as in: invalid type: string "ab", expected a boolean.
  return erro_aqui(tipo_invalido_msg(encontrado, esperado));
}

Resultado<bool> LeitorTexto::booleano() {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c == 't' || c == 'f') {
    // The first letter already decides the result; ident() only checks the rest of the word.
    ++i_;
    ZELVO_TENTAR_VOID(ident(c == 't' ? "rue" : "alse"));
    return c == 't';
  }
  return std::unexpected(tipo_invalido("a boolean"));
}

template <class T>
Resultado<T> LeitorTexto::inteiro(std::string_view nome) {
  // Reads the number at full width first and narrows it afterwards, so a misfit can be named in
  // full. For u8, `300` and `-1` are invalid values, while `1.0` is an invalid type although it
  // has no fraction. `-0` is also an invalid type, since numero() makes it a float.
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  Resultado<Numero> n = Numero{};
  if (c == '-') {
    ++i_;
    n = numero(false);
  } else if (eh_digito(c)) {
    n = numero(true);
  } else {
    return std::unexpected(tipo_invalido(nome));
  }
  ZELVO_TENTAR(const Numero lido, std::move(n));
  switch (lido.tipo) {
    case Numero::Tipo::u64:
      // Compared as u64, which holds the maximum of each width used below, so nothing is cut off
      // before the test.
      if (lido.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return static_cast<T>(lido.u);
      }
      break;
    case Numero::Tipo::i64:
      // For an unsigned T a negative number goes straight to the "invalid value" fault.
      if constexpr (std::is_signed_v<T>) {
        if (lido.i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          return static_cast<T>(lido.i);
        }
      }
      break;
    case Numero::Tipo::f64:
      return std::unexpected(erro_aqui(tipo_invalido_msg(lido.descrever(), nome)));
  }
  return std::unexpected(
      erro_aqui(fmt::format("invalid value: {}, expected {}", lido.descrever(), nome)));
}

Resultado<std::int64_t> LeitorTexto::i64() { return inteiro<std::int64_t>("i64"); }
Resultado<std::int32_t> LeitorTexto::i32() { return inteiro<std::int32_t>("i32"); }
Resultado<std::uint64_t> LeitorTexto::u64() { return inteiro<std::uint64_t>("u64"); }
Resultado<std::uint32_t> LeitorTexto::u32() { return inteiro<std::uint32_t>("u32"); }
Resultado<std::uint16_t> LeitorTexto::u16() { return inteiro<std::uint16_t>("u16"); }
Resultado<std::uint8_t> LeitorTexto::u8() { return inteiro<std::uint8_t>("u8"); }

// Integers are accepted as well and converted; beyond 2^53 the conversion may round.
Resultado<double> LeitorTexto::f64() {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  Resultado<Numero> n = Numero{};
  if (c == '-') {
    ++i_;
    n = numero(false);
  } else if (eh_digito(c)) {
    n = numero(true);
  } else {
    return std::unexpected(tipo_invalido("f64"));
  }
  ZELVO_TENTAR(const Numero lido, std::move(n));
  switch (lido.tipo) {
    case Numero::Tipo::u64:
      return static_cast<double>(lido.u);
    case Numero::Tipo::i64:
      return static_cast<double>(lido.i);
    case Numero::Tipo::f64:
      break;
  }
  return lido.f;
}

Resultado<std::string> LeitorTexto::texto() {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c == '"') {
    ++i_;
    return string_apos_aspas();
  }
  return std::unexpected(tipo_invalido("a string"));
}

Resultado<bool> LeitorTexto::nulo() {
  // On false only spaces have been consumed, so the caller can go on to read the value with
  // another method. The end of the text gives false too, and is left for that next read to report.
  if (pular_espacos() != 'n') return false;
  ++i_;
  ZELVO_TENTAR_VOID(ident("ull"));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Lists and objects

Resultado<bool> LeitorTexto::proximo_elemento(bool& primeiro) {
  // `primeiro` starts true and belongs to one list. True means that i_ is on the next element;
  // false means that it is on the closing bracket, which is left for fim_lista() to consume.
  int c = pular_espacos();
  if (c == ']') return false;
  if (c == ',' && !primeiro) {
    ++i_;
    c = pular_espacos();
  } else if (c >= 0) {
    // Anything but a comma is fine before the first element only. In `[,` the comma itself gets
    // through here, and reading it as a value is what fails.
    if (!primeiro) return std::unexpected(erro_adiante("expected `,` or `]`"));
    primeiro = false;
  } else {
    return std::unexpected(erro_adiante(std::string(EOF_LISTA)));
  }
  // A closing bracket can get this far only after a comma.
  if (c == ']') return std::unexpected(erro_adiante("trailing comma"));
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  return true;
}

Resultado<std::optional<std::string>> LeitorTexto::proxima_chave(bool& primeiro) {
  int c = pular_espacos();
  // An empty optional means the end of the object, with the brace left for fim_objeto(). The key
  // "" is different: an optional that holds an empty text.
  if (c == '}') return std::optional<std::string>{};
  if (c == ',' && !primeiro) {
    ++i_;
    c = pular_espacos();
  } else if (c >= 0) {
    if (!primeiro) return std::unexpected(erro_adiante("expected `,` or `}`"));
    primeiro = false;
  } else {
    return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
  }
  if (c == '"') {
    ++i_;
    ZELVO_TENTAR(auto s, string_apos_aspas());
    // The colon is not consumed; dois_pontos() must be called before the value is read.
    return std::optional<std::string>{std::move(s)};
  }
  if (c == '}') return std::unexpected(erro_adiante("trailing comma"));
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  return std::unexpected(erro_adiante("key must be a string"));
}

Resultado<void> LeitorTexto::dois_pontos() {
  const int c = pular_espacos();
  if (c == ':') {
    ++i_;
    return {};
  }
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
  return std::unexpected(erro_adiante("expected `:`"));
}

Resultado<void> LeitorTexto::fim_lista() {
  // Once proximo_elemento() has answered false, the bracket is next and this succeeds. The other
  // branches matter when reading stopped earlier, as in lista() after an element failed.
  const int c = pular_espacos();
  if (c == ']') {
    ++i_;
    return {};
  }
  if (c == ',') {
    ++i_;
    // Looks past the comma to tell a trailing comma from further elements that were left unread.
    if (pular_espacos() == ']') return std::unexpected(erro_adiante("trailing comma"));
    return std::unexpected(erro_adiante("trailing characters"));
  }
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_LISTA)));
  return std::unexpected(erro_adiante("trailing characters"));
}

Resultado<void> LeitorTexto::fim_objeto() {
  const int c = pular_espacos();
  if (c == '}') {
    ++i_;
    return {};
  }
  // Unlike fim_lista(), reports a comma at once, without looking at what follows it.
  if (c == ',') return std::unexpected(erro_adiante("trailing comma"));
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
  return std::unexpected(erro_adiante("trailing characters"));
}

// ---------------------------------------------------------------------------------------------
// Whole values

Resultado<Valor> LeitorTexto::valor() {
  // Calls itself for each element and member, so the stack grows with the nesting; entrar() is
  // what bounds it.
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  switch (c) {
    case 'n':
      ++i_;
      ZELVO_TENTAR_VOID(ident("ull"));
      return Valor();
    case 't':
      ++i_;
      ZELVO_TENTAR_VOID(ident("rue"));
      return Valor(true);
    case 'f':
      ++i_;
      ZELVO_TENTAR_VOID(ident("alse"));
      return Valor(false);
    case '"': {
      ++i_;
      ZELVO_TENTAR(auto s, string_apos_aspas());
      return Valor(std::move(s));
    }
    case '[': {
      ZELVO_TENTAR_VOID(entrar());
      ++i_;
      Valor::Lista lista;
      bool primeiro = true;
      while (true) {
        ZELVO_TENTAR(auto tem, proximo_elemento(primeiro));
        if (!tem) break;
        ZELVO_TENTAR(auto v, valor());
        lista.push_back(std::move(v));
      }
      // Gives the level back before the closing bracket is read, so siblings at the same depth do
      // not add up towards the limit.
      sair();
      ZELVO_TENTAR_VOID(fim_lista());
      return Valor(std::move(lista));
    }
    case '{': {
      ZELVO_TENTAR_VOID(entrar());
      ++i_;
      Valor::Objeto objeto;
      bool primeiro = true;
      while (true) {
        ZELVO_TENTAR(auto k, proxima_chave(primeiro));
        if (!k) break;
        ZELVO_TENTAR_VOID(dois_pontos());
        ZELVO_TENTAR(auto v, valor());
        // Members keep the order of the text, and duplicate keys are all kept; Valor::membro()
        // then finds the first.
        objeto.push_back(Membro{std::move(*k), std::move(v)});
      }
      sair();
      ZELVO_TENTAR_VOID(fim_objeto());
      return Valor(std::move(objeto));
    }
    default:
      break;
  }
  bool positivo = true;
  if (c == '-') {
    ++i_;
    positivo = false;
  } else if (!eh_digito(c)) {
    return std::unexpected(erro_adiante(std::string(ESPERA_VALOR)));
  }
  ZELVO_TENTAR(auto n, numero(positivo));
  return n.valor();
}

// Skips one value without building it; iterative, so any depth is fine.
Resultado<void> LeitorTexto::ignorar() {
  // `envolvente` is the innermost open container, whose element is being read, and `pilha` holds
  // those around it. In `[[1],2]` the inner '[' pushes the outer one; its ']' pops it again, the
  // comma is taken, and the 2 is read inside the outer list.
  std::vector<char> pilha;
  std::optional<char> envolvente;
  while (true) {
    const int c = pular_espacos();
    if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
    std::optional<char> quadro;
    switch (c) {
      case 'n':
        ++i_;
        ZELVO_TENTAR_VOID(ident("ull"));
        break;
      case 't':
        ++i_;
        ZELVO_TENTAR_VOID(ident("rue"));
        break;
      case 'f':
        ++i_;
        ZELVO_TENTAR_VOID(ident("alse"));
        break;
      case '-':
        ++i_;
        ZELVO_TENTAR_VOID(pular_inteiro());
        break;
      case '"':
        ++i_;
        ZELVO_TENTAR_VOID(pular_string());
        break;
      case '[':
      case '{':
        // The container around this one is saved before the new one takes its place.
        if (envolvente) pilha.push_back(*envolvente);
        envolvente.reset();
        ++i_;
        quadro = static_cast<char>(c);
        break;
      default:
        if (eh_digito(c)) {
          ZELVO_TENTAR_VOID(pular_inteiro());
          break;
        }
        return std::unexpected(erro_adiante(std::string(ESPERA_VALOR)));
    }

    // A comma is valid only after a finished value, not straight after an opening bracket.
    bool aceita_virgula = false;
    char atual = 0;
    if (quadro) {
      atual = *quadro;
    } else if (envolvente) {
      atual = *envolvente;
      envolvente.reset();
      aceita_virgula = true;
    } else if (!pilha.empty()) {
      atual = pilha.back();
      pilha.pop_back();
      aceita_virgula = true;
    } else {
      // No container was opened and none is open, so the value was a lone scalar and is done.
      return {};
    }

    // Closes as many containers in a row as end here, so `]]]` needs no further turn of the outer
    // loop. It stops once a comma is taken or the first element of a new container is in sight.
    while (true) {
      const int d = pular_espacos();
      if (d == ',' && aceita_virgula) {
        ++i_;
        break;
      }
      if ((d == ']' && atual == '[') || (d == '}' && atual == '{')) {
        ++i_;
        // The outermost container has just closed, so the whole value has been skipped.
        if (pilha.empty()) return {};
        atual = pilha.back();
        pilha.pop_back();
        // The container just closed counts as a finished element of the one around it.
        aceita_virgula = true;
        continue;
      }
      if (d >= 0) {
        if (aceita_virgula) {
          return std::unexpected(
              erro_adiante(atual == '[' ? "expected `,` or `]`" : "expected `,` or `}`"));
        }
        break;
      }
      return std::unexpected(erro_adiante(std::string(atual == '[' ? EOF_LISTA : EOF_OBJETO)));
    }

    // An object's next entry begins with a key. Key and colon are skipped here, so that the outer
    // loop starts at a value in lists and objects alike.
    if (atual == '{') {
      const int d = pular_espacos();
      if (d == '"') {
        ++i_;
      } else if (d >= 0) {
        return std::unexpected(erro_adiante("key must be a string"));
      } else {
        return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
      }
      ZELVO_TENTAR_VOID(pular_string());
      const int e = pular_espacos();
      if (e == ':') {
        ++i_;
      } else if (e >= 0) {
        return std::unexpected(erro_adiante("expected `:`"));
      } else {
        return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
      }
    }
    // Set at the end of each turn, so only the first value is read without a container around it.
    envolvente = atual;
  }
}

Resultado<void> LeitorTexto::lista(const std::function<Resultado<void>(Leitor&)>& elemento) {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c != '[') return std::unexpected(tipo_invalido("a sequence"));
  // The level is taken before the bracket is consumed and given back below on every path,
  // including the one where an element failed.
  ZELVO_TENTAR_VOID(entrar());
  ++i_;
  Resultado<void> r;
  bool primeiro = true;
  while (true) {
    auto tem = proximo_elemento(primeiro);
    if (!tem) {
      r = std::unexpected(std::move(tem.error()));
      break;
    }
    if (!*tem) break;
    // The callback must consume exactly one element; whatever it leaves unread shows up as a
    // missing comma on the next turn.
    r = elemento(*this);
    if (!r) break;
  }
  sair();
  // Runs even after a failed element, and before posicionar(), because it moves i_. A callback's
  // fault without a position is thus placed after the `]` when the failed element was the last
  // one. The element's fault takes precedence over any found here.
  auto f = fim_lista();
  if (!r) return std::unexpected(posicionar(std::move(r.error())));
  return f;
}

Resultado<void> LeitorTexto::fim() {
  // Only whitespace may follow the value.
  if (pular_espacos() >= 0) return std::unexpected(erro_adiante("trailing characters"));
  return {};
}

Resultado<void> ler_documento(std::string_view texto,
                              const std::function<Resultado<void>(Leitor&)>& ler) {
  LeitorTexto leitor(texto);
  // If `ler` fails, its fault is returned and the rest of the text is not looked at. If it
  // succeeds, fim() still refuses anything left over, so `1 2` does not pass as 1.
  ZELVO_TENTAR_VOID(ler(leitor));
  return leitor.fim();
}

Resultado<Valor> analisar(std::string_view texto) {
  return ler_texto(texto, [](Leitor& l) { return l.valor(); });
}

}  // namespace zelvo::json
