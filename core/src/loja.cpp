/*
 * Recognises the store behind a link or a piece of text and derives a product id from links of
 * four of the stores. One constant table holds each store's key, name, domains and words, and the
 * lookups index it by the enum's value, so its row order matters. A link is reduced to a bare
 * host, matched against the domains, and then searched with the pattern of the store found. Text
 * is normalised first and scanned for the earliest store word. Apart from tables and patterns that
 * stay fixed once built, the only state kept between calls is a text buffer per thread.
 */
#include "zelvo/core/loja.hpp"

#include <unicode/uchar.h>

#include "zelvo/core/regex.hpp"
#include "zelvo/core/texto.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

// One row per store, in the enum's order. A list of domains or words ends at its first empty
// entry. The domains are the stores' public ones as their links appear in Brazilian deal posts;
// the words are searched in word text (see normalizar): one ending in a space must be a whole
// word, the others may begin a longer word. All words begin with a space.
struct DadosLoja {
  Loja loja;
  std::string_view chave;
  std::string_view nome;
  std::array<std::string_view, 6> dominios;
  std::array<std::string_view, 4> palavras;
};

constexpr std::array<DadosLoja, NUM_LOJAS> LOJAS = {{
    {Loja::amazon,
     "amazon",
     "Amazon",
     {"amazon.com.br", "amazon.com", "amzn.to", "a.co", "amzn.com", "amzlink.to"},
     {" amazon"}},
    {Loja::mercadolivre,
     "mercadolivre",
     "Mercado Livre",
     {"mercadolivre.com.br", "mercadolivre.com", "mercadolibre.com", "meli.la"},
     {" mercado livre ", " mercadolivre", " meli ", " ml "}},
    {Loja::shopee, "shopee", "Shopee", {"shopee.com.br", "shp.ee", "shope.ee"}, {" shopee"}},
    {Loja::aliexpress,
     "aliexpress",
     "AliExpress",
     {"aliexpress.com", "aliexpress.us"},
     {" aliexpress"}},
    {Loja::magalu,
     "magalu",
     "Magalu",
     {"magazineluiza.com.br", "magalu.com", "magalu.app.link", "magalu-alternate.app.link"},
     {" magalu", " magazine luiza"}},
    {Loja::kabum, "kabum", "KaBuM!", {"kabum.com.br"}, {" kabum"}},
    {Loja::casasbahia, "casasbahia", "Casas Bahia", {"casasbahia.com.br"}, {" casas bahia"}},
    {Loja::americanas, "americanas", "Americanas", {"americanas.com.br"}, {" americanas"}},
    {Loja::carrefour, "carrefour", "Carrefour", {"carrefour.com.br"}, {" carrefour"}},
    {Loja::fastshop, "fastshop", "Fast Shop", {"fastshop.com.br"}, {" fast shop", " fastshop"}},
    {Loja::decathlon, "decathlon", "Decathlon", {"decathlon.com.br"}, {" decathlon"}},
    {Loja::netshoes, "netshoes", "Netshoes", {"netshoes.com.br"}, {" netshoes"}},
    {Loja::centauro, "centauro", "Centauro", {"centauro.com.br"}, {" centauro"}},
    {Loja::nike, "nike", "Nike", {"nike.com.br"}, {" nike "}},
}};

// Counts the entries before the first empty one, or all N when the list is full. The Amazon row
// has six domains out of six and one word out of four.
template <std::size_t N>
constexpr std::size_t preenchidos(const std::array<std::string_view, N>& lista) {
  std::size_t n = 0;
  while (n < N && !lista[n].empty()) ++n;
  return n;
}

// Runs at compile time. A row out of order would make indice fetch another store's data. The word
// checks matter too: loja_do_texto_normalizado looks for words only at spaces and reads their
// second character without testing the length.
constexpr bool tabela_na_ordem_do_enum() {
  for (std::size_t k = 0; k < LOJAS.size(); ++k) {
    if (LOJAS[k].loja != TODAS_AS_LOJAS[k]) return false;
    if (preenchidos(LOJAS[k].dominios) == 0 || preenchidos(LOJAS[k].palavras) == 0) return false;
    for (std::size_t i = 0; i < preenchidos(LOJAS[k].palavras); ++i) {
      if (LOJAS[k].palavras[i].size() < 2 || LOJAS[k].palavras[i][0] != ' ') return false;
    }
  }
  return true;
}
static_assert(tabela_na_ordem_do_enum(), "uma linha por loja, na ordem do enum");

// Counts the filled words of all rows, 19 with the present table, so that PALAVRAS has no empty
// entries.
constexpr std::size_t NUM_PALAVRAS = [] {
  std::size_t n = 0;
  for (const DadosLoja& l : LOJAS) n += preenchidos(l.palavras);
  return n;
}();

// Store order, then each store's own order: at the same offset the earlier word wins.
constexpr std::array<PalavraLoja, NUM_PALAVRAS> PALAVRAS = [] {
  std::array<PalavraLoja, NUM_PALAVRAS> t{};
  std::size_t n = 0;
  for (const DadosLoja& l : LOJAS) {
    for (std::size_t i = 0; i < preenchidos(l.palavras); ++i) t[n++] = {l.palavras[i], l.loja};
  }
  return t;
}();

std::size_t indice(Loja loja) { return static_cast<std::size_t>(loja); }

// The ten characters must be followed by a slash, a question mark, a hash or the end, so a longer
// run is not cut down to its first ten. The pattern is built on the first call and then reused.
const Regex& re_asin() {
  static const Regex re = regex_fixa(R"((?i)/(?:dp|gp/product|product)/([A-Z0-9]{10})(?:[/?#]|$))");
  return re;
}

const Regex& re_mlb() {
  static const Regex re = regex_fixa(R"((?i)\b(MLB)-?(\d{7,14}))");
  return re;
}

// Two link shapes share the pattern: the first fills groups 1 and 2, the second groups 3 and 4.
// The caller has to test which pair is set.
const Regex& re_shopee_item() {
  static const Regex re = regex_fixa(R"(-i\.(\d+)\.(\d+)|/product/(\d+)/(\d+))");
  return re;
}

const Regex& re_aliexpress_item() {
  static const Regex re = regex_fixa(R"(/item/(\d+)\.html)");
  return re;
}

// Upper case of an ASIN. Case-insensitive matching lets a few non-ASCII letters in (the long s
// folds to "s"); they get their simple upper-case mapping too.
std::string maiusculas(std::string_view s) {
  std::string saida;
  saida.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // ler_cp_qualquer moves i past the character it reads, which is why the loop header has no
    // increment.
    const char32_t cp = ler_cp_qualquer(s, i);
    if (cp < 0x80) {
      saida.push_back(cp >= 'a' && cp <= 'z' ? static_cast<char>(cp - 32) : static_cast<char>(cp));
    } else {
      anexar_utf8(saida, static_cast<char32_t>(u_toupper(static_cast<UChar32>(cp))));
    }
  }
  return saida;
}

}  // namespace

const std::span<const PalavraLoja> PALAVRAS_LOJA = PALAVRAS;

std::string_view chave_da_loja(Loja loja) { return LOJAS[indice(loja)].chave; }

const std::array<std::string_view, NUM_LOJAS>& chaves_das_lojas() {
  static const auto chaves = [] {
    std::array<std::string_view, NUM_LOJAS> c{};
    for (std::size_t k = 0; k < NUM_LOJAS; ++k) c[k] = chave_da_loja(TODAS_AS_LOJAS[k]);
    return c;
  }();
  return chaves;
}

std::string_view nome_da_loja(Loja loja) { return LOJAS[indice(loja)].nome; }

std::optional<Loja> loja_da_chave(std::string_view chave) {
  for (Loja loja : TODAS_AS_LOJAS) {
    if (LOJAS[indice(loja)].chave == chave) return loja;
  }
  return std::nullopt;
}

// The span points into the constant table, so it stays valid for the whole run.
std::span<const std::string_view> dominios_da_loja(Loja loja) {
  const auto& dominios = LOJAS[indice(loja)].dominios;
  return std::span(dominios).first(preenchidos(dominios));
}

// A subdomain counts only at a dot: "a.co" covers "x.a.co" but not "xa.co". The strict size test
// also keeps the index of that dot from going below zero.
bool dominio_cobre(std::string_view dominio, std::string_view host) {
  if (host == dominio) return true;
  return host.size() > dominio.size() && host.ends_with(dominio) &&
         host[host.size() - dominio.size() - 1] == '.';
}

std::optional<std::string> host_da_url(std::string_view url) {
  std::string_view s = aparar(url);
  if (s.starts_with("https://")) {
    s.remove_prefix(8);
  } else if (s.starts_with("http://")) {
    s.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // The path goes first, so that an @ or a colon inside it is not taken for part of the host.
  s = s.substr(0, s.find_first_of("/?#"));
  if (const std::size_t arroba = s.rfind('@'); arroba != std::string_view::npos) {
    s.remove_prefix(arroba + 1);
  }
  s = s.substr(0, s.find(':'));
  if (s.empty()) return std::nullopt;
  std::string host(s);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  if (host.starts_with("www.")) {
    if (host.size() == 4) return std::nullopt;
    host.erase(0, 4);
  }
  return host;
}

std::optional<Loja> loja_da_url(std::string_view url) {
  const auto host = host_da_url(url);
  if (!host) return std::nullopt;
  for (Loja loja : TODAS_AS_LOJAS) {
    for (std::string_view d : dominios_da_loja(loja)) {
      if (dominio_cobre(d, *host)) return loja;
    }
  }
  return std::nullopt;
}

// The position in the text comes before the table order: " oferta nike na amazon " gives nike,
// found at offset 7, although amazon is the first row. Comparing the second character first avoids
// most full comparisons. A word longer than the remaining text simply does not match.
std::optional<Loja> loja_do_texto_normalizado(std::string_view t) {
  // Every keyword begins with a space, so the first occurrence of any of them sits at the first
  // space where one of them starts; at the same offset the earlier table entry wins. One pass.
  for (std::size_t i = t.find(' '); i != std::string_view::npos && i + 1 < t.size();
       i = t.find(' ', i + 1)) {
    const char seguinte = t[i + 1];
    for (const PalavraLoja& p : PALAVRAS) {
      if (p.palavra[1] == seguinte && t.compare(i, p.palavra.size(), p.palavra) == 0) return p.loja;
    }
  }
  return std::nullopt;
}

std::optional<Loja> loja_do_texto(std::string_view texto) {
  // Each thread reuses its own buffer, which saves allocations and needs no lock. The result is an
  // enum value, so nothing refers to the buffer afterwards.
  thread_local std::string t;
  normalizar_em(texto, t);
  return loja_do_texto_normalizado(t);
}

// The id is the store key, a colon and the product's code. A link can belong to a known store and
// still give nothing, when its path has none of the expected shapes.
std::optional<std::string> id_produto(std::string_view url) {
  const auto loja = loja_da_url(url);
  if (!loja) return std::nullopt;
  switch (*loja) {
    case Loja::amazon:
      // Upper case makes links that differ only in the case of the code give the same id.
      if (const auto m = re_asin().primeira(url)) return "amazon:" + maiusculas(m->texto(1));
      return std::nullopt;
    case Loja::mercadolivre:
      if (const auto m = re_mlb().primeira(url)) {
        // The prefix is written out and only the digits are taken, so "mlb-1234567" and
        // "MLB1234567" both give "mercadolivre:MLB1234567".
        return "mercadolivre:MLB" + std::string(m->texto(2));
      }
      return std::nullopt;
    case Loja::shopee:
      if (const auto m = re_shopee_item().primeira(url)) {
        // Both shapes keep the second number only: "-i.12.345" and "/product/12/345" each give
        // "shopee:345".
        return "shopee:" + std::string(m->definido(1) ? m->texto(2) : m->texto(4));
      }
      return std::nullopt;
    case Loja::aliexpress:
      if (const auto m = re_aliexpress_item().primeira(url)) {
        return "aliexpress:" + std::string(m->texto(1));
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace zelvo
