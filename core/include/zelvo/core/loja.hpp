#pragma once
// The 14 stores the system knows, their keys and display names, and how a post's links and text
// reveal the store and the product.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zelvo {

// Declaration order is the store order everywhere (detection and every list of stores). A new
// store is one value here (the last one ends NUM_LOJAS) and one row of the table in loja.cpp.
enum class Loja : std::uint8_t {
  amazon,
  mercadolivre,
  shopee,
  aliexpress,
  magalu,
  kabum,
  casasbahia,
  americanas,
  carrefour,
  fastshop,
  decathlon,
  netshoes,
  centauro,
  nike,
};

inline constexpr std::size_t NUM_LOJAS = static_cast<std::size_t>(Loja::nike) + 1;

inline constexpr std::array<Loja, NUM_LOJAS> TODAS_AS_LOJAS = [] {
  std::array<Loja, NUM_LOJAS> todas{};
  for (std::size_t k = 0; k < NUM_LOJAS; ++k) todas[k] = static_cast<Loja>(k);
  return todas;
}();

// The key ("amazon", "mercadolivre", ...): the store's identity in stored JSON, replies and keys.
std::string_view chave_da_loja(Loja loja);
// Every store's key, in the order of TODAS_AS_LOJAS: the choices of a store field in stored and
// received JSON.
const std::array<std::string_view, NUM_LOJAS>& chaves_das_lojas();
// What a person reads ("Amazon", "Mercado Livre", "KaBuM!", ...).
std::string_view nome_da_loja(Loja loja);
// The store whose key equals `chave` byte for byte.
std::optional<Loja> loja_da_chave(std::string_view chave);

// The domains of a store (lower case, without "www."), in the store's own order.
std::span<const std::string_view> dominios_da_loja(Loja loja);
// Whether domain `dominio` covers host `host` (equal, or `host` ends with "." + dominio).
bool dominio_cobre(std::string_view dominio, std::string_view host);

// Store keywords searched in word text (see normalizar); a keyword ending in a space must be a
// whole word, the others may begin a longer word.
struct PalavraLoja {
  std::string_view palavra;
  Loja loja;
};
extern const std::span<const PalavraLoja> PALAVRAS_LOJA;

// The host of an http(s) link: no user information, no port, ASCII lower case, one leading
// "www." dropped. None for other schemes or an empty host.
std::optional<std::string> host_da_url(std::string_view url);
// The store whose domain covers the link's host.
std::optional<Loja> loja_da_url(std::string_view url);
// The store named first in the text (by its keywords).
std::optional<Loja> loja_do_texto(std::string_view texto);
// As loja_do_texto, for a text already in word text form (normalizar's output).
std::optional<Loja> loja_do_texto_normalizado(std::string_view texto_normalizado);
// The product key of a marketplace link: "amazon:ASIN", "mercadolivre:MLB…", "shopee:…",
// "aliexpress:…"; none for other stores or a link without a product number.
std::optional<std::string> id_produto(std::string_view url);

}  // namespace zelvo
