/*
 * Reads the coupon details of a post and builds the key that identifies the coupon. Links are
 * removed and white space shortened before any search. Codes are gathered by several patterns only
 * when a coupon word appears, then put in reading order, filtered by codigo_valido and stripped of
 * repeats. Amounts, percentage and card are read even without that word, but a scheduled time
 * needs it. Each pattern is compiled once, on first use, and shared by later calls.
 */
#include "zelvo/core/cupom.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "texto_valido.hpp"
#include "zelvo/core/preco.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

// Possessive white-space runs, as in the price patterns and for the same reason: a run split among
// several "\s*" in every way cost a cubic number of steps per occurrence.
const Regex& re_cupom_codigo() {
  // Only the keyword ignores case. The group takes lower-case letters as well, and codigo_valido
  // drops those later: "cupom: TECH20" yields TECH20, while the "para" of "cupom para tudo" is
  // captured and then rejected.
  static const Regex re =
      regex_fixa(
          R"re((?i:\b(?:cupom|c[oó]digo|code)\b)\s*+[:\-–—]?\s*+[`"'*]?([A-Za-z0-9_\-]{4,22})\b)re")
          .para_texto_valido();
  return re;
}
const Regex& re_fim_de_linha() {
  // Takes a capitalised code that closes the line, as in "20% OFF: TECH20." A blank, colon or
  // parenthesis must come before it, so the tail of a longer word isn't taken.
  static const Regex re =
      regex_fixa(R"re([ \t:)][ \t]*[`*"']?([A-Z0-9][A-Z0-9_\-]{3,21})[`*"']?[ \t]*[.!]?[ \t]*$)re")
          .para_texto_valido();
  return re;
}
const Regex& re_inicio_de_linha() {
  // Takes a code that opens the line and is set off by a dash or colon and a blank: "🔥 TECH20 -
  // 20% OFF" gives TECH20. Symbols before the code are skipped, but a letter or digit is not.
  static const Regex re =
      regex_fixa(R"re(^[^\p{L}\p{N}]*([A-Z0-9][A-Z0-9_\-]{3,21})[ \t]*[-–—:][ \t])re")
          .para_texto_valido();
  return re;
}
const Regex& re_contexto_desconto() {
  static const Regex re = regex_fixa(R"re((?i)\boff\b|%|desconto|R\$\s*\d)re").para_texto_valido();
  return re;
}
const Regex& re_link() {
  static const Regex re = regex_fixa(R"re((?i)https?://\S+)re").para_texto_valido();
  return re;
}
const Regex& re_limite() {
  static const Regex re =
      regex_fixa(
          R"re((?i)(?:limit(?:e|ado|ada)\s*+(?:de|a|em)?|teto\s*+(?:de)?|desconto\s++m[aá]ximo|m[aá]ximo\s++de)\s*+:?\s*+R\$\s*+(NUM))re")
          .para_texto_valido();
  return re;
}
const Regex& re_token() {
  // Needs letters and digits together: two capitals or more with a digit after them, or digits
  // followed by at least three capitals. TECH20 and 10TECH match; OFERTA and 128GB don't.
  static const Regex re =
      regex_fixa(R"re(\b([A-Z]{2,}[A-Z0-9]*\d[A-Z0-9]*|\d+[A-Z]{3,}[A-Z0-9]*)\b)re")
          .para_texto_valido();
  return re;
}
const Regex& re_cartao() {
  // The word ends after the short names keep "inter" from matching the start of "internacional".
  static const Regex re =
      regex_fixa(
          R"re((?i)cart[aã]o\s+(mercado\s*pago|mp\b|nubank|inter\b|ita[uú]|santander|bradesco|caixa|c6|picpay|elo\b|visa|mastercard))re")
          .para_texto_valido();
  return re;
}
const Regex& re_minimo() {
  // "off em" and "desconto em" introduce a minimum too: in "20% off em R$ 100" the amount is what
  // must be spent, not what is taken off.
  static const Regex re =
      regex_fixa(
          R"re((?i)(?:acima\s++de|compras?\s++(?:a\s++partir\s++)?de|compra\s++m[ií]nima\s*+:?|m[ií]nimo\s*+(?:de)?\s*+:?|(?:off|desconto)\s++em)\s*+R\$\s*+(NUM))re")
          .para_texto_valido();
  return re;
}
// A scheduled time, in any of three forms. Each is searched alone: a form alone lets the engine
// skip ahead to where it can start, which one alternation of all three could not.
bool menciona_horario(std::string_view t) {
  static const Regex palavra_e_hora =
      regex_fixa(
          R"re((?i)\b(?:[àa]s|a\s+partir\s+d[ae]s?|liberad[oa]s?|libera|hoje|amanh[aã])\s+(?:[01]?\d|2[0-3])\s*(?:h|:)\s*[0-5]?\d?\b)re")
          .para_texto_valido();
  static const Regex meia_noite = regex_fixa(R"re((?i)meia[- ]noite)re").para_texto_valido();
  static const Regex hora =
      regex_fixa(R"re((?i)\b(?:[01]?\d|2[0-3]):[0-5]\d\b)re").para_texto_valido();
  // An hour such as "20h" counts only after one of the listed words, as in "hoje 20h"; a full
  // "20:30" counts by itself.
  return palavra_e_hora.casa(t) || meia_noite.casa(t) || hora.casa(t);
}
const Regex& re_pct() {
  static const Regex re =
      regex_fixa(R"re((?i)(\d{1,2})\s*%\s*(?:de\s+)?(?:off\b|desconto|desc\b))re")
          .para_texto_valido();
  return re;
}
const Regex& re_linha_so_codigo() {
  // The line may hold nothing but the code and symbols around it: "👉 TECH20 👈" matches, "use
  // TECH20" doesn't. The newline is excluded from the symbol classes so that a match can't run
  // over into another line.
  static const Regex re =
      regex_fixa(
          R"re((?m)^[^\p{L}\p{N}\n]*?[`*"']?([A-Z0-9][A-Z0-9_\-]{3,21})[`*"']?[^\p{L}\p{N}\n]*$)re")
          .para_texto_valido();
  return re;
}
const Regex& re_numero_unidade() {
  // Digits with one to three letters look like a measure, such as 128GB or 500ML. The same rule
  // turns down 10OFF but keeps 10TECH.
  static const Regex re = regex_fixa(R"re(^\d+(?:[A-Z]{1,3})$)re");
  return re;
}
const Regex& re_palavra_cupom() {
  static const Regex re =
      regex_fixa(R"re((?i)\b(?:cupo(?:m|ns)|c[oó]digo|coupon)\b)re").para_texto_valido();
  return re;
}
const Regex& re_valor_off() {
  // The amount must be followed by a discount word, so the price in "por R$ 50" isn't taken for a
  // coupon value.
  static const Regex re =
      regex_fixa(R"re((?i)R\$\s*(NUM)\s*(?:de\s+)?(?:off\b|desconto|desc\b|reais\s+off))re")
          .para_texto_valido();
  return re;
}

const std::unordered_set<std::string_view>& palavras_ignoradas() {
  // Entries must be upper case without accents: the lookup is exact, and codigo_valido has already
  // refused other letters when it gets here.
  static const std::unordered_set<std::string_view> conjunto = {
      "DE",           "DO",         "DA",           "POR",        "PARA",
      "COM",          "LINK",       "LOJA",         "OFERTA",     "GRATIS",
      "ABAIXO",       "ACIMA",      "AQUI",         "AGORA",      "HOJE",
      "NO",           "NA",         "EXCLUSIVO",    "EXCLUSIVA",  "PROMOCIONAL",
      "DESCONTO",     "DISPONIVEL", "VALIDO",       "ATIVO",      "APLICADO",
      "AUTOMATICO",   "CARRINHO",   "SITE",         "APP",        "PAGINA",
      "PRODUTO",      "FRETE",      "CUPOM",        "CUPONS",     "CODIGO",
      "NOVO",         "NOVA",       "SECRETO",      "SECRETA",    "ESPECIAL",
      "MELI",         "SHOPEE",     "AMAZON",       "PIX",        "HTTP",
      "HTTPS",        "OFF",        "BLACK",        "FRIDAY",     "PROMO",
      "MAGALU",       "MAGAZINE",   "LUIZA",        "MERCADO",    "LIVRE",
      "MERCADOLIVRE", "KABUM",      "ALIEXPRESS",   "AMERICANAS", "CASAS",
      "BAHIA",        "CARREFOUR",  "FAST",         "SHOP",       "FASTSHOP",
      "NETSHOES",     "CENTAURO",   "DECATHLON",    "NIKE",       "ADIDAS",
      "SAMSUNG",      "APPLE",      "XIAOMI",       "TEMU",       "SHEIN",
      "NUBANK",       "INTER",      "VISA",         "MASTERCARD", "ELO",
      "PICPAY",       "CARTAO",     "PAGO",         "PRIME",      "FULL",
      "VIP",          "OFERTAS",    "PROMOCAO",     "PROMOCOES",  "URGENTE",
      "CORRE",        "CORRA",      "ATENCAO",      "NOVIDADE",   "BAIXOU",
      "BUG",          "ERRO",       "IMPERDIVEL",   "SAIU",       "SAIUU",
      "ACABOU",       "VOLTOU",     "ESGOTADO",     "ESGOTA",     "RAPIDO",
      "LIMITADO",     "RELAMPAGO",  "FLASH",        "CYBER",      "MONDAY",
      "NATAL",        "TESTE",      "LISTA",        "CONFIRA",    "RESGATE",
      "RESGATAR",     "CLIQUE",     "ATIVE",        "COMPRE",     "ANUNCIO",
      "PATROCINADO",  "PARCEIRO",   "SELECIONADOS", "PRODUTOS",   "PARTICIPANTES",
      "TODO",         "TODOS",      "SOMENTE",      "APENAS",     "VALE",
      "USE",          "EVENTO",     "ACHADINHO",    "ACHADINHOS",
  };
  return conjunto;
}

// A possible code and its offset in the whole text. `texto` doesn't own its characters, so the
// searched string must outlive the candidate.
struct Candidato {
  std::size_t pos;
  std::string_view texto;
};

// Gathers candidates without judging them. One code can be found by several patterns and enter
// more than once; the caller validates and removes repeats.
void juntar_candidatos(std::string_view t, std::vector<Candidato>& saida) {
  re_cupom_codigo().percorrer(t, [&](const Correspondencia& m) {
    if (auto g = m.grupo(1)) saida.push_back({g->inicio, m.texto(1)});
    return true;
  });
  re_linha_so_codigo().percorrer(t, [&](const Correspondencia& m) {
    if (auto g = m.grupo(1)) saida.push_back({g->inicio, m.texto(1)});
    return true;
  });
  std::size_t inicio = 0;
  while (true) {
    const std::size_t nl = t.find('\n', inicio);
    const std::string_view linha =
        t.substr(inicio, nl == std::string_view::npos ? std::string_view::npos : nl - inicio);
    // Loose tokens are trusted only on a line that itself has a coupon word; elsewhere they could
    // as well be model names.
    if (re_palavra_cupom().casa(linha)) {
      re_token().percorrer(linha, [&](const Correspondencia& m) {
        saida.push_back({inicio + m.inicio(), m.texto()});
        return true;
      });
    }
    if (re_contexto_desconto().casa(linha)) {
      for (const Regex* re : {&re_inicio_de_linha(), &re_fim_de_linha()}) {
        if (auto m = re->primeira(linha)) {
          // Matches on a line count from the line's start, so `inicio` is added to make positions
          // comparable across the whole text.
          if (auto g = m->grupo(1)) saida.push_back({inicio + g->inicio, m->texto(1)});
        }
      }
    }
    // Leaving only here, after the searches, lets a last line without a newline be searched too.
    if (nl == std::string_view::npos) break;
    inicio = nl + 1;
  }
}

bool so_digitos_ascii(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A code has 4 to 22 characters, all capitals, ASCII digits, "_" or "-", with at least one letter.
// TECH20 passes; 2024 has no letter, OFERTA is a listed word and 128GB reads as a measure.
bool codigo_valido(std::string_view c) {
  if (c.size() < 4 || c.size() > 22) return false;
  bool letra = false;
  for (const char ch : c) {
    const bool maiuscula = ch >= 'A' && ch <= 'Z';
    if (!maiuscula && !(ch >= '0' && ch <= '9') && ch != '_' && ch != '-') return false;
    letra = letra || maiuscula;
  }
  if (!letra) return false;
  if (palavras_ignoradas().contains(c)) return false;
  return !re_numero_unidade().casa(c);
}

namespace {

// Largest amount read by `ler_valor` from group 1 over all matches of `padrao`.
std::optional<std::int64_t> maior_valor(const Regex& padrao, std::string_view texto) {
  std::optional<std::int64_t> maior;
  padrao.percorrer(texto, [&](const Correspondencia& m) {
    // Amounts that ler_valor can't read are skipped, so the result is empty when no match gives a
    // value.
    if (const auto v = ler_valor(m.texto(1)); v && (!maior || *v > *maior)) maior = v;
    return true;
  });
  return maior;
}

}  // namespace

std::optional<std::uint8_t> maior_pct(std::string_view texto) {
  std::optional<std::uint8_t> maior;
  re_pct().percorrer(texto, [&](const Correspondencia& m) {
    // Unicode \d also admits digits of other scripts; only ASCII ones are read as a percentage.
    const std::string_view g = m.texto(1);
    if (!so_digitos_ascii(g)) return true;
    unsigned v = 0;
    // The pattern captures at most two digits, so `v` stays at or below 99 and fits the 8-bit
    // result.
    for (const char ch : g) v = v * 10 + static_cast<unsigned>(ch - '0');
    // Zero is no discount. "100% off" also ends here: the pattern can only take its last two
    // digits, which read as 0.
    if (v != 0 && (!maior || v > *maior)) maior = static_cast<std::uint8_t>(v);
    return true;
  });
  return maior;
}

CupomInfo extrair_cupom(std::string_view texto) {
  return interno::extrair_cupom_de_valido(reparar_utf8(texto));
}

CupomInfo interno::extrair_cupom_de_valido(std::string_view texto) {
  std::string t(texto);
  // Links go first because their addresses can hold text that looks like codes or percentages. A
  // space replaces each one so that the words around it don't join.
  re_link().substituir_todas_em(t, " ");
  t = encurtar_brancos(t);

  CupomInfo info;
  info.menciona_cupom = re_palavra_cupom().casa(t);
  if (info.menciona_cupom) {
    std::vector<Candidato> candidatos;
    juntar_candidatos(t, candidatos);
    // Candidates arrive pattern by pattern, so sorting restores the order of the post. Being
    // stable, it keeps the gathering order for those at the same position.
    std::stable_sort(candidatos.begin(), candidatos.end(),
                     [](const Candidato& a, const Candidato& b) { return a.pos < b.pos; });
    for (const Candidato& c : candidatos) {
      if (!codigo_valido(c.texto)) continue;
      if (std::find(info.codigos.begin(), info.codigos.end(), c.texto) != info.codigos.end()) {
        continue;
      }
      info.codigos.emplace_back(c.texto);
    }
  }
  // With several offers the largest value, percentage and limit are kept: "R$ 20 OFF" and "R$ 50
  // OFF" give the second. The minimum and the card come from the first match.
  info.valor = maior_valor(re_valor_off(), t);
  info.pct = maior_pct(t);
  if (auto m = re_minimo().primeira(t)) info.minimo = ler_valor(m->texto(1));
  info.limite = maior_valor(re_limite(), t);
  // A clock time alone isn't enough, since a post without a coupon word may give an hour for other
  // reasons.
  info.horario_marcado = info.menciona_cupom && menciona_horario(t);
  if (auto m = re_cartao().primeira(t)) info.cartao = minusculas(m->texto(1));
  return info;
}

std::string chave_cupom(const CupomInfo& info, std::optional<std::string_view> loja) {
  if (!info.codigos.empty()) {
    std::vector<std::string_view> codigos(info.codigos.begin(), info.codigos.end());
    // Sorting makes the key independent of the order in the post: B10X, A20Y and A20Y, B10X both
    // give "cupom:A20Y|B10X".
    std::sort(codigos.begin(), codigos.end());
    return fmt::format("cupom:{}", fmt::join(codigos, "|"));
  }
  // Without codes the key rests on store, value, percentage and minimum, with "?" and 0 for what
  // is absent: only 10% and no store gives "cupom:?:0:10:0". Limit and card don't take part.
  return fmt::format("cupom:{}:{}:{}:{}", loja ? *loja : std::string_view("?"),
                     info.valor.value_or(0), static_cast<unsigned>(info.pct.value_or(0)),
                     info.minimo.value_or(0));
}

}  // namespace zelvo
