#include "zelvo/core/preco.hpp"

#include <algorithm>
#include <vector>

#include "texto_valido.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }

// Decimal digits (leading zeros allowed, dots skipped) into `valor`; false on another character
// or when the number leaves the signed 64-bit range.
bool ler_inteiro(std::string_view s, std::int64_t& valor) {
  valor = 0;
  for (char c : s) {
    if (c == '.') continue;
    if (!digito(c)) return false;
    if (__builtin_mul_overflow(valor, std::int64_t{10}, &valor) ||
        __builtin_add_overflow(valor, std::int64_t{c - '0'}, &valor)) {
      return false;
    }
  }
  return true;
}

// Every group between dots has one to three characters.
bool grupos_de_milhar(std::string_view s) {
  std::size_t inicio = 0;
  while (true) {
    const std::size_t ponto = s.find('.', inicio);
    const std::size_t fim = ponto == std::string_view::npos ? s.size() : ponto;
    const std::size_t n = fim - inicio;
    if (n < 1 || n > 3) return false;
    if (ponto == std::string_view::npos) return true;
    inicio = ponto + 1;
  }
}

// Runs of white space between optional words are possessive ("\s*+"): a run of 99 spaces after
// "limite" otherwise split itself among three "\s*" in every way before failing, a million steps
// per "limite" and seconds per post. What follows each run cannot begin with white space, so no
// split the possessive form skips could have matched: the matches and their groups are the same.
const Regex& re_contexto() {
  static const Regex re =
      regex_fixa(
          R"((?i)(?:\d{1,2}\s*+x\s*+(?:sem\s++juros\s*+)?(?:de\s*+)?|parcelas?\s++(?:de\s*+)?|acima\s++de\s*+|compras?\s++(?:a\s++partir\s++)?de\s*+|(?:ao\s++)?comprar\s*+|menos\s++de\s*+|m[aá]x(?:imo)?\.?\s*+:?\s*+|compras?\s++at[eé]\s*+|compra\s++m[ií]nima\s*+:?\s*+|m[ií]nim[oa]\s*+:?\s*+(?:de\s*+)?|cashback\s*+:?\s*+(?:de\s*+)?|economi[az]e?\s++(?:de\s*+)?|limit(?:e|ado|ada)\s*+(?:de|a|em)?\s*+:?\s*+|teto\s*+(?:de)?\s*+:?\s*+|(?:desconto|valor)\s++m[aá]xim[oa]\s*+:?\s*+(?:de\s*+)?)R\$\s*+(?:NUM))")
          .para_texto_valido();
  return re;
}

const Regex& re_gratis() {
  static const Regex re =
      regex_fixa(R"((?i)\b(?:gr[aá]tis|gratuito|free|incluso|inclu[ií]do)\b)").para_texto_valido();
  return re;
}

const Regex& re_desconto_rs() {
  static const Regex re =
      regex_fixa(
          R"((?i)R\$\s*(?:NUM)\s*(?:(?:de|em)\s+)?(?:off\b|desconto|desc\b\.?|cashback|de\s+volta|reais\s+off)|R\$\s*(?:NUM)\s+em\s+(?:R\$\s*)?(?:NUM)\b)")
          .para_texto_valido();
  return re;
}

const Regex& re_off_em_compras() {
  static const Regex re =
      regex_fixa(
          R"((?i)(?:off|desconto)\s*+[,:\-–]?\s*+(?:em\s++compras\s++(?:acima\s++)?de|nas?\s++compras\s++(?:acima\s++)?de|em|acima\s++de|a\s++partir\s++de)\s*+R\$\s*+(?:NUM))")
          .para_texto_valido();
  return re;
}

// The run before the optional ":" is taken whole only together with it: the group of words must
// still find its own leading white space when there is no ":". The group may then start with more
// of the run than before; only the free-shipping words inside it are read.
const Regex& re_frete() {
  static const Regex re =
      regex_fixa(
          R"((?i)frete(?:[ \t]*+[:=\-])?((?:[ \t]++[\p{L}\d/]+){0,4})[ \t]*+[:=\-]?[ \t]*+R\$\s*+(?:NUM))")
          .para_texto_valido();
  return re;
}

const Regex& re_rs() {
  static const Regex re = regex_fixa(R"((?i)R\$\s*(NUM))").para_texto_valido();
  return re;
}

const Regex& re_de_por() {
  static const Regex re =
      regex_fixa(R"((?i)\bde\s*+:?\s*+~?R\$\s*+(NUM)~?[\s\S]{0,40}?\bpor\s*+:?\s*+\*?R\$\s*+(NUM))")
          .para_texto_valido();
  return re;
}

}  // namespace

std::optional<std::int64_t> ler_valor(std::string_view texto) {
  std::string_view s = aparar(texto);
  while (!s.empty() && (s.back() == '.' || s.back() == ',')) s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  for (char c : s) {
    if (!digito(c) && c != '.' && c != ',') return std::nullopt;
  }
  std::string_view inteiro, decimal;  // `inteiro` may still hold dots: ler_inteiro skips them
  if (const std::size_t virgula = s.rfind(','); virgula != std::string_view::npos) {
    inteiro = s.substr(0, virgula);
    decimal = s.substr(virgula + 1);
  } else if (const std::size_t ponto = s.rfind('.'); ponto != std::string_view::npos) {
    const std::string_view depois = s.substr(ponto + 1);
    if (depois.size() == 3) {
      if (!grupos_de_milhar(s.substr(0, ponto))) return std::nullopt;
      inteiro = s;
    } else {
      inteiro = s.substr(0, ponto);
      decimal = depois;
    }
  } else {
    inteiro = s;
  }
  if (decimal.size() >= 3) return std::nullopt;
  if (inteiro.find(',') != std::string_view::npos) return std::nullopt;
  if (std::ranges::all_of(inteiro, [](char c) { return c == '.'; })) return std::nullopt;
  std::int64_t reais = 0;
  if (!ler_inteiro(inteiro, reais)) return std::nullopt;
  std::int64_t centavos = 0;
  for (char c : decimal) {
    if (!digito(c)) return std::nullopt;
  }
  if (decimal.size() == 1) centavos = (decimal[0] - '0') * 10;
  if (decimal.size() == 2) centavos = (decimal[0] - '0') * 10 + (decimal[1] - '0');
  std::int64_t total = 0;
  if (__builtin_mul_overflow(reais, std::int64_t{100}, &total) ||
      __builtin_add_overflow(total, centavos, &total)) {
    return std::nullopt;
  }
  return total;
}

void anexar_reais(std::string& saida, std::int64_t centavos) {
  const std::uint64_t absoluto = centavos < 0
                                     ? std::uint64_t{0} - static_cast<std::uint64_t>(centavos)
                                     : static_cast<std::uint64_t>(centavos);
  char digitos[24];
  std::size_t n = 0;
  std::uint64_t reais = absoluto / 100;
  do {
    digitos[n++] = static_cast<char>('0' + reais % 10);
    reais /= 10;
  } while (reais != 0);
  if (centavos < 0) saida.push_back('-');
  saida.append("R$ ");
  for (std::size_t k = n; k-- > 0;) {
    saida.push_back(digitos[k]);
    if (k != 0 && k % 3 == 0) saida.push_back('.');
  }
  const auto resto = static_cast<unsigned>(absoluto % 100);
  saida.push_back(',');
  saida.push_back(static_cast<char>('0' + resto / 10));
  saida.push_back(static_cast<char>('0' + resto % 10));
}

std::string formatar_reais(std::int64_t centavos) {
  std::string saida;
  saida.reserve(32);
  anexar_reais(saida, centavos);
  return saida;
}

namespace {

// For text known to be valid UTF-8: the patterns skip the check.
std::string limpar_contexto_valido(std::string_view texto) {
  // Each pass may join the runs around what it blanks: they are shortened again before the next.
  std::string t = encurtar_brancos(texto);
  if (re_desconto_rs().substituir_todas_em(t, " off ")) t = encurtar_brancos(t);
  if (re_off_em_compras().substituir_todas_em(t, " ")) t = encurtar_brancos(t);
  const bool frete =
      re_frete().substituir_todas_em(t, [](const Correspondencia& c, std::string& saida) {
        // A free-shipping phrase keeps its amount for the context pass, which blanks its threshold.
        if (re_gratis().casa(c.texto(1))) {
          saida += c.texto();
        } else {
          saida += ' ';
        }
      });
  if (frete) t = encurtar_brancos(t);
  if (re_contexto().substituir_todas_em(t, " ")) t = encurtar_brancos(t);
  return t;
}

}  // namespace

std::string limpar_contexto(std::string_view texto) {
  // Text that is not UTF-8 has nothing for the patterns to find; it is left as it is.
  if (!utf8_valido(texto)) return std::string(texto);
  return limpar_contexto_valido(texto);
}

PrecoExtraido extrair_preco(std::string_view texto) {
  // The patterns skip the UTF-8 check, so text that is not UTF-8 never reaches them; it has no
  // price for them anyway.
  if (!utf8_valido(texto)) return {};
  return interno::extrair_preco_de_valido(texto);
}

PrecoExtraido interno::extrair_preco_de_valido(std::string_view texto) {
  const std::string t = limpar_contexto_valido(texto);
  if (const auto m = re_de_por().primeira(t)) {
    const auto d = ler_valor(m->texto(1));
    const auto p = ler_valor(m->texto(2));
    if (p && *p > 99) return {p, (d && *d > *p) ? d : std::nullopt};
  }
  std::vector<std::int64_t> valores;
  re_rs().percorrer(t, [&](const Correspondencia& c) {
    if (const auto v = ler_valor(c.texto(1)); v && *v > 99) valores.push_back(*v);
    return true;
  });
  if (valores.empty()) return {};
  const auto [menor, maior] = std::ranges::minmax(valores);
  PrecoExtraido r{menor, std::nullopt};
  // Exact: ten times an amount near the 64-bit limit does not fit in 64 bits.
  if (maior > menor && static_cast<__int128>(menor) * 10 >= static_cast<__int128>(maior)) {
    r.de = maior;
  }
  return r;
}

}  // namespace zelvo
