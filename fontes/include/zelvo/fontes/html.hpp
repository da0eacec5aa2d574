#pragma once
// HTML pages as the readers see them: a parse by the standard parsing rules and a small
// CSS-selector matcher for exactly the forms our fixed selectors use: type, class (a whole token
// of the class value), attribute presence, attribute substring `*=`, compounds of these and the
// descendant combinator. Matches are computed once per selector and document in one pass, so
// "first match inside this element" costs a binary search, also on very deep pages.
//
// The parser's own types stay inside html.cpp: a node is the opaque `No`.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::html {

// A node of a parsed document (element, text, ...); only ever handled by pointer, valid as long
// as its document.
struct No;

class Seletor {
 public:
  // Parses a selector text; the error is a short Portuguese description.
  [[nodiscard]] static std::expected<Seletor, std::string> compilar(std::string_view texto);

  // True when `no` (an element) matches, its ancestors anywhere in its document.
  bool casa(const No* no) const;

  struct Condicao {
    enum class Tipo { classe, atributo, atributo_contem };
    Tipo tipo;
    std::string nome;
    std::string valor;
  };
  struct Composto {
    std::string tipo;  // element name in lower case; empty = any
    std::vector<Condicao> condicoes;
    bool casa(const No* no) const;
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
  const No* no = nullptr;
  std::uint32_t ordem = 0;
  std::uint32_t fim = 0;
};

// What one parse may cost. A page is at most 8 MiB (the fetch's body limit), yet the parser's
// tree can cost a hundred times its text (8 MB of "<p>x</p>" took 886 MB), and formatting
// elements left open are copied into every later paragraph. A preview page grown to 8 MiB of
// real posts costs about 135 MiB and 127,000 elements (a real one of 20 posts, 100 KiB, a
// fraction of that); a page past either budget is refused, never left to run the machine out of
// memory.
inline constexpr std::size_t MEMORIA_MAXIMA_DOCUMENTO = 160u << 20;
inline constexpr std::size_t ELEMENTOS_MAXIMOS_DOCUMENTO = 1'000'000;
// The parser's CPU time, a backstop behind the cuts of html.cpp for any markup that still costs
// it more than linear time; a real page of 8 MiB parses in a fraction of a second.
inline constexpr std::chrono::seconds TEMPO_MAXIMO_DOCUMENTO{5};

struct LimitesDocumento {
  std::size_t memoria = MEMORIA_MAXIMA_DOCUMENTO;  // bytes: the text, the tree and its index
  std::size_t elementos = ELEMENTOS_MAXIMOS_DOCUMENTO;
  std::chrono::nanoseconds tempo = TEMPO_MAXIMO_DOCUMENTO;  // CPU time of the parsing thread
  // Leave out the shapes of <svg> drawings that hold nothing else (the <svg> element and its
  // white space stay): only for a reader none of whose selectors picks an SVG element.
  bool sem_desenhos = false;
};

// A page refused for its cost; `mensagem` is a short Portuguese text saying which budget.
struct ErroDocumento {
  std::string mensagem;
  bool operator==(const ErroDocumento&) const = default;
};

// A parsed page. It keeps its own copy of the text: the tree points into it.
//
// One thread at a time: `selecionar` is const but fills a cache of matches per selector.
class Documento {
 public:
  // Any text parses within the limits. Ill-formed UTF-8 is repaired first; absurdly deep nesting
  // and absurd numbers of attributes are cut (the parser's cost grows with the square of both),
  // see html.cpp.
  [[nodiscard]] static std::expected<Documento, ErroDocumento> ler(
      std::string_view texto, const LimitesDocumento& limites = {});

  Documento(Documento&&) noexcept;
  Documento& operator=(Documento&&) noexcept;
  ~Documento();
  Documento(const Documento&) = delete;
  Documento& operator=(const Documento&) = delete;

  const No* raiz() const;

  // Every element of the document matching `s`, in document order; the span lasts as long as
  // the document.
  std::span<const Elemento> selecionar(const Seletor& s) const;
  // The descendants of `el` (not `el` itself) matching `s`, in document order.
  std::span<const Elemento> selecionar_em(const Elemento& el, const Seletor& s) const;
  std::optional<Elemento> primeiro_em(const Elemento& el, const Seletor& s) const;

  std::size_t quantidade_de_elementos() const;

  struct Impl;

 private:
  explicit Documento(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The attribute's decoded value; nothing when the element lacks it.
std::optional<std::string_view> atributo(const No* el, std::string_view nome);

// Lower-case element name ("div", "br", or the written name of an unknown element); empty for a
// node that is not an element.
std::string_view nome_elemento(const No* el);

namespace interno {
using FuncaoTexto = void (*)(void* contexto, std::string_view texto);
using FuncaoElemento = void (*)(void* contexto, const No* elemento);
void percorrer(const No* el, void* contexto, FuncaoTexto texto, FuncaoElemento elemento);
}  // namespace interno

// Walks the subtree of `el` in document order (without recursion) and calls `texto(sv)` for
// every text node (whitespace-only and CDATA included) and `elemento(no)` for every element
// below `el`. Comments add nothing; template contents are not walked.
template <class FTexto, class FElemento>
void percorrer(const No* el, FTexto&& texto, FElemento&& elemento) {
  struct Par {
    FTexto& texto;
    FElemento& elemento;
  } par{texto, elemento};
  interno::percorrer(
      el, &par, [](void* p, std::string_view t) { static_cast<Par*>(p)->texto(t); },
      [](void* p, const No* n) { static_cast<Par*>(p)->elemento(n); });
}

// The texts of all text nodes of the subtree, each passed to `f` in document order.
template <class F>
void textos(const No* el, F&& f) {
  percorrer(el, f, [](const No*) {});
}

}  // namespace zelvo::html
