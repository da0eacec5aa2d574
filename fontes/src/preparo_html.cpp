// The text the HTML parser gets: cut where its cost would grow with the square of the page.

#include "preparo_html.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "texto_fontes.hpp"

namespace zelvo::interno {

namespace {

// gumbo's tree construction checks the stack of open elements for every start tag, so a page of
// n nested elements costs n² (100,000 nested divs: about 20 seconds). Real pages nest a few dozen
// levels; a page nested deeper than this is cut before the start tag that goes past it.
constexpr std::size_t PROFUNDIDADE_MAXIMA = 4096;

// gumbo compares every attribute of a tag with the ones before it, and merges the attributes of
// every later <html> and <body> tag into the first in the same way, so n attributes cost n²
// (80,000 on one element: 15 seconds). Real elements carry a handful; the attributes of a tag
// past this many are dropped, and so are those of all <html> (or all <body>) tags together.
constexpr std::size_t ATRIBUTOS_MAXIMOS = 64;

bool eh_vazio(std::string_view nome) {
  static constexpr std::string_view VAZIOS[] = {
      "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
      "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(VAZIOS), std::end(VAZIOS), nome) != std::end(VAZIOS);
}

// Elements whose contents are text up to their end tag in HTML content (not inside svg or math).
// <noscript> is not among them: gumbo parses it as a page without scripts does, as markup.
bool eh_texto_cru(std::string_view nome) {
  static constexpr std::string_view CRUS[] = {"script", "style",  "textarea", "title",
                                              "xmp",    "iframe", "noembed",  "noframes"};
  return std::find(std::begin(CRUS), std::end(CRUS), nome) != std::end(CRUS);
}

// Elements whose start tag closes an open one of the same kind right above it (<p><p>, <li><li>).
bool fecha_irmao(std::string_view nome) {
  static constexpr std::string_view LISTA[] = {"p",  "li", "dt",    "dd",       "option",
                                               "tr", "td", "th",    "optgroup", "rb",
                                               "rt", "rp", "tbody", "thead",    "tfoot"};
  return std::find(std::begin(LISTA), std::end(LISTA), nome) != std::end(LISTA);
}

std::size_t achar_sem_caixa(std::string_view t, std::string_view agulha, std::size_t desde) {
  while (true) {
    desde = t.find('<', desde);
    if (desde == std::string_view::npos) return desde;
    if (iguais_sem_caixa(t.substr(desde, agulha.size()), agulha)) return desde;
    ++desde;
  }
}

// Elements at which the parser stops looking for the element an end tag closes.
bool eh_limite_de_escopo(std::string_view nome) {
  static constexpr std::string_view LIMITES[] = {"html",    "table",    "td",     "th",
                                                 "caption", "template", "applet", "marquee",
                                                 "object",  "svg",      "math"};
  return std::find(std::begin(LIMITES), std::end(LIMITES), nome) != std::end(LIMITES);
}

// The attributes of one tag as the HTML tokenizer reads them, from just after the tag name.
struct Atributos {
  std::size_t fim = std::string_view::npos;    // one past '>'; npos: the text ends in the tag
  std::size_t corte = std::string_view::npos;  // start of the first attribute past the cap
  std::size_t quantos = 0;
  bool auto_fechada = false;  // ended by "/>"
};

Atributos ler_atributos(std::string_view t, std::size_t i, std::size_t cabem) {
  enum class Estado {
    antes_nome,
    nome,
    depois_nome,
    antes_valor,
    entre_aspas,
    sem_aspas,
    depois_aspas,
    barra
  };
  Atributos r;
  Estado e = Estado::antes_nome;
  char aspas = 0;
  auto novo = [&](std::size_t pos) {
    if (r.quantos++ == cabem) r.corte = pos;
  };
  // The tag ends at the '>' at `pos`.
  auto terminar = [&](std::size_t pos) {
    r.fim = pos + 1;
    return r;
  };
  for (; i < t.size(); ++i) {
    const char c = t[i];
    const bool espaco = eh_espaco_ascii(c);
    switch (e) {
      case Estado::antes_nome:
        if (espaco) break;
        if (c == '/') {
          e = Estado::barra;
        } else if (c == '>') {
          return terminar(i);
        } else {
          novo(i);
          e = Estado::nome;
        }
        break;
      case Estado::nome:
        if (espaco) {
          e = Estado::depois_nome;
        } else if (c == '/') {
          e = Estado::barra;
        } else if (c == '=') {
          e = Estado::antes_valor;
        } else if (c == '>') {
          return terminar(i);
        }
        break;
      case Estado::depois_nome:
        if (espaco) break;
        if (c == '/') {
          e = Estado::barra;
        } else if (c == '=') {
          e = Estado::antes_valor;
        } else if (c == '>') {
          return terminar(i);
        } else {
          novo(i);
          e = Estado::nome;
        }
        break;
      case Estado::antes_valor:
        if (espaco) break;
        if (c == '"' || c == '\'') {
          aspas = c;
          e = Estado::entre_aspas;
        } else if (c == '>') {
          return terminar(i);
        } else {
          e = Estado::sem_aspas;
        }
        break;
      case Estado::entre_aspas:
        if (c == aspas) e = Estado::depois_aspas;
        break;
      case Estado::sem_aspas:
        if (espaco) {
          e = Estado::antes_nome;
        } else if (c == '>') {
          return terminar(i);
        }
        break;
      case Estado::depois_aspas:
        if (espaco) {
          e = Estado::antes_nome;
        } else if (c == '/') {
          e = Estado::barra;
        } else if (c == '>') {
          return terminar(i);
        } else {
          e = Estado::antes_nome;
          --i;  // read again as the start of a name
        }
        break;
      case Estado::barra:
        if (c == '>') {
          r.auto_fechada = true;
          return terminar(i);
        }
        e = Estado::antes_nome;
        --i;
        break;
    }
  }
  return r;
}

// The SVG elements that only draw: no text of their own, and none of them makes the parser leave
// the drawing (as <b>, <p> or <br> inside an svg would).
bool eh_forma_svg(std::string_view nome) {
  static constexpr std::string_view FORMAS[] = {
      "g",       "path",     "defs",     "use",     "circle",         "rect",
      "ellipse", "line",     "polyline", "polygon", "lineargradient", "radialgradient",
      "stop",    "clippath", "mask",     "symbol"};
  return std::find(std::begin(FORMAS), std::end(FORMAS), nome) != std::end(FORMAS);
}

std::string nome_da_tag(std::string_view t, std::size_t& i) {
  std::string nome;
  while (i < t.size() && !eh_espaco_ascii(t[i]) && t[i] != '/' && t[i] != '>') {
    nome.push_back(minuscula_ascii(t[i]));
    ++i;
  }
  return nome;
}

// The contents of a drawing, from just past its <svg ...> start tag, when they are only shapes,
// properly nested, and white space up to its </svg>: where that end tag starts, and the white
// space in the order it came. None for anything else (text, comments, any other tag, the end of
// the page), and the drawing is then read as it is.
struct Desenho {
  std::size_t fim_conteudo = 0;
  std::string brancos;
};

std::optional<Desenho> desenho_so_de_formas(std::string_view t, std::size_t i) {
  Desenho d;
  std::vector<std::string> abertas;
  while (i < t.size()) {
    if (t[i] != '<') {
      if (!eh_espaco_ascii(t[i])) return std::nullopt;
      d.brancos.push_back(t[i++]);
      continue;
    }
    const std::size_t inicio = i;
    const bool fim = i + 1 < t.size() && t[i + 1] == '/';
    i += fim ? 2 : 1;
    if (i >= t.size() || !std::isalpha(static_cast<unsigned char>(t[i]))) return std::nullopt;
    const std::string nome = nome_da_tag(t, i);
    const Atributos a = ler_atributos(t, i, SIZE_MAX);
    if (a.fim == std::string_view::npos) return std::nullopt;
    if (fim) {
      if (nome == "svg" && abertas.empty()) {
        d.fim_conteudo = inicio;
        return d;
      }
      if (abertas.empty() || abertas.back() != nome) return std::nullopt;
      abertas.pop_back();
    } else {
      if (!eh_forma_svg(nome)) return std::nullopt;
      if (!a.auto_fechada) abertas.push_back(nome);
    }
    i = a.fim;
  }
  return std::nullopt;
}

// Open elements under which an <svg> and white space are not placed alike (tables move one and
// not the other; a <select> or <noscript> in the head drops one of them).
bool muda_o_lugar_do_desenho(std::string_view nome) {
  static constexpr std::string_view MODOS[] = {"table",    "tbody",   "thead",    "tfoot",
                                               "tr",       "select",  "colgroup", "template",
                                               "noscript", "frameset"};
  return std::find(std::begin(MODOS), std::end(MODOS), nome) != std::end(MODOS);
}

}  // namespace

// The text the parser gets: cut before the start tag past PROFUNDIDADE_MAXIMA, attributes past
// ATRIBUTOS_MAXIMOS left out. A rough tree builder follows the nesting the parser will build
// closely enough: an end tag closes the nearest open element of its name unless a scope boundary
// or more than a few dozen levels lie between (then the parser would ignore it, or the page is
// absurd anyway); void elements and self-closed svg/math elements do not nest; comments and
// raw-text contents are skipped. Where it may differ from the parser it errs on the side of
// counting too deep and of reading markup where the parser may see text.
std::string preparar_html(std::string_view t, bool sem_desenhos) {
  // How far up an end tag looks for its element; the parser's own search stops at scope
  // boundaries, and a real page never has an end tag this far from its element.
  constexpr std::size_t BUSCA_MAXIMA = 64;
  std::string saida;
  std::size_t copiado = 0;  // t[copiado..] not yet in `saida`
  auto concluir = [&](std::size_t ate) {
    if (ate > copiado) saida.append(t.substr(copiado, ate - copiado));
    return std::move(saida);
  };
  std::vector<std::string> pilha;
  // Open svg and math elements: only inside them does "/>" close an element, and the contents of
  // <script>, <style>... are markup there.
  std::size_t estrangeiros = 0;
  std::size_t atributos_html = 0;
  std::size_t atributos_body = 0;
  auto eh_estrangeiro = [](std::string_view nome) { return nome == "svg" || nome == "math"; };
  auto desempilhar = [&] {
    if (eh_estrangeiro(pilha.back())) --estrangeiros;
    pilha.pop_back();
  };
  auto fechar = [&](const std::string& nome) {
    const std::size_t n = pilha.size();
    for (std::size_t k = 0; k < std::min(n, BUSCA_MAXIMA); ++k) {
      const std::string& aberto = pilha[n - 1 - k];
      if (aberto == nome) {
        while (pilha.size() > n - 1 - k) desempilhar();
        return;
      }
      if (eh_limite_de_escopo(aberto)) return;
    }
  };
  auto ler_nome = [&](std::size_t& i) { return nome_da_tag(t, i); };
  // Reads a tag's attributes from `i` and leaves out those past `cabem`; then `i` is past the
  // tag, npos when the text ends inside it.
  auto atributos = [&](std::size_t& i, std::size_t cabem) {
    const Atributos a = ler_atributos(t, i, cabem);
    if (a.corte != std::string_view::npos) {
      saida.append(t.substr(copiado, a.corte - copiado));
      // The parser drops a tag the text ends in: the rest of the text is of no use.
      copiado = a.fim == std::string_view::npos ? t.size() : a.fim;
      if (a.fim != std::string_view::npos) saida.append(a.auto_fechada ? "/>" : ">");
    }
    i = a.fim;
    return a;
  };
  std::size_t i = 0;
  while ((i = t.find('<', i)) != std::string_view::npos) {
    const std::size_t ini = i;
    if (i + 1 >= t.size()) break;
    const char c = t[i + 1];
    if (t.substr(i, 4) == "<!--") {
      // "<!-->" and "<!--->" are whole comments; "--!>" ends one too.
      if (t.substr(i + 4, 1) == ">") {
        i += 5;
        continue;
      }
      if (t.substr(i + 4, 2) == "->") {
        i += 6;
        continue;
      }
      const std::size_t fim = std::min(t.find("-->", i + 4), t.find("--!>", i + 4));
      if (fim == std::string_view::npos) break;
      i = fim + (t[fim + 2] == '!' ? 4 : 3);
    } else if (c == '!' || c == '?') {
      const std::size_t fim = t.find('>', i);
      if (fim == std::string_view::npos) break;
      i = fim + 1;
    } else if (c == '/' && i + 2 < t.size() && std::isalpha(static_cast<unsigned char>(t[i + 2]))) {
      i += 2;
      const std::string nome = ler_nome(i);
      atributos(i, ATRIBUTOS_MAXIMOS);
      if (i == std::string_view::npos) break;
      fechar(nome);
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      i += 1;
      const std::string nome = ler_nome(i);
      std::size_t* acumulados = nome == "html"   ? &atributos_html
                                : nome == "body" ? &atributos_body
                                                 : nullptr;
      const std::size_t cabem = acumulados
                                    ? ATRIBUTOS_MAXIMOS - std::min(*acumulados, ATRIBUTOS_MAXIMOS)
                                    : ATRIBUTOS_MAXIMOS;
      const Atributos a = atributos(i, cabem);
      if (i == std::string_view::npos) break;
      if (acumulados) *acumulados += a.quantos;
      // "<div/>" opens a div like "<div>"; "/>" closes only void and foreign elements.
      const bool auto_fechada = a.auto_fechada && (estrangeiros > 0 || eh_estrangeiro(nome));
      // The parser keeps one html, head and body element: later tags of these open nothing.
      if (eh_vazio(nome) || auto_fechada || acumulados || nome == "head") continue;
      if (nome == "plaintext") break;
      if (fecha_irmao(nome) && !pilha.empty() && pilha.back() == nome) desempilhar();
      if (pilha.size() >= PROFUNDIDADE_MAXIMA) return concluir(ini);
      // A drawing that only draws (the bubble tails of the preview pages are a quarter of their
      // bytes) keeps its element and its white space, so that the tree around it and the text of
      // any block that holds it stay as they were; its shapes go.
      if (sem_desenhos && nome == "svg" && estrangeiros == 0 && !a.auto_fechada &&
          a.corte == std::string_view::npos && !pilha.empty() &&
          !muda_o_lugar_do_desenho(pilha.back())) {
        if (auto d = desenho_so_de_formas(t, i)) {
          saida.append(t.substr(copiado, i - copiado));
          saida.append(d->brancos);
          copiado = d->fim_conteudo;
          i = d->fim_conteudo;
          continue;  // its end tag closes nothing the builder holds open
        }
      }
      pilha.push_back(nome);
      if (eh_estrangeiro(nome)) ++estrangeiros;
      if (estrangeiros == 0 && eh_texto_cru(nome)) {
        const std::size_t fim = achar_sem_caixa(t, "</" + nome, i);
        if (fim == std::string_view::npos) break;
        i = fim;
      }
    } else {
      i += 1;
    }
  }
  return concluir(t.size());
}

}  // namespace zelvo::interno
