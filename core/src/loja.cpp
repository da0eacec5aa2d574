#include "zelvo/core/loja.hpp"

#include <unicode/uchar.h>

#include "zelvo/core/regex.hpp"
#include "zelvo/core/texto.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

struct DadosLoja {
  std::string_view chave;
  std::string_view nome;
};

constexpr std::array<DadosLoja, NUM_LOJAS> LOJAS = {{
    {"amazon", "Amazon"},
    {"mercadolivre", "Mercado Livre"},
    {"shopee", "Shopee"},
    {"aliexpress", "AliExpress"},
    {"magalu", "Magalu"},
    {"kabum", "KaBuM!"},
    {"casasbahia", "Casas Bahia"},
    {"americanas", "Americanas"},
    {"carrefour", "Carrefour"},
    {"fastshop", "Fast Shop"},
    {"decathlon", "Decathlon"},
    {"netshoes", "Netshoes"},
    {"centauro", "Centauro"},
    {"nike", "Nike"},
}};

// The stores' public domains as their links appear in Brazilian deal posts.
constexpr std::string_view AMAZON[] = {"amazon.com.br", "amazon.com", "amzn.to",
                                       "a.co",          "amzn.com",   "amzlink.to"};
constexpr std::string_view MERCADO_LIVRE[] = {"mercadolivre.com.br", "mercadolivre.com",
                                              "mercadolibre.com", "meli.la"};
constexpr std::string_view SHOPEE[] = {"shopee.com.br", "shp.ee", "shope.ee"};
constexpr std::string_view ALI_EXPRESS[] = {"aliexpress.com", "aliexpress.us"};
constexpr std::string_view MAGALU[] = {"magazineluiza.com.br", "magalu.com", "magalu.app.link",
                                       "magalu-alternate.app.link"};
constexpr std::string_view KABUM[] = {"kabum.com.br"};
constexpr std::string_view CASAS_BAHIA[] = {"casasbahia.com.br"};
constexpr std::string_view AMERICANAS[] = {"americanas.com.br"};
constexpr std::string_view CARREFOUR[] = {"carrefour.com.br"};
constexpr std::string_view FAST_SHOP[] = {"fastshop.com.br"};
constexpr std::string_view DECATHLON[] = {"decathlon.com.br"};
constexpr std::string_view NETSHOES[] = {"netshoes.com.br"};
constexpr std::string_view CENTAURO[] = {"centauro.com.br"};
constexpr std::string_view NIKE[] = {"nike.com.br"};

const std::array<std::span<const std::string_view>, NUM_LOJAS> DOMINIOS = {
    AMAZON,     MERCADO_LIVRE, SHOPEE,    ALI_EXPRESS, MAGALU,   KABUM,    CASAS_BAHIA,
    AMERICANAS, CARREFOUR,     FAST_SHOP, DECATHLON,   NETSHOES, CENTAURO, NIKE,
};

std::size_t indice(Loja loja) { return static_cast<std::size_t>(loja); }

const Regex& re_asin() {
  static const Regex re = regex_fixa(R"((?i)/(?:dp|gp/product|product)/([A-Z0-9]{10})(?:[/?#]|$))");
  return re;
}

const Regex& re_mlb() {
  static const Regex re = regex_fixa(R"((?i)\b(MLB)-?(\d{7,14}))");
  return re;
}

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

const std::array<PalavraLoja, 19> PALAVRAS_LOJA = {{
    {" amazon", Loja::amazon},
    {" mercado livre ", Loja::mercadolivre},
    {" mercadolivre", Loja::mercadolivre},
    {" meli ", Loja::mercadolivre},
    {" ml ", Loja::mercadolivre},
    {" shopee", Loja::shopee},
    {" aliexpress", Loja::aliexpress},
    {" magalu", Loja::magalu},
    {" magazine luiza", Loja::magalu},
    {" kabum", Loja::kabum},
    {" casas bahia", Loja::casasbahia},
    {" americanas", Loja::americanas},
    {" carrefour", Loja::carrefour},
    {" fast shop", Loja::fastshop},
    {" fastshop", Loja::fastshop},
    {" decathlon", Loja::decathlon},
    {" netshoes", Loja::netshoes},
    {" centauro", Loja::centauro},
    {" nike ", Loja::nike},
}};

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

std::span<const std::string_view> dominios_da_loja(Loja loja) { return DOMINIOS[indice(loja)]; }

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
    for (std::string_view d : DOMINIOS[indice(loja)]) {
      if (dominio_cobre(d, *host)) return loja;
    }
  }
  return std::nullopt;
}

std::optional<Loja> loja_do_texto_normalizado(std::string_view t) {
  // Every keyword begins with a space, so the first occurrence of any of them sits at the first
  // space where one of them starts; at the same offset the earlier table entry wins. One pass.
  for (std::size_t i = t.find(' '); i != std::string_view::npos && i + 1 < t.size();
       i = t.find(' ', i + 1)) {
    const char seguinte = t[i + 1];
    for (const PalavraLoja& p : PALAVRAS_LOJA) {
      if (p.palavra[1] == seguinte && t.compare(i, p.palavra.size(), p.palavra) == 0) return p.loja;
    }
  }
  return std::nullopt;
}

std::optional<Loja> loja_do_texto(std::string_view texto) {
  thread_local std::string t;
  normalizar_em(texto, t);
  return loja_do_texto_normalizado(t);
}

std::optional<std::string> id_produto(std::string_view url) {
  const auto loja = loja_da_url(url);
  if (!loja) return std::nullopt;
  switch (*loja) {
    case Loja::amazon:
      if (const auto m = re_asin().primeira(url)) return "amazon:" + maiusculas(m->texto(1));
      return std::nullopt;
    case Loja::mercadolivre:
      if (const auto m = re_mlb().primeira(url)) {
        return "mercadolivre:MLB" + std::string(m->texto(2));
      }
      return std::nullopt;
    case Loja::shopee:
      if (const auto m = re_shopee_item().primeira(url)) {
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
