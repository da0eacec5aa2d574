#pragma once
// HTML pages as the readers see them: a gumbo parse (standard parsing rules, `max_errors` 0) and
// a small CSS-selector matcher for exactly the forms our fixed selectors use: type, class (a
// whole token of the class value), attribute presence, attribute substring `*=`, compounds of
// these and the descendant combinator. Matches are computed once per selector and document in
// one pass, so "first match inside this element" costs a binary search, also on very deep pages.

#include <gumbo.h>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::html {

class Seletor {
 public:
  // Parses a selector text; the error is a short Portuguese description.
  static std::expected<Seletor, std::string> compilar(std::string_view texto);

  // True when `no` (an element) matches, its ancestors anywhere in its document.
  bool casa(const GumboNode* no) const;

  struct Condicao {
    enum class Tipo { classe, atributo, atributo_contem };
    Tipo tipo;
    std::string nome;
    std::string valor;
  };
  struct Composto {
    std::string tipo;  // element name in lower case; empty = any
    std::vector<Condicao> condicoes;
    bool casa(const GumboNode* no) const;
  };

  // Left to right: ancestors first, the matched element's compound last.
  const std::vector<Composto>& compostos() const { return compostos_; }
  // Unique per compiled selector (copies share it); documents cache matches by it.
  std::uint64_t id() const { return id_; }

 private:
  std::vector<Composto> compostos_;
  std::uint64_t id_ = 0;
};

// A fixed selector of the program: one that does not parse is a programming error, and the
// program stops with "seletor fixo válido".
Seletor seletor_fixo(std::string_view texto);

// An element together with its place in document order: `ordem` is its index in a pre-order walk
// of the elements, `fim` one past the index of its last descendant element.
struct Elemento {
  const GumboNode* no = nullptr;
  std::uint32_t ordem = 0;
  std::uint32_t fim = 0;
};

class Documento {
 public:
  // Any text parses. Ill-formed UTF-8 is repaired first; absurdly deep nesting is cut (the
  // parser's cost grows with the square of the depth), see html.cpp.
  explicit Documento(std::string_view texto);
  ~Documento();
  Documento(const Documento&) = delete;
  Documento& operator=(const Documento&) = delete;

  const GumboNode* raiz() const;

  // Every element of the document matching `s`, in document order; the span lasts as long as
  // the document.
  std::span<const Elemento> selecionar(const Seletor& s) const;
  // The descendants of `el` (not `el` itself) matching `s`, in document order.
  std::span<const Elemento> selecionar_em(const Elemento& el, const Seletor& s) const;
  std::optional<Elemento> primeiro_em(const Elemento& el, const Seletor& s) const;

  std::size_t quantidade_de_elementos() const { return elementos_.size(); }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<Elemento> elementos_;  // all elements in pre-order
};

// The attribute's decoded value; nothing when the element lacks it.
std::optional<std::string_view> atributo(const GumboNode* el, std::string_view nome);

// Lower-case element name ("div", "br", or the written name of an unknown element).
std::string_view nome_elemento(const GumboNode* el);

// Walks the subtree of `el` in document order (without recursion) and calls `texto(sv)` for
// every text node (whitespace-only and CDATA included) and `elemento(no)` for every element
// below `el`. Comments add nothing; template contents are not walked.
template <class FTexto, class FElemento>
void percorrer(const GumboNode* el, FTexto&& texto, FElemento&& elemento);

// The texts of all text nodes of the subtree, each passed to `f` in document order.
template <class F>
void textos(const GumboNode* el, F&& f) {
  percorrer(el, f, [](const GumboNode*) {});
}

// ----- implementation of the walk

namespace interno {
inline const GumboVector* filhos(const GumboNode* n) {
  if (n->type == GUMBO_NODE_ELEMENT) return &n->v.element.children;
  if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
  return nullptr;  // template contents (GUMBO_NODE_TEMPLATE) and leaves
}
}  // namespace interno

template <class FTexto, class FElemento>
void percorrer(const GumboNode* el, FTexto&& texto, FElemento&& elemento) {
  struct Quadro {
    const GumboVector* filhos;
    unsigned i;
  };
  std::vector<Quadro> pilha;
  if (const GumboVector* f = interno::filhos(el)) pilha.push_back({f, 0});
  while (!pilha.empty()) {
    Quadro& q = pilha.back();
    if (q.i >= q.filhos->length) {
      pilha.pop_back();
      continue;
    }
    const auto* n = static_cast<const GumboNode*>(q.filhos->data[q.i++]);
    switch (n->type) {
      case GUMBO_NODE_TEXT:
      case GUMBO_NODE_WHITESPACE:
      case GUMBO_NODE_CDATA:
        texto(std::string_view(n->v.text.text));
        break;
      case GUMBO_NODE_ELEMENT:
        elemento(n);
        pilha.push_back({&n->v.element.children, 0});
        break;
      default:  // comments; templates keep their contents out of the tree
        break;
    }
  }
}

}  // namespace zelvo::html
