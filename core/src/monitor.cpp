/*
 * Compiles a monitor's term lists and decides whether the text of a post satisfies them.
 * compilar_monitor first compiles the three lists, stopping at the first term that fails, and then
 * applies the extra demands on product monitors. A TextoPost holds the post in two forms: word
 * terms search `normalizado` and regex terms search `dobrado`. The casar overloads that take a
 * TextoPost go straight to avaliar_listas, where a regex that hits its limit leaves the post
 * undecided instead of matched or refused.
 */
#include "zelvo/core/monitor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "zelvo/core/citacao.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/texto.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

// A term is shown as typed; NUL spelled out like any other invisible character.
std::string citar_termo(std::string_view s) { return texto_citado(s, {.nul_abreviado = false}); }

// Trims plain spaces only. The result points into the caller's string, which must outlive it.
std::string_view aparar_espacos(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::expected<std::vector<TermoCompilado>, ErroTermo> compilar_lista(
    const std::vector<std::string>& termos) {
  std::vector<TermoCompilado> saida;
  saida.reserve(termos.size());
  for (const std::string& t : termos) {
    // A blank entry is skipped, whereas one that holds text but normalizes to nothing fails in
    // compilar_termo as Vazio, and the whole list fails with it.
    if (aparar(t).empty()) continue;
    ZELVO_TENTAR(auto c, compilar_termo(t));
    saida.push_back(std::move(c));
  }
  return saida;
}

// Whether `palavras` occurs in the word text right after a space (and, when `exato`, right
// before one): the tests " w" and " w " without building those strings.
bool contem_palavras(std::string_view normalizado, std::string_view palavras, bool exato) {
  std::size_t desde = 0;
  while (true) {
    const std::size_t p = normalizado.find(palavras, desde);
    if (p == std::string_view::npos) return false;
    const std::size_t fim = p + palavras.size();
    // In " casaco casa " the word "casa" is found at 1; with `exato` the 'c' at 5 rejects it and
    // the search goes on to 8, which has a space on both sides. A hit at index 0 does not count,
    // so the first word matches only if the text starts with a space.
    if (p > 0 && normalizado[p - 1] == ' ' &&
        (!exato || (fim < normalizado.size() && normalizado[fim] == ' '))) {
      return true;
    }
    // Advancing by one keeps overlapping hits: in "xa a a" the words "a a" fail at 1 but match at
    // 3, which a jump past the first hit would miss.
    desde = p + 1;
  }
}

Veredito veredito_do_termo(std::string_view normalizado, std::string_view dobrado,
                           const TermoCompilado& termo) {
  if (const auto* e = std::get_if<TermoCompilado::Expressao>(&termo.termo)) {
    return e->regex.veredito(dobrado);
  }
  // Word terms have just two outcomes, so `estourou` implies an Expressao; avaliar_listas relies
  // on this when it takes the regex term out of the variant.
  const auto& t = std::get<TermoCompilado::Texto>(termo.termo);
  return contem_palavras(normalizado, t.texto, t.exato) ? Veredito::casa : Veredito::nao_casa;
}

// The lists in their order, each stopping at the first term that decides it; a term that cannot
// be read decides nothing, and the search goes on in case another term rules the post out.
bool avaliar_listas(const Casamento& c, const TextoPost& post,
                    std::vector<TermoIndecidido>& indecididos) {
  // Doubts stay local until the end, because a later list may still refuse the post, and a refused
  // post must add nothing to `indecididos`.
  std::vector<TermoIndecidido> duvidas;
  const auto veredito = [&](const TermoCompilado& t) {
    const Veredito v = veredito_do_termo(post.normalizado, post.dobrado, t);
    if (v == Veredito::estourou) {
      duvidas.push_back({std::get<TermoCompilado::Expressao>(t.termo).termo});
    }
    return v;
  };
  for (const TermoCompilado& t : c.nenhum) {
    if (veredito(t) == Veredito::casa) return false;
  }
  for (const TermoCompilado& t : c.todos) {
    if (veredito(t) == Veredito::nao_casa) return false;
  }
  // An empty `algum` sets no condition; any_of over it would give false and refuse the post.
  if (!c.algum.empty()) {
    // Marks where the doubts of the earlier lists end. With 1 doubt before and 2 added by `algum`,
    // a match cuts the list back to 1; without a match, 3 against 1 keeps the post undecided.
    const std::size_t antes = duvidas.size();
    const bool algum = std::ranges::any_of(
        c.algum, [&](const TermoCompilado& t) { return veredito(t) == Veredito::casa; });
    // With a term that matches, those that could not be read made no difference.
    if (algum) duvidas.resize(antes);
    // No match and no new doubt means that each term of `algum` answered no, which refuses the
    // post even if earlier lists left doubts.
    if (!algum && duvidas.size() == antes) return false;
  }
  indecididos.insert(indecididos.end(), duvidas.begin(), duvidas.end());
  return duvidas.empty();
}

}  // namespace

std::string ErroTermo::mensagem() const {
  if (const auto* r = std::get_if<RegexInvalida>(&erro)) {
    return fmt::format("regex inválida em {}: {}", citar_termo(r->termo), r->erro);
  }
  return "termo vazio";
}

std::string TermoIndecidido::mensagem() const {
  return fmt::format("a busca do termo {} passou do limite num post, que ficou sem alerta",
                     citar_termo(inicio_para_citar(termo)));
}

std::string ErroTermo::depuracao() const {
  if (const auto* r = std::get_if<RegexInvalida>(&erro)) {
    return fmt::format("RegexInvalida {{ termo: {}, erro: {} }}", citar_termo(r->termo),
                       citar_termo(r->erro));
  }
  return "Vazio";
}

std::string ErroMonitor::mensagem() const {
  // std::visit needs an overload for each alternative, so a new kind of error does not compile
  // until it has a text here.
  struct Visitante {
    std::string operator()(const SemNome&) const { return "o monitor precisa de um nome"; }
    std::string operator()(const Termo& t) const { return t.erro.mensagem(); }
    std::string operator()(const ProdutoSemTermos&) const {
      return "monitor de produto precisa de pelo menos um termo em 'algum' ou 'todos'";
    }
    std::string operator()(const ProdutoSemCondicao&) const {
      return "monitor de produto precisa de preço máximo ou desconto mínimo";
    }
  };
  return std::visit(Visitante{}, erro);
}

std::string ErroMonitor::depuracao() const {
  struct Visitante {
    std::string operator()(const SemNome&) const { return "SemNome"; }
    std::string operator()(const Termo& t) const {
      return fmt::format("Termo({})", t.erro.depuracao());
    }
    std::string operator()(const ProdutoSemTermos&) const { return "ProdutoSemTermos"; }
    std::string operator()(const ProdutoSemCondicao&) const { return "ProdutoSemCondicao"; }
  };
  return std::visit(Visitante{}, erro);
}

TextoPost::TextoPost(std::string_view texto) {
  // Both forms are built from valid UTF-8; the repaired copy is made only when the text needs it.
  if (utf8_valido(texto)) {
    normalizado = normalizar(texto);
    dobrado = dobrar(texto);
  } else {
    const std::string t = reparar_utf8(texto);
    normalizado = normalizar(t);
    dobrado = dobrar(t);
  }
}

std::expected<TermoCompilado, ErroTermo> compilar_termo(std::string_view termo) {
  const std::string entrada = reparar_utf8(termo);
  const std::string_view t = aparar(entrada);
  // The pattern is folded with dobrar like the text it will search, and the stored term keeps its
  // "re:" so that messages show it whole.
  if (t.size() >= 3 && t.starts_with("re:")) {
    const std::string padrao = "(?i)" + dobrar(t.substr(3));
    auto re = Regex::compilar_usuario(padrao);
    if (!re) {
      return std::unexpected(
          ErroTermo{ErroTermo::RegexInvalida{std::string(t), std::move(re.error())}});
    }
    return TermoCompilado{TermoCompilado::Expressao{std::move(*re), std::string(t)}};
  }
  // A final "!" asks for a whole word: "casa!" is stored as "casa" with `exato` set, while "casa"
  // alone also matches the start of "casaco".
  std::string_view resto = t;
  const bool exato = resto.ends_with('!');
  if (exato) resto.remove_suffix(1);
  const std::string palavras = normalizar(resto);
  // contem_palavras tests the surrounding spaces itself, so the stored words must not carry their
  // own.
  const std::string_view aparado = aparar_espacos(palavras);
  if (aparado.empty()) return std::unexpected(ErroTermo{ErroTermo::Vazio{}});
  return TermoCompilado{TermoCompilado::Texto{std::string(aparado), exato}};
}

std::expected<Casamento, ErroTermo> compilar_casamento(const CasamentoCfg& cfg) {
  Casamento c;
  ZELVO_TENTAR(auto algum, compilar_lista(cfg.algum));
  c.algum = std::move(algum);
  ZELVO_TENTAR(auto todos, compilar_lista(cfg.todos));
  c.todos = std::move(todos);
  ZELVO_TENTAR(auto nenhum, compilar_lista(cfg.nenhum));
  c.nenhum = std::move(nenhum);
  return c;
}

std::expected<MonitorCompilado, ErroMonitor> compilar_monitor(MonitorCfg cfg) {
  if (aparar(cfg.nome).empty()) return std::unexpected(ErroMonitor{ErroMonitor::SemNome{}});
  auto casamento = compilar_casamento(cfg.casamento);
  if (!casamento) {
    return std::unexpected(ErroMonitor{ErroMonitor::Termo{std::move(casamento.error())}});
  }
  if (cfg.tipo == TipoMonitor::produto) {
    // The compiled lists are tested rather than `cfg`, since blank entries have been dropped by
    // now: an `algum` made only of spaces counts as empty. Terms in `nenhum` alone are not enough
    // for a product.
    if (casamento->algum.empty() && casamento->todos.empty()) {
      return std::unexpected(ErroMonitor{ErroMonitor::ProdutoSemTermos{}});
    }
    if (!cfg.preco_max && !cfg.desconto_min_pct) {
      return std::unexpected(ErroMonitor{ErroMonitor::ProdutoSemCondicao{}});
    }
  }
  return MonitorCompilado{std::move(cfg), std::move(*casamento)};
}

// A regex that hits its limit counts here as no match.
bool termo_casa(std::string_view normalizado, std::string_view dobrado,
                const TermoCompilado& termo) {
  return veredito_do_termo(normalizado, dobrado, termo) == Veredito::casa;
}

bool casar(const Casamento& casamento, const TextoPost& post,
           std::vector<TermoIndecidido>& indecididos) {
  return avaliar_listas(casamento, post, indecididos);
}

// Returns false for an undecided post as well, without telling the caller which terms were in
// doubt.
bool casar(const Casamento& casamento, const TextoPost& post) {
  std::vector<TermoIndecidido> indecididos;
  return avaliar_listas(casamento, post, indecididos);
}

bool casar(const Casamento& casamento, std::string_view texto) {
  // Without terms each text matches, so the cost of normalizing it is spared.
  if (casamento.algum.empty() && casamento.todos.empty() && casamento.nenhum.empty()) return true;
  const TextoPost post(texto);
  return casar(casamento, post);
}

}  // namespace zelvo
