#include "zelvo/core/json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "zelvo/core/utf8.hpp"

namespace zelvo::json {

// ---------------------------------------------------------------------------------------------
// Errors

std::string Erro::mensagem() const {
  if (linha == 0) return descricao;
  return fmt::format("{} at line {} column {}", descricao, linha, coluna);
}

namespace {

constexpr std::string_view EOF_VALOR = "EOF while parsing a value";
constexpr std::string_view EOF_LISTA = "EOF while parsing a list";
constexpr std::string_view EOF_OBJETO = "EOF while parsing an object";
constexpr std::string_view EOF_STRING = "EOF while parsing a string";
constexpr std::string_view ESPERA_VALOR = "expected value";
constexpr std::string_view NUMERO_INVALIDO = "invalid number";
constexpr std::string_view FORA_DA_FAIXA = "number out of range";

// Shortest decimal digits of a finite, non-zero |d| and the exponent of the first one:
// d = 0.d1d2d3... * 10^(expoente + 1).
void digitos_curtos(double d, std::string& digitos, int& expoente) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
  const auto e = s.find('e');
  digitos.clear();
  for (char c : s.substr(0, e)) {
    if (c != '.') digitos += c;
  }
  expoente = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), expoente);
}

// How a message shows a float: every digit in place, never an exponent, and ".0" when there is
// no fraction ("1999.0", "0.0001", "-0.0").
std::string real_para_mensagem(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string s = std::signbit(d) ? "-" : "";
  if (d == 0) return s + "0.0";
  std::string dig;
  int e = 0;
  digitos_curtos(d, dig, e);
  const int n = static_cast<int>(dig.size());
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

// A text as a message quotes it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string texto_para_mensagem(std::string_view t) {
  std::string v = utf8_valido(t) ? std::string(t) : reparar_utf8(t);
  std::string s = "\"";
  std::size_t i = 0;
  while (i < v.size()) {
    const char32_t cp = proximo_cp(v, i);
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

std::string um_de(std::span<const std::string_view> nomes) {
  std::string s;
  if (nomes.size() == 1) return fmt::format("`{}`", nomes[0]);
  if (nomes.size() == 2) return fmt::format("`{}` or `{}`", nomes[0], nomes[1]);
  s = "one of ";
  for (std::size_t k = 0; k < nomes.size(); ++k) {
    if (k > 0) s += ", ";
    s += fmt::format("`{}`", nomes[k]);
  }
  return s;
}

std::string variante_desconhecida(std::string_view lida, std::span<const std::string_view> nomes) {
  if (nomes.empty()) return fmt::format("unknown variant `{}`, there are no variants", lida);
  return fmt::format("unknown variant `{}`, expected {}", lida, um_de(nomes));
}

std::string tipo_invalido_msg(std::string_view encontrado, std::string_view esperado) {
  return fmt::format("invalid type: {}, expected {}", encontrado, esperado);
}

std::size_t indice_do_campo(const Registro& r, std::string_view chave) {
  for (std::size_t k = 0; k < r.campos.size(); ++k) {
    if (r.campos[k].nome == chave) return k;
  }
  return r.campos.size();
}

std::string falta_campo(const Registro& r, const std::vector<bool>& visto) {
  for (std::size_t k = 0; k < r.campos.size(); ++k) {
    if (!visto[k] && r.campos[k].presenca == Presenca::obrigatorio) {
      return fmt::format("missing field `{}`", r.campos[k].nome);
    }
  }
  return {};
}

std::string comprimento_invalido(const Registro& r, std::size_t lidos) {
  return fmt::format("invalid length {}, expected struct {} with {} elements", lidos, r.nome,
                     r.campos.size());
}

// Whether a number text that a double cannot hold is too large (rather than too small): the
// decimal exponent of its first significant digit.
bool magnitude_positiva(std::string_view t) {
  std::size_t k = (!t.empty() && t[0] == '-') ? 1 : 0;
  long long inteiros = 0, zeros_frac = 0;
  bool fracao = false, achou = false;
  for (; k < t.size() && t[k] != 'e' && t[k] != 'E'; ++k) {
    if (t[k] == '.') {
      fracao = true;
    } else if (!achou && t[k] == '0') {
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
    std::from_chars(t.data() + k, t.data() + t.size(), exp);
    if (neg) exp = -exp;
  }
  return achou && (inteiros > 0 ? inteiros : -zeros_frac) + exp > 0;
}

bool eh_digito(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values

Valor::Valor(Lista l) : v_(std::move(l)) {}
Valor::Valor(Objeto o) : v_(std::move(o)) {}

Valor::Tipo Valor::tipo() const {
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

std::optional<std::int64_t> Valor::como_i64() const {
  if (auto* i = std::get_if<std::int64_t>(&v_)) return *i;
  if (auto* u = std::get_if<std::uint64_t>(&v_)) {
    if (*u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*u);
    }
  }
  return std::nullopt;
}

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

// ---------------------------------------------------------------------------------------------
// Writing

void escrever_string(std::string& saida, std::string_view texto) {
  static constexpr char HEX[] = "0123456789abcdef";
  saida += '"';
  std::size_t inicio = 0;
  for (std::size_t k = 0; k < texto.size(); ++k) {
    const auto c = static_cast<unsigned char>(texto[k]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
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
  if (depois_da_chave_) {
    depois_da_chave_ = false;
    return;
  }
  if (!primeiro_.empty()) {
    if (!primeiro_.back()) saida_ += ',';
    primeiro_.back() = false;
  }
}

Escritor& Escritor::objeto() {
  antes_do_valor();
  saida_ += '{';
  primeiro_.push_back(true);
  return *this;
}

Escritor& Escritor::fim_objeto() {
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
  saida_ += json;
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Reading from text

struct LeitorTexto::Numero {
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

int LeitorTexto::pular_espacos() {
  while (i_ < s_.size()) {
    const char c = s_[i_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++i_;
  }
  return -1;
}

namespace {
Erro erro_em(std::string_view s, std::size_t ate, std::string descricao) {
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
  return erro_em(s_, i_, std::move(descricao));
}

Erro LeitorTexto::erro_adiante(std::string descricao) const {
  return erro_em(s_, std::min(s_.size(), i_ + 1), std::move(descricao));
}

Erro LeitorTexto::posicionar(Erro e) const {
  if (e.linha != 0) return e;
  return erro_aqui(std::move(e.descricao));
}

Resultado<void> LeitorTexto::ident(std::string_view resto) {
  for (char esperado : resto) {
    if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_VALOR)));
    if (s_[i_++] != esperado) return std::unexpected(erro_aqui("expected ident"));
  }
  return {};
}

Resultado<void> LeitorTexto::entrar() {
  if (--profundidade_restante_ == 0) {
    return std::unexpected(erro_adiante("recursion limit exceeded"));
  }
  return {};
}

// Numbers: the grammar of RFC 8259 with the faults placed where reading stopped. Integers that
// fit stay exact (u64, or i64 when negative); the rest is read as a float from its own text,
// correctly rounded.
Resultado<LeitorTexto::Numero> LeitorTexto::numero(bool positivo) {
  const std::size_t inicio = positivo ? i_ : i_ - 1;
  if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_VALOR)));
  const char c = s_[i_++];
  std::uint64_t significando = 0;
  bool longo = false;  // more digits than 64 bits hold: a float
  if (c == '0') {
    if (i_ < s_.size() && eh_digito(s_[i_])) {
      return std::unexpected(erro_adiante(std::string(NUMERO_INVALIDO)));
    }
  } else if (c >= '1' && c <= '9') {
    significando = static_cast<std::uint64_t>(c - '0');
    while (i_ < s_.size() && eh_digito(s_[i_])) {
      const auto d = static_cast<std::uint64_t>(s_[i_] - '0');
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
  if (i_ < s_.size() && s_[i_] == '.') {
    auto r = fracao();
    if (!r) return std::unexpected(std::move(r.error()));
    zero = *r;
  } else if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
    auto r = expoente();
    if (!r) return std::unexpected(std::move(r.error()));
    zero = *r;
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
      n.i = static_cast<std::int64_t>(0 - significando);
      return n;
    }
  }

  n.tipo = Numero::Tipo::f64;
  if (zero) {
    n.f = positivo ? 0.0 : -0.0;
    return n;
  }
  const std::string_view texto = s_.substr(inicio, i_ - inicio);
  double d = 0;
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large is refused; too small is zero.
    if (magnitude_positiva(texto)) return std::unexpected(erro_aqui(std::string(FORA_DA_FAIXA)));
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
  if (!eh_digito(c)) return std::unexpected(erro_aqui(std::string(NUMERO_INVALIDO)));
  std::int32_t e = c - '0';
  while (i_ < s_.size() && eh_digito(s_[i_])) {
    const std::int32_t d = s_[i_] - '0';
    ++i_;
    if (e > (std::numeric_limits<std::int32_t>::max() - d) / 10) {
      if (!mantissa_zero && positivo) return std::unexpected(erro_aqui(std::string(FORA_DA_FAIXA)));
      while (i_ < s_.size() && eh_digito(s_[i_])) ++i_;
      return true;
    }
    e = e * 10 + d;
  }
  return false;
}

Resultado<std::uint16_t> LeitorTexto::hex4() {
  if (i_ + 4 > s_.size()) {
    i_ = s_.size();
    return std::unexpected(erro_aqui(std::string(EOF_STRING)));
  }
  std::uint16_t n = 0;
  for (int k = 0; k < 4; ++k) {
    const char c = s_[i_++];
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
  auto n = hex4();
  if (!n) return std::unexpected(std::move(n.error()));
  if (*n >= 0xDC00 && *n <= 0xDFFF) {
    return std::unexpected(erro_aqui("lone leading surrogate in hex escape"));
  }
  if (*n < 0xD800 || *n > 0xDBFF) {
    anexar_utf8(saida, *n);
    return {};
  }
  // A leading surrogate must be followed by an escaped trailing one.
  for (char esperado : {'\\', 'u'}) {
    if (i_ >= s_.size()) return std::unexpected(erro_aqui(std::string(EOF_STRING)));
    if (s_[i_] != esperado) {
      ++i_;
      return std::unexpected(erro_aqui("unexpected end of hex escape"));
    }
    ++i_;
  }
  auto n2 = hex4();
  if (!n2) return std::unexpected(std::move(n2.error()));
  if (*n2 < 0xDC00 || *n2 > 0xDFFF) {
    return std::unexpected(erro_aqui("lone leading surrogate in hex escape"));
  }
  anexar_utf8(saida, 0x10000 + ((static_cast<char32_t>(*n - 0xD800) << 10) |
                                static_cast<char32_t>(*n2 - 0xDC00)));
  return {};
}

// After the opening quote; leaves i_ after the closing one.
Resultado<std::string> LeitorTexto::string_apos_aspas() {
  std::string saida;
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
      if (!utf8_valido(saida)) return std::unexpected(erro_aqui("invalid unicode code point"));
      return saida;
    }
    if (c == '\\') {
      saida.append(s_, inicio, i_ - inicio);
      ++i_;
      if (auto r = escape(saida); !r) return std::unexpected(std::move(r.error()));
      inicio = i_;
      continue;
    }
    ++i_;
    return std::unexpected(
        erro_aqui("control character (\\u0000-\\u001F) found while parsing a string"));
  }
}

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
          if (auto r = hex4(); !r) return std::unexpected(std::move(r.error()));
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
    const int d = i_ < s_.size() ? static_cast<unsigned char>(s_[i_]) : -1;
    if (d >= 0) ++i_;
    if (!eh_digito(d)) return std::unexpected(erro_aqui(std::string(NUMERO_INVALIDO)));
    while (i_ < s_.size() && eh_digito(s_[i_])) ++i_;
  }
  return {};
}

// The value met where another was expected, read whole so the message can name it.
Erro LeitorTexto::tipo_invalido(std::string_view esperado) {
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
  return erro_aqui(tipo_invalido_msg(encontrado, esperado));
}

Resultado<bool> LeitorTexto::booleano() {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c == 't' || c == 'f') {
    ++i_;
    if (auto r = ident(c == 't' ? "rue" : "alse"); !r) return std::unexpected(r.error());
    return c == 't';
  }
  return std::unexpected(tipo_invalido("a boolean"));
}

template <class T>
Resultado<T> LeitorTexto::inteiro(std::string_view nome) {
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
  if (!n) return std::unexpected(std::move(n.error()));
  switch (n->tipo) {
    case Numero::Tipo::u64:
      if (n->u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        return static_cast<T>(n->u);
      }
      break;
    case Numero::Tipo::i64:
      if constexpr (std::is_signed_v<T>) {
        if (n->i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
          return static_cast<T>(n->i);
        }
      }
      break;
    case Numero::Tipo::f64:
      return std::unexpected(erro_aqui(tipo_invalido_msg(n->descrever(), nome)));
  }
  return std::unexpected(
      erro_aqui(fmt::format("invalid value: {}, expected {}", n->descrever(), nome)));
}

Resultado<std::int64_t> LeitorTexto::i64() { return inteiro<std::int64_t>("i64"); }
Resultado<std::int32_t> LeitorTexto::i32() { return inteiro<std::int32_t>("i32"); }
Resultado<std::uint64_t> LeitorTexto::u64() { return inteiro<std::uint64_t>("u64"); }
Resultado<std::uint32_t> LeitorTexto::u32() { return inteiro<std::uint32_t>("u32"); }
Resultado<std::uint16_t> LeitorTexto::u16() { return inteiro<std::uint16_t>("u16"); }
Resultado<std::uint8_t> LeitorTexto::u8() { return inteiro<std::uint8_t>("u8"); }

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
  if (!n) return std::unexpected(std::move(n.error()));
  switch (n->tipo) {
    case Numero::Tipo::u64:
      return static_cast<double>(n->u);
    case Numero::Tipo::i64:
      return static_cast<double>(n->i);
    case Numero::Tipo::f64:
      break;
  }
  return n->f;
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
  if (pular_espacos() != 'n') return false;
  ++i_;
  if (auto r = ident("ull"); !r) return std::unexpected(r.error());
  return true;
}

Resultado<bool> LeitorTexto::proximo_elemento(bool& primeiro) {
  int c = pular_espacos();
  if (c == ']') return false;
  if (c == ',' && !primeiro) {
    ++i_;
    c = pular_espacos();
  } else if (c >= 0) {
    if (!primeiro) return std::unexpected(erro_adiante("expected `,` or `]`"));
    primeiro = false;
  } else {
    return std::unexpected(erro_adiante(std::string(EOF_LISTA)));
  }
  if (c == ']') return std::unexpected(erro_adiante("trailing comma"));
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  return true;
}

Resultado<std::optional<std::string>> LeitorTexto::proxima_chave(bool& primeiro) {
  int c = pular_espacos();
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
    auto s = string_apos_aspas();
    if (!s) return std::unexpected(std::move(s.error()));
    return std::optional<std::string>{std::move(*s)};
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
  const int c = pular_espacos();
  if (c == ']') {
    ++i_;
    return {};
  }
  if (c == ',') {
    ++i_;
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
  if (c == ',') return std::unexpected(erro_adiante("trailing comma"));
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
  return std::unexpected(erro_adiante("trailing characters"));
}

Resultado<Valor> LeitorTexto::valor() {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  switch (c) {
    case 'n':
      ++i_;
      if (auto r = ident("ull"); !r) return std::unexpected(r.error());
      return Valor();
    case 't':
      ++i_;
      if (auto r = ident("rue"); !r) return std::unexpected(r.error());
      return Valor(true);
    case 'f':
      ++i_;
      if (auto r = ident("alse"); !r) return std::unexpected(r.error());
      return Valor(false);
    case '"': {
      ++i_;
      auto s = string_apos_aspas();
      if (!s) return std::unexpected(std::move(s.error()));
      return Valor(std::move(*s));
    }
    case '[': {
      if (auto r = entrar(); !r) return std::unexpected(r.error());
      ++i_;
      Valor::Lista lista;
      bool primeiro = true;
      while (true) {
        auto tem = proximo_elemento(primeiro);
        if (!tem) return std::unexpected(std::move(tem.error()));
        if (!*tem) break;
        auto v = valor();
        if (!v) return v;
        lista.push_back(std::move(*v));
      }
      sair();
      if (auto r = fim_lista(); !r) return std::unexpected(r.error());
      return Valor(std::move(lista));
    }
    case '{': {
      if (auto r = entrar(); !r) return std::unexpected(r.error());
      ++i_;
      Valor::Objeto objeto;
      bool primeiro = true;
      while (true) {
        auto k = proxima_chave(primeiro);
        if (!k) return std::unexpected(std::move(k.error()));
        if (!*k) break;
        if (auto r = dois_pontos(); !r) return std::unexpected(r.error());
        auto v = valor();
        if (!v) return v;
        objeto.push_back(Membro{std::move(**k), std::move(*v)});
      }
      sair();
      if (auto r = fim_objeto(); !r) return std::unexpected(r.error());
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
  auto n = numero(positivo);
  if (!n) return std::unexpected(std::move(n.error()));
  return n->valor();
}

// Skips one value without building it; iterative, so any depth is fine.
Resultado<void> LeitorTexto::ignorar() {
  std::vector<char> pilha;
  std::optional<char> envolvente;
  while (true) {
    const int c = pular_espacos();
    if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
    std::optional<char> quadro;
    switch (c) {
      case 'n':
        ++i_;
        if (auto r = ident("ull"); !r) return r;
        break;
      case 't':
        ++i_;
        if (auto r = ident("rue"); !r) return r;
        break;
      case 'f':
        ++i_;
        if (auto r = ident("alse"); !r) return r;
        break;
      case '-':
        ++i_;
        if (auto r = pular_inteiro(); !r) return r;
        break;
      case '"':
        ++i_;
        if (auto r = pular_string(); !r) return r;
        break;
      case '[':
      case '{':
        if (envolvente) pilha.push_back(*envolvente);
        envolvente.reset();
        ++i_;
        quadro = static_cast<char>(c);
        break;
      default:
        if (eh_digito(c)) {
          if (auto r = pular_inteiro(); !r) return r;
          break;
        }
        return std::unexpected(erro_adiante(std::string(ESPERA_VALOR)));
    }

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
      return {};
    }

    while (true) {
      const int d = pular_espacos();
      if (d == ',' && aceita_virgula) {
        ++i_;
        break;
      }
      if ((d == ']' && atual == '[') || (d == '}' && atual == '{')) {
        ++i_;
        if (pilha.empty()) return {};
        atual = pilha.back();
        pilha.pop_back();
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

    if (atual == '{') {
      const int d = pular_espacos();
      if (d == '"') {
        ++i_;
      } else if (d >= 0) {
        return std::unexpected(erro_adiante("key must be a string"));
      } else {
        return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
      }
      if (auto r = pular_string(); !r) return r;
      const int e = pular_espacos();
      if (e == ':') {
        ++i_;
      } else if (e >= 0) {
        return std::unexpected(erro_adiante("expected `:`"));
      } else {
        return std::unexpected(erro_adiante(std::string(EOF_OBJETO)));
      }
    }
    envolvente = atual;
  }
}

Resultado<void> LeitorTexto::lista(const std::function<Resultado<void>(Leitor&)>& elemento) {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c != '[') return std::unexpected(tipo_invalido("a sequence"));
  if (auto r = entrar(); !r) return r;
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
    r = elemento(*this);
    if (!r) break;
  }
  sair();
  auto f = fim_lista();
  if (!r) return std::unexpected(posicionar(std::move(r.error())));
  return f;
}

Resultado<std::size_t> LeitorTexto::nome_da_variante(std::span<const std::string_view> nomes) {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c != '"') return std::unexpected(tipo_invalido("variant identifier"));
  ++i_;
  auto s = string_apos_aspas();
  if (!s) return std::unexpected(std::move(s.error()));
  for (std::size_t k = 0; k < nomes.size(); ++k) {
    if (nomes[k] == *s) return k;
  }
  return std::unexpected(erro_aqui(variante_desconhecida(*s, nomes)));
}

Resultado<std::size_t> LeitorTexto::variante(std::span<const std::string_view> nomes) {
  const int c = pular_espacos();
  if (c == '"') return nome_da_variante(nomes);
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (c != '{') return std::unexpected(erro_adiante(std::string(ESPERA_VALOR)));
  // {"name": null}
  if (auto r = entrar(); !r) return std::unexpected(r.error());
  ++i_;
  auto k = nome_da_variante(nomes);
  if (!k) return k;
  if (auto r = dois_pontos(); !r) return std::unexpected(r.error());
  const int d = pular_espacos();
  if (d < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  if (d == 'n') {
    ++i_;
    if (auto r = ident("ull"); !r) return std::unexpected(r.error());
  } else {
    return std::unexpected(tipo_invalido("unit"));
  }
  sair();
  const int e = pular_espacos();
  if (e == '}') {
    ++i_;
    return k;
  }
  if (e < 0) return std::unexpected(erro_aqui(std::string(EOF_OBJETO)));
  return std::unexpected(erro_aqui(std::string(ESPERA_VALOR)));
}

Resultado<void> LeitorTexto::registro(
    const Registro& reg, const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) {
  const int c = pular_espacos();
  if (c < 0) return std::unexpected(erro_adiante(std::string(EOF_VALOR)));
  const std::size_t n = reg.campos.size();
  Resultado<void> r;
  Resultado<void> f;
  if (c == '[') {
    if (auto e = entrar(); !e) return e;
    ++i_;
    bool primeiro = true;
    for (std::size_t k = 0; k < n; ++k) {
      auto tem = proximo_elemento(primeiro);
      if (!tem) {
        r = std::unexpected(std::move(tem.error()));
        break;
      }
      if (*tem) {
        r = campo(k, *this);
        if (!r) break;
      } else if (reg.campos[k].presenca != Presenca::com_padrao) {
        r = falha(comprimento_invalido(reg, k));
        break;
      }
    }
    sair();
    f = fim_lista();
  } else if (c == '{') {
    if (auto e = entrar(); !e) return e;
    ++i_;
    std::vector<bool> visto(n, false);
    bool primeiro = true;
    while (true) {
      auto chave = proxima_chave(primeiro);
      if (!chave) {
        r = std::unexpected(std::move(chave.error()));
        break;
      }
      if (!*chave) {
        if (auto falta = falta_campo(reg, visto); !falta.empty()) r = falha(std::move(falta));
        break;
      }
      const std::size_t k = indice_do_campo(reg, **chave);
      if (k < n && visto[k]) {
        r = falha(fmt::format("duplicate field `{}`", **chave));
        break;
      }
      r = dois_pontos();
      if (!r) break;
      if (k < n) {
        visto[k] = true;
        r = campo(k, *this);
      } else {
        r = ignorar();
      }
      if (!r) break;
    }
    sair();
    f = fim_objeto();
  } else {
    return std::unexpected(tipo_invalido(fmt::format("struct {}", reg.nome)));
  }
  // The record's own faults (missing, repeated, too short) are placed after its end.
  if (!r) return std::unexpected(posicionar(std::move(r.error())));
  if (!f) return f;
  return {};
}

Resultado<void> LeitorTexto::fim() {
  if (pular_espacos() >= 0) return std::unexpected(erro_adiante("trailing characters"));
  return {};
}

Resultado<Valor> analisar(std::string_view texto) {
  return ler_texto(texto, [](Leitor& l) { return l.valor(); });
}

// ---------------------------------------------------------------------------------------------
// Reading from a parsed value

Resultado<bool> LeitorValor::booleano() {
  if (auto b = v_->como_booleano()) return *b;
  return falha(tipo_invalido_msg(descrever(*v_), "a boolean"));
}

template <class T>
Resultado<T> LeitorValor::inteiro(std::string_view nome) {
  if (auto u = v_->como_u64()) {
    if (*u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(*u);
    return falha(fmt::format("invalid value: {}, expected {}", descrever(*v_), nome));
  }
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

Resultado<void> LeitorValor::ignorar() { return {}; }

Resultado<bool> LeitorValor::nulo() { return v_->nulo(); }

Resultado<void> LeitorValor::lista(const std::function<Resultado<void>(Leitor&)>& elemento) {
  const Valor::Lista* l = v_->como_lista();
  if (!l) return falha(tipo_invalido_msg(descrever(*v_), "a sequence"));
  for (const Valor& e : *l) {
    LeitorValor sub(e);
    if (auto r = elemento(sub); !r) return r;
  }
  return {};
}

Resultado<std::size_t> LeitorValor::variante(std::span<const std::string_view> nomes) {
  const std::string* nome = v_->como_texto();
  const Valor* conteudo = nullptr;
  if (!nome) {
    const Valor::Objeto* o = v_->como_objeto();
    if (!o) return falha(tipo_invalido_msg(descrever(*v_), "string or map"));
    if (o->size() != 1) return falha("invalid value: map, expected map with a single key");
    nome = &(*o)[0].chave;
    conteudo = &(*o)[0].valor;
  }
  std::size_t k = 0;
  while (k < nomes.size() && nomes[k] != *nome) ++k;
  if (k == nomes.size()) return falha(variante_desconhecida(*nome, nomes));
  if (conteudo && !conteudo->nulo()) {
    return falha(tipo_invalido_msg(descrever(*conteudo), "unit"));
  }
  return k;
}

Resultado<void> LeitorValor::registro(
    const Registro& reg, const std::function<Resultado<void>(std::size_t, Leitor&)>& campo) {
  const std::size_t n = reg.campos.size();
  if (const Valor::Lista* l = v_->como_lista()) {
    for (std::size_t k = 0; k < n; ++k) {
      if (k < l->size()) {
        LeitorValor sub((*l)[k]);
        if (auto r = campo(k, sub); !r) return r;
      } else if (reg.campos[k].presenca != Presenca::com_padrao) {
        return falha(comprimento_invalido(reg, k));
      }
    }
    if (l->size() > n) {
      return falha(fmt::format("invalid length {}, expected fewer elements in array", l->size()));
    }
    return {};
  }
  const Valor::Objeto* o = v_->como_objeto();
  if (!o) return falha(tipo_invalido_msg(descrever(*v_), fmt::format("struct {}", reg.nome)));
  std::vector<bool> visto(n, false);
  for (const Membro& m : *o) {
    const std::size_t k = indice_do_campo(reg, m.chave);
    if (k == n) continue;
    if (visto[k]) return falha(fmt::format("duplicate field `{}`", m.chave));
    visto[k] = true;
    LeitorValor sub(m.valor);
    if (auto r = campo(k, sub); !r) return r;
  }
  if (auto falta = falta_campo(reg, visto); !falta.empty()) return falha(std::move(falta));
  return {};
}

}  // namespace zelvo::json
