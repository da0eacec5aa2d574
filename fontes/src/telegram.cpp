/*
 * Turns a typed channel name or link into the channel's posts, read from its public web preview.
 * normalizar_canal checks the entry, url_previa builds the address, and buscar_canal downloads the
 * page and passes it to interno::extrair_posts. That function walks the message elements and
 * charges their texts and links to one budget for the whole page. Views taken along the way point
 * into the parsed document, so what a post keeps is copied. Download and reading failures, and a
 * page without usable posts, reach the caller of buscar_canal as ErroTelegram.
 */
#include "zelvo/fontes/telegram.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "leitura.hpp"
#include "preparo_html.hpp"
#include "texto_fontes.hpp"
#include "zelvo/core/citacao.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"
#include "zelvo/fontes/html.hpp"
#include "zelvo/fontes/interno.hpp"

namespace zelvo {

using interno::minuscula_ascii;
using interno::minusculas_ascii;

namespace {

bool eh_letra_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The size test comes first, so c[0] is never read from an empty name. "joinchat" has the form of
// a name but is the path piece that opens private invite links.
bool nome_valido(std::string_view c) {
  if (c.size() < 4 || c.size() > 32 || !eh_letra_ascii(c[0])) return false;
  for (char ch : c) {
    if (!eh_letra_ascii(ch) && !interno::eh_digito(ch) && ch != '_') return false;
  }
  return c != "joinchat";
}

void remover_prefixos(std::string_view& s, std::string_view prefixo) {
  while (s.starts_with(prefixo)) s.remove_prefix(prefixo.size());
}

}  // namespace

// ----- channel names

// Combining marks are escaped too: a rejected name must show exactly what was typed.
namespace {

// The quoted form used in messages: between double quotes, with \\ \" \t \r \n \0 escaped and
// every other control, unprintable or combining character as \u{hex}.
std::string texto_entre_aspas(std::string_view texto) {
  return texto_citado(texto, {.escapar_marcas = true});
}

}  // namespace

std::string CanalInvalido::texto() const {
  return fmt::format("{} não é um canal público do Telegram (use {}/nome ou @nome)",
                     texto_entre_aspas(inicio_para_citar(entrada)), HOST_TELEGRAM_CURTO);
}

// Empty pieces are dropped and a query or fragment counts as further pieces: "s//canal?x" gives
// "s", "canal", "x". The views point into `caminho`, which must outlive them.
std::vector<std::string_view> segmentos_do_caminho(std::string_view caminho) {
  std::vector<std::string_view> r;
  std::size_t i = 0;
  while (i <= caminho.size()) {
    const std::size_t fim = std::min(caminho.find_first_of("/?#", i), caminho.size());
    if (fim > i) r.push_back(caminho.substr(i, fim - i));
    i = fim + 1;
  }
  return r;
}

std::expected<NomeCanal, CanalInvalido> normalizar_canal(std::string_view bruta) {
  const std::string valida = reparar_utf8(bruta);
  const std::string_view entrada = aparar(valida);
  const auto recusa = [&] { return std::unexpected(CanalInvalido{std::string(entrada)}); };
  if (entrada.empty()) return recusa();

  std::string_view candidato;
  if (entrada.starts_with('@')) {
    // A lone "@" leaves an empty candidate, which nome_valido refuses by its length.
    candidato = entrada.substr(1);
  } else if (entrada.find_first_of("/.") == std::string_view::npos) {
    candidato = entrada;
  } else {
    // A name holds neither "/" nor ".", so either one marks the entry as a link.
    std::string_view link = entrada;
    remover_prefixos(link, "https://");
    remover_prefixos(link, "http://");
    const std::size_t barra = link.find('/');
    if (barra == std::string_view::npos) return recusa();
    std::string_view host_bruto = link.substr(0, barra);
    remover_prefixos(host_bruto, "www.");
    const std::string host = minusculas_ascii(host_bruto);
    if (host != HOST_TELEGRAM_CURTO && host != HOST_TELEGRAM_LONGO) return recusa();
    // Only the first two pieces matter.
    const std::vector<std::string_view> pedacos = segmentos_do_caminho(link.substr(barra + 1));
    if (pedacos.empty()) return recusa();
    // In the preview form "t.me/s/canal" the name is the second piece; in "t.me/canal/12" it is
    // the first.
    if (pedacos[0] == "s") {
      if (pedacos.size() < 2) return recusa();
      candidato = pedacos[1];
    } else {
      candidato = pedacos[0];
    }
  }
  if (!nome_valido(candidato)) return recusa();
  return NomeCanal(std::string(candidato));
}

// ----- errors

ErroTelegram ErroTelegram::de_fonte(ErroFonte e) {
  ErroTelegram r;
  // The type must be read before `e` is moved from. Every failure other than an HTTP status counts
  // as Rede, for which status() gives nothing.
  r.tipo = e.tipo == ErroFonte::Tipo::Http ? Tipo::Http : Tipo::Rede;
  r.fonte = std::move(e);
  return r;
}

std::optional<std::uint16_t> ErroTelegram::status() const {
  if (tipo == Tipo::Http && fonte) return fonte->status;
  return std::nullopt;
}

std::string ErroTelegram::texto() const {
  if (tipo == Tipo::SemPrevia || !fonte) {
    return "canal sem prévia pública (privado, inexistente ou prévia desligada)";
  }
  return fonte->texto();
}

// ----- preview page

namespace {

const html::Seletor& sel_mensagem() {
  // Built on the first call and kept for the life of the program, like the three selectors below.
  static const html::Seletor s = html::seletor_fixo("div.tgme_widget_message[data-post]");
  return s;
}
const html::Seletor& sel_texto_mensagem() {
  static const html::Seletor s = html::seletor_fixo("div.tgme_widget_message_text.js-message_text");
  return s;
}
const html::Seletor& sel_data() {
  static const html::Seletor s = html::seletor_fixo("time[datetime]");
  return s;
}
const html::Seletor& sel_link() {
  static const html::Seletor s = html::seletor_fixo("a[href]");
  return s;
}

// Matches a listed host or a subdomain of it: for a listed "exemplo.com", "a.exemplo.com" matches
// and "meuexemplo.com" does not. The size test keeps the index of the dot in range. The comparison
// is by bytes, so the caller passes lower case.
bool host_ignorado(std::string_view host) {
  for (std::string_view h : HOSTS_IGNORADOS) {
    if (host == h) return true;
    if (host.size() > h.size() && host.ends_with(h) && host[host.size() - h.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

// Every text and element walked is charged to `orcamento`; nothing once it ran out.
std::string texto_do_post(const html::No* bloco, interno::OrcamentoSaida& orcamento) {
  std::string bruto;
  html::percorrer(
      bloco,
      [&](std::string_view t) {
        if (orcamento.gastar(t.size())) bruto.append(t);
      },
      [&](const html::No* el) {
        // The charge comes before the name test so that every element costs one, not only a <br>.
        if (orcamento.gastar(1) && html::nome_elemento(el) == "br") bruto.push_back('\n');
      });
  // An empty result also means a post without words, so the caller must ask the budget which case
  // it is.
  if (orcamento.esgotado()) return {};

  // Each line reduced to its words; runs of three or more line feeds become two.
  std::string texto;
  // Counts the line feeds since the last line with words. For "a\n\n\n\nb" it reaches 4 at "b" and
  // two are written; for "a\nb" it is 1 and one is written.
  std::size_t quebras = 0;
  std::size_t ini = 0;
  bool primeira_linha = true;
  while (ini <= bruto.size()) {
    const std::size_t fim = std::min(bruto.find('\n', ini), bruto.size());
    if (!primeira_linha) ++quebras;
    primeira_linha = false;
    std::string linha;
    bool primeira = true;
    interno::anexar_palavras(std::string_view(bruto).substr(ini, fim - ini), linha, primeira);
    if (!linha.empty()) {
      // No line feeds before the first word: the text is trimmed at both ends.
      if (!texto.empty()) texto.append(std::min<std::size_t>(quebras, 2), '\n');
      quebras = 0;
      texto += linha;
    }
    ini = fim + 1;
  }
  return texto;
}

// `vistos` holds the post's links so far; its views point into the document.
void juntar_link(std::string_view href, std::vector<std::string>& links,
                 std::unordered_set<std::string_view>& vistos) {
  // Relative addresses and other schemes are dropped. Only the host is lowered for the test; the
  // link is stored with its own letter case, and duplicates are compared byte for byte.
  const std::string_view link = aparar(href);
  std::string_view resto;
  if (link.starts_with("https://")) {
    resto = link.substr(8);
  } else if (link.starts_with("http://")) {
    resto = link.substr(7);
  } else {
    return;
  }
  const std::string_view host_bruto = resto.substr(0, resto.find_first_of("/?#"));
  std::string host = minusculas_ascii(host_bruto);
  std::string_view h = host;
  remover_prefixos(h, "www.");
  if (h.empty() || host_ignorado(h)) return;
  // A hash set: a post can hold hundreds of thousands of links.
  if (!vistos.insert(link).second) return;
  links.emplace_back(link);
}

}  // namespace

std::string url_previa(const NomeCanal& canal) {
  // A name from normalizar_canal holds only ASCII letters, digits and underscores, so it needs no
  // percent-encoding.
  return fmt::format("https://{}/s/{}", HOST_TELEGRAM_CURTO, canal.nome());
}

namespace interno {

std::expected<std::vector<PostTelegram>, html::ErroDocumento> extrair_posts(
    std::string_view pagina, const html::LimitesDocumento& limites) {
  // Declared first and so released last, after the document and the other locals are destroyed.
  const interno::VagaDeLeitura vaga;
  // No selector of this reader picks an SVG element, and the text of a post keeps a drawing's
  // white space: the bubble tail of every post need not be parsed.
  html::LimitesDocumento leitura = limites;
  leitura.sem_desenhos = true;
  ZELVO_TENTAR(const html::Documento doc, html::Documento::ler(pagina, leitura));
  interno::OrcamentoSaida orcamento(pagina);
  std::vector<PostTelegram> posts;
  // The channel of the first message with a readable number, in lower case. Messages of other
  // channels are skipped: after "Canal/10", "canal/11" is kept and "outro/12" is not.
  std::optional<std::string> referencia;
  std::unordered_set<std::string_view> vistos;

  for (const html::Elemento& msg : doc.selecionar(sel_mensagem())) {
    const std::string_view data_post = html::atributo(msg.no, "data-post").value_or("");
    // "canal/123" splits at its last slash into the channel and the post number.
    const std::size_t barra = data_post.rfind('/');
    if (barra == std::string_view::npos) continue;
    const std::string_view canal = data_post.substr(0, barra);
    const std::optional<std::int64_t> numero = interno::ler_inteiro(data_post.substr(barra + 1));
    if (!numero) continue;
    const std::string canal_min = minusculas_ascii(canal);
    if (!referencia) referencia = canal_min;
    if (canal_min != *referencia) continue;
    if (*numero < 1) continue;

    const std::optional<html::Elemento> bloco = doc.primeiro_em(msg, sel_texto_mensagem());
    if (!bloco) continue;
    std::string texto = texto_do_post(bloco->no, orcamento);
    // Tested before the empty text: a post cut short by the budget comes back empty and would
    // otherwise be skipped as if it had no words.
    if (orcamento.esgotado()) return std::unexpected(interno::OrcamentoSaida::erro());
    if (texto.empty()) continue;

    PostTelegram post;
    if (const auto data = doc.primeiro_em(msg, sel_data())) {
      post.quando = ler_instante(html::atributo(data->no, "datetime"));
    }
    // Duplicates are dropped within one post only; two posts may carry the same link.
    vistos.clear();
    // Searches the whole message, not just its text block, so links outside the text are gathered
    // too.
    for (const html::Elemento& a : doc.selecionar_em(msg, sel_link())) {
      const std::string_view href = html::atributo(a.no, "href").value_or("");
      // The extra one makes an empty href cost something as well.
      if (!orcamento.gastar(href.size() + 1)) {
        return std::unexpected(interno::OrcamentoSaida::erro());
      }
      juntar_link(href, post.links, vistos);
    }
    post.canal = std::string(canal);
    post.id = *numero;
    post.url = fmt::format("https://{}/{}/{}", HOST_TELEGRAM_CURTO, post.canal, post.id);
    post.texto = std::move(texto);
    posts.push_back(std::move(post));
  }
  // Posts with the same id are all kept, in page order.
  std::stable_sort(posts.begin(), posts.end(),
                   [](const PostTelegram& a, const PostTelegram& b) { return a.id < b.id; });
  return posts;
}

}  // namespace interno

std::expected<std::vector<PostTelegram>, html::ErroDocumento> extrair_posts(
    std::string_view pagina) {
  return interno::extrair_posts(pagina, {});
}

// On success the list holds at least one post, since an empty one is turned into an error.
std::expected<std::vector<PostTelegram>, ErroTelegram> buscar_canal(const Agente& agente,
                                                                    const NomeCanal& canal) {
  const std::string url = url_previa(canal);
  auto pagina = baixar_html(agente, url);
  if (!pagina) return std::unexpected(ErroTelegram::de_fonte(std::move(pagina.error())));
  auto posts = interno::extrair_posts(*pagina, interno::opcoes_do_agente(agente).leitura);
  // A page that arrived but could not be read is reported as a source error with its address.
  if (!posts) {
    return std::unexpected(
        ErroTelegram::de_fonte(ErroFonte::rede(url, std::move(posts.error().mensagem))));
  }
  // This also covers a channel whose previewed posts have no text, because extrair_posts leaves
  // those out.
  if (posts->empty()) return std::unexpected(ErroTelegram::sem_previa());
  return std::move(*posts);
}

}  // namespace zelvo
