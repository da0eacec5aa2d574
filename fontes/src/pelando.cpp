/*
 * Turns a search query into the deals on Pelando's result page. The query becomes a URL, the page
 * is downloaded, and its cards are then parsed under a reading slot and an output budget. One set
 * of deal numbers is shared by the whole page, so a repeated card yields nothing. A card without a
 * title link, a number or an address on the site is dropped, while an unreadable price, shop or
 * age only leaves that field empty.
 */
#include "zelvo/fontes/pelando.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "leitura.hpp"
#include "texto_fontes.hpp"
#include "zelvo/core/preco.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/fontes/interno.hpp"

namespace zelvo {

namespace {

// Like the selectors below, built on the first call and kept for the life of the process, so cards
// and pages share one compiled copy.
const html::Seletor& sel_oferta() {
  static const html::Seletor s = html::seletor_fixo(R"(div[class*="_deal-card_"])");
  return s;
}
const html::Seletor& sel_titulo() {
  static const html::Seletor s = html::seletor_fixo(R"(h3 a[data-deal-id])");
  return s;
}
const html::Seletor& sel_preco() {
  static const html::Seletor s = html::seletor_fixo(R"([class*="deal-card-stamp"])");
  return s;
}
const html::Seletor& sel_loja() {
  static const html::Seletor s = html::seletor_fixo(R"([class*="deal-card-store"] a)");
  return s;
}
const html::Seletor& sel_tempo() {
  static const html::Seletor s = html::seletor_fixo(R"([class*="_timestamp_"])");
  return s;
}

// Full Unicode lower-casing of the whole text, final sigma included.
std::string minusculas_completas(std::string_view s) {
  // ICU takes a 32-bit length, so the text must stay below 2 GiB.
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
  u.toLower(icu::Locale::getRoot());
  std::string r;
  u.toUTF8String(r);
  return r;
}

// Counts code points, not bytes: ler_cp_qualquer moves `i` forward itself, so "mês" counts 3
// although it takes 4 bytes.
std::size_t contar_cps(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ler_cp_qualquer(s, i)) ++n;
  return n;
}

// Minutes in one unit, judged by how the lower-cased word begins. "min" has to be tested before
// the bare 'm', or "5 min" would count as five months of 43200 minutes. An unknown unit gives
// none.
std::optional<std::int64_t> fator_da_unidade(std::string_view u) {
  if (u.empty()) return std::nullopt;
  const std::size_t n = contar_cps(u);
  if (n >= 3 && u.starts_with("min")) return 1;
  if (u[0] == 'd') return 1440;
  if (u[0] == 'h') return 60;
  if (n >= 3 && u.starts_with("sem")) return 10080;
  if (u[0] == 'm') return 43200;
  return std::nullopt;
}

// The search resumes after the inserted text, so a replacement that contains `de` is not replaced
// again. `de` must not be empty, as an empty needle matches everywhere.
void trocar_todos(std::string& s, std::string_view de, std::string_view para) {
  std::size_t i = 0;
  while ((i = s.find(de, i)) != std::string::npos) {
    s.replace(i, de.size(), para);
    i += para.size();
  }
}

}  // namespace

bool no_site_pelando(std::string_view url) {
  if (!url.starts_with(BASE_PELANDO)) return false;
  // A bare prefix would also accept "https://www.pelando.com.br.evil.example/..." or
  // "https://www.pelando.com.br@evil.example/...": the host must end right after the base.
  if (url.size() == BASE_PELANDO.size()) return true;
  const char c = url[BASE_PELANDO.size()];
  return c == '/' || c == '?' || c == '#';
}

// The query is repaired first so that lower-casing works on valid UTF-8. Escaping then goes byte
// by byte: "Café 2" ends as "caf%C3%A9%202".
std::string url_busca_pelando(std::string_view consulta) {
  const std::string valida = reparar_utf8(consulta);
  const std::string minus = minusculas_completas(aparar(valida));
  std::string r = fmt::format("{}/busca/", BASE_PELANDO);
  for (const char c : minus) {
    const auto b = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || interno::eh_digito(c) || c == '-' || c == '.' || c == '_') {
      r.push_back(c);
    } else {
      r += fmt::format("%{:02X}", b);
    }
  }
  return r;
}

// `r` and `primeira` carry over from one text node to the next, so the words of all nodes under
// `el` join in one string.
std::string texto_normalizado(const html::No* el) {
  std::string r;
  bool primeira = true;
  html::textos(el, [&](std::string_view t) { interno::anexar_palavras(t, r, primeira); });
  return r;
}

// Expects a number, a space and a unit: "2 dias" gives 2 × 1440 = 2880. Other wording gives none,
// apart from texts that start with "agora" or "ontem".
std::optional<std::int64_t> minutos_relativos(std::string_view texto) {
  const std::string t = minusculas_completas(aparar(texto));
  if (t.starts_with("agora")) return 0;
  if (t.starts_with("ontem")) return 1440;
  const std::size_t espaco = t.find(' ');
  if (espaco == std::string::npos) return std::nullopt;
  const std::optional<std::int64_t> conta =
      interno::ler_inteiro(std::string_view(t).substr(0, espaco));
  if (!conta) return std::nullopt;
  const std::optional<std::int64_t> fator =
      fator_da_unidade(aparar(std::string_view(t).substr(espaco + 1)));
  if (!fator) return std::nullopt;
  std::int64_t minutos = 0;
  // Page text can say anything: an age that does not fit is no age.
  if (__builtin_mul_overflow(*conta, *fator, &minutos)) return std::nullopt;
  return minutos;
}

namespace {

// One card; `vistos` holds the deal numbers already met on the page and may grow.
std::optional<OfertaPelando> ler_oferta(const html::Documento& doc, const html::Elemento& card,
                                        std::unordered_set<std::string>& vistos) {
  const std::optional<html::Elemento> titulo = doc.primeiro_em(card, sel_titulo());
  if (!titulo) return std::nullopt;
  const std::optional<std::string_view> id = html::atributo(titulo->no, "data-deal-id");
  if (!id) return std::nullopt;
  // Recorded before the other checks: a later card with the same number is hidden even when
  // this one turns out unusable.
  if (!vistos.emplace(*id).second) return std::nullopt;

  const std::string_view href = html::atributo(titulo->no, "href").value_or("");
  if (href.empty()) return std::nullopt;
  // Any leading slash gets the base in front, so even "//host/x" stays a path on the site; other
  // addresses are kept whole and must pass the check below.
  std::string url =
      href.starts_with('/') ? fmt::format("{}{}", BASE_PELANDO, href) : std::string(href);
  if (!no_site_pelando(url)) return std::nullopt;

  OfertaPelando o;
  o.id = std::string(*id);
  o.url = std::move(url);
  if (const auto preco = doc.primeiro_em(card, sel_preco())) {
    o.texto_preco = texto_normalizado(preco->no);
    trocar_todos(o.texto_preco, "R$ ", "R$");
  }
  o.titulo = texto_normalizado(titulo->no);

  const std::string_view selo = aparar(o.texto_preco);
  // A stamp without "R$" in front, or a value below 100, leaves the price unset; texto_preco still
  // keeps what the card said.
  if (selo.starts_with("R$")) {
    const std::optional<std::int64_t> valor = ler_valor(aparar(selo.substr(2)));
    if (valor && *valor >= 100) o.preco = valor;
  }
  if (const auto loja = doc.primeiro_em(card, sel_loja())) {
    std::string nome = texto_normalizado(loja->no);
    if (!nome.empty()) o.loja = std::move(nome);
  }
  if (const auto tempo = doc.primeiro_em(card, sel_tempo())) {
    o.minutos = minutos_relativos(texto_normalizado(tempo->no));
  }
  // Only the exact value "true" marks a deal inactive; a missing attribute compares unequal and
  // leaves it active.
  o.ativa = html::atributo(titulo->no, "data-inactive") != std::optional<std::string_view>("true");
  return o;
}

}  // namespace

namespace interno {

std::expected<std::vector<OfertaPelando>, html::ErroDocumento> extrair_ofertas(
    std::string_view pagina, const html::LimitesDocumento& limites) {
  // Declared before the document, so it is destroyed after it: the slot is freed only once the
  // parsed tree is gone.
  const interno::VagaDeLeitura vaga;
  ZELVO_TENTAR(const html::Documento doc, html::Documento::ler(pagina, limites));
  interno::OrcamentoSaida orcamento(pagina);
  std::unordered_set<std::string> vistos;
  std::vector<OfertaPelando> ofertas;
  for (const html::Elemento& card : doc.selecionar(sel_oferta())) {
    auto o = ler_oferta(doc, card, vistos);
    if (!o) continue;
    // Only a new deal number reads texts: nested cards cost at most their distinct titles.
    const std::size_t custo =
        o->titulo.size() + o->texto_preco.size() + (o->loja ? o->loja->size() : 0);
    // Going past the budget discards the deals already read and fails the whole page. A page of
    // 100,000 bytes may yield 165,536 bytes of text.
    if (!orcamento.gastar(custo)) return std::unexpected(interno::OrcamentoSaida::erro());
    ofertas.push_back(std::move(*o));
  }
  return ofertas;
}

}  // namespace interno

std::expected<std::vector<OfertaPelando>, html::ErroDocumento> extrair_ofertas(
    std::string_view pagina) {
  return interno::extrair_ofertas(pagina, {});
}

// No reading slot is held during the download, since extrair_ofertas takes it afterwards. A page
// that cannot be parsed is reported as a network error carrying the search URL.
std::expected<std::vector<OfertaPelando>, ErroFonte> buscar_pelando(const Agente& agente,
                                                                    std::string_view consulta) {
  const std::string url = url_busca_pelando(consulta);
  ZELVO_TENTAR(const std::string pagina, baixar_html(agente, url));
  auto ofertas = interno::extrair_ofertas(pagina, interno::opcoes_do_agente(agente).leitura);
  if (!ofertas) return std::unexpected(ErroFonte::rede(url, std::move(ofertas.error().mensagem)));
  return std::move(*ofertas);
}

}  // namespace zelvo
