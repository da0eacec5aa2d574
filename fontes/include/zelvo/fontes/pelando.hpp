#pragma once
// The Pelando deals site: a search page for a query, read into its deal cards.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zelvo/fontes/html.hpp"
#include "zelvo/fontes/http.hpp"

namespace zelvo {

// Without a trailing "/". The cards' links are absolute addresses on this host.
inline constexpr std::string_view BASE_PELANDO = "https://www.pelando.com.br";

struct OfertaPelando {
  std::optional<std::int64_t> preco;    // centavos, only when at least 100
  std::optional<std::int64_t> minutos;  // age, from the card's relative time
  std::string id;                       // "data-deal-id" as written
  std::string titulo;                   // may be empty
  std::string url;                      // always on BASE_PELANDO
  std::string texto_preco;              // the stamp's text with "R$ " written "R$"
  std::optional<std::string> loja;      // never empty when present
  bool ativa = true;

  bool operator==(const OfertaPelando&) const = default;
};

// BASE_PELANDO + "/busca/" + the trimmed, lower-cased query with every byte other than
// [a-z0-9._-] written as %XX.
std::string url_busca_pelando(std::string_view consulta);

// The deals of a results page, in page order. Fails only for a page that costs more than a
// page's budget to read (html.hpp).
[[nodiscard]] std::expected<std::vector<OfertaPelando>, html::ErroDocumento> extrair_ofertas(
    std::string_view pagina);

// The texts of the element's text nodes joined by spaces, reduced to words between single spaces.
std::string texto_normalizado(const html::No* el);

// "agora" 0, "ontem" 1440, "N min|h|d|sem|m..." N times the unit; none otherwise, and none when
// the product leaves the 64-bit range.
std::optional<std::int64_t> minutos_relativos(std::string_view texto);

// True when `url` is the base itself or the base followed by "/", "?" or "#".
bool no_site_pelando(std::string_view url);

// A page too costly to read is a `Rede` failure with the reader's text.
[[nodiscard]] std::expected<std::vector<OfertaPelando>, ErroFonte> buscar_pelando(
    const Agente& agente, std::string_view consulta);

}  // namespace zelvo
