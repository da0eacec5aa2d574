#include "zelvo/fontes/html.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "zelvo/core/utf8.hpp"

namespace zelvo::html {

namespace {

bool eh_espaco_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char minuscula_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (minuscula_ascii(a[i]) != minuscula_ascii(b[i])) return false;
  }
  return true;
}

// ----- selector text

class LeitorSeletor {
 public:
  explicit LeitorSeletor(std::string_view t) : t_(t) {}

  std::expected<std::vector<Seletor::Composto>, std::string> ler() {
    std::vector<Seletor::Composto> compostos;
    pular_espacos();
    while (i_ < t_.size()) {
      auto c = composto();
      if (!c) return std::unexpected(c.error());
      compostos.push_back(std::move(*c));
      const std::size_t antes = i_;
      pular_espacos();
      if (i_ < t_.size() && i_ == antes) {
        return std::unexpected(erro("combinador não suportado"));
      }
    }
    if (compostos.empty()) return std::unexpected(std::string("seletor vazio"));
    return compostos;
  }

 private:
  std::string erro(std::string_view o_que) const {
    return std::string(o_que) + " na posição " + std::to_string(i_);
  }

  void pular_espacos() {
    while (i_ < t_.size() && eh_espaco_ascii(t_[i_])) ++i_;
  }

  static bool eh_ident(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || u >= 0x80;
  }

  std::string ident() {
    const std::size_t ini = i_;
    while (i_ < t_.size() && eh_ident(t_[i_])) ++i_;
    return std::string(t_.substr(ini, i_ - ini));
  }

  std::expected<Seletor::Composto, std::string> composto() {
    Seletor::Composto c;
    if (i_ < t_.size() && t_[i_] == '*') {
      ++i_;
    } else if (i_ < t_.size() && eh_ident(t_[i_])) {
      c.tipo = ident();
      for (char& ch : c.tipo) ch = minuscula_ascii(ch);
    }
    bool algum = !c.tipo.empty() || (i_ > 0 && t_[i_ - 1] == '*');
    while (i_ < t_.size() && !eh_espaco_ascii(t_[i_])) {
      if (t_[i_] == '.') {
        ++i_;
        std::string nome = ident();
        if (nome.empty()) return std::unexpected(erro("classe sem nome"));
        c.condicoes.push_back({Seletor::Condicao::Tipo::classe, std::move(nome), {}});
      } else if (t_[i_] == '[') {
        auto cond = atributo();
        if (!cond) return std::unexpected(cond.error());
        c.condicoes.push_back(std::move(*cond));
      } else {
        return std::unexpected(erro("caractere inesperado"));
      }
      algum = true;
    }
    if (!algum) return std::unexpected(erro("seletor composto vazio"));
    return c;
  }

  std::expected<Seletor::Condicao, std::string> atributo() {
    ++i_;  // '['
    pular_espacos();
    std::string nome = ident();
    if (nome.empty()) return std::unexpected(erro("atributo sem nome"));
    for (char& ch : nome) ch = minuscula_ascii(ch);
    pular_espacos();
    if (i_ < t_.size() && t_[i_] == ']') {
      ++i_;
      return Seletor::Condicao{Seletor::Condicao::Tipo::atributo, std::move(nome), {}};
    }
    if (t_.substr(i_, 2) != "*=") return std::unexpected(erro("operador de atributo"));
    i_ += 2;
    pular_espacos();
    std::string valor;
    if (i_ < t_.size() && (t_[i_] == '"' || t_[i_] == '\'')) {
      const char aspas = t_[i_++];
      const std::size_t fim = t_.find(aspas, i_);
      if (fim == std::string_view::npos) return std::unexpected(erro("aspas sem fim"));
      valor = std::string(t_.substr(i_, fim - i_));
      i_ = fim + 1;
    } else {
      valor = ident();
      if (valor.empty()) return std::unexpected(erro("valor de atributo"));
    }
    pular_espacos();
    if (i_ >= t_.size() || t_[i_] != ']') return std::unexpected(erro("falta ]"));
    ++i_;
    return Seletor::Condicao{Seletor::Condicao::Tipo::atributo_contem, std::move(nome),
                             std::move(valor)};
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

bool tem_classe(std::string_view valor, std::string_view classe) {
  std::size_t i = 0;
  while (i < valor.size()) {
    while (i < valor.size() && eh_espaco_ascii(valor[i])) ++i;
    const std::size_t ini = i;
    while (i < valor.size() && !eh_espaco_ascii(valor[i])) ++i;
    if (i > ini && valor.substr(ini, i - ini) == classe) return true;
  }
  return false;
}

bool tipo_igual(const GumboNode* no, std::string_view tipo) {
  const GumboElement& el = no->v.element;
  if (el.tag != GUMBO_TAG_UNKNOWN) return tipo == gumbo_normalized_tagname(el.tag);
  return iguais_sem_caixa(nome_elemento(no), tipo);
}

// ----- memory of one parse

// All memory of one parse comes from here and goes back in one step when the document dies:
// gumbo's own destroy walks the tree recursively and would overflow the stack on deep pages.
// Small blocks come in power-of-two classes carved from slabs and are reused through one
// free list per class (gumbo frees and regrows many short buffers while it parses); large blocks
// are plain malloc blocks kept in a list. Every block carries its class in the 8 bytes before it.
class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    for (void* p : lajes_) std::free(p);
    Grande* g = grandes_.prox;
    while (g != &grandes_) {
      Grande* prox = g->prox;
      std::free(g);
      g = prox;
    }
  }

  static void* alocar(void* ud, std::size_t n) { return static_cast<Arena*>(ud)->obter(n); }
  static void liberar(void* ud, void* p) {
    if (p != nullptr) static_cast<Arena*>(ud)->devolver(p);
  }

 private:
  static constexpr std::size_t CABECALHO = 16;
  static constexpr std::size_t MENOR = 32;         // class 0
  static constexpr std::size_t MAIOR = 64u << 10;  // largest pooled block
  static constexpr std::size_t LAJE = 2u << 20;
  static constexpr std::uint64_t CLASSE_GRANDE = ~std::uint64_t{0};

  struct Grande {
    Grande* ant;
    Grande* prox;
    std::uint64_t reservado;
    std::uint64_t classe;
  };
  static_assert(sizeof(Grande) == 32);

  static std::uint64_t& classe_de(void* p) {
    return *reinterpret_cast<std::uint64_t*>(static_cast<char*>(p) - 8);
  }

  [[noreturn]] static void sem_memoria() {
    std::fputs("memória esgotada ao ler HTML\n", stderr);
    std::abort();
  }

  void* obter(std::size_t n) {
    if (n > MAIOR - CABECALHO) {
      auto* g = static_cast<Grande*>(std::malloc(sizeof(Grande) + n));
      if (g == nullptr) sem_memoria();
      g->classe = CLASSE_GRANDE;
      g->prox = grandes_.prox;
      g->ant = &grandes_;
      grandes_.prox->ant = g;
      grandes_.prox = g;
      return g + 1;
    }
    std::size_t classe = 0;
    while ((MENOR << classe) < n + CABECALHO) ++classe;
    if (void* livre = livres_[classe]) {
      livres_[classe] = *static_cast<void**>(livre);
      return livre;
    }
    const std::size_t tamanho = MENOR << classe;
    if (resto_ < tamanho) {
      // The rest of the old slab stays unused. Slabs double from 64 KiB, so a small page
      // costs no system call once the heap is warm; full-size slabs are huge-page aligned.
      const std::size_t laje = proxima_laje_;
      if (laje < LAJE) {
        livre_ = static_cast<char*>(std::malloc(laje));
        proxima_laje_ *= 2;
      } else {
        livre_ = static_cast<char*>(std::aligned_alloc(LAJE, LAJE));
#if defined(__linux__)
        // A big parse touches a lot of fresh memory; huge pages cut its page faults by 512.
        if (livre_ != nullptr) madvise(livre_, LAJE, MADV_HUGEPAGE);
#endif
      }
      if (livre_ == nullptr) sem_memoria();
      lajes_.push_back(livre_);
      resto_ = laje;
    }
    char* bloco = livre_ + CABECALHO;
    livre_ += tamanho;
    resto_ -= tamanho;
    classe_de(bloco) = classe;
    return bloco;
  }

  void devolver(void* p) {
    const std::uint64_t classe = classe_de(p);
    if (classe == CLASSE_GRANDE) {
      Grande* g = static_cast<Grande*>(p) - 1;
      g->ant->prox = g->prox;
      g->prox->ant = g->ant;
      std::free(g);
      return;
    }
    *static_cast<void**>(p) = livres_[classe];
    livres_[classe] = p;
  }

  std::vector<void*> lajes_;
  char* livre_ = nullptr;
  std::size_t resto_ = 0;
  std::size_t proxima_laje_ = MAIOR;
  void* livres_[12] = {};  // 32 B << 11 = 64 KiB
  Grande grandes_{&grandes_, &grandes_, 0, CLASSE_GRANDE};
};

// ----- nesting guard

// gumbo's tree construction checks the stack of open elements for every start tag, so a page of
// n nested elements costs n² (100,000 nested divs: about 20 seconds). Real pages nest a few dozen
// levels; a page nested deeper than this is cut before the start tag that goes past it.
constexpr std::size_t PROFUNDIDADE_MAXIMA = 4096;

bool eh_vazio(std::string_view nome) {
  static constexpr std::string_view VAZIOS[] = {
      "area", "base",  "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr",
      "img",  "input", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
  return std::find(std::begin(VAZIOS), std::end(VAZIOS), nome) != std::end(VAZIOS);
}

bool eh_texto_cru(std::string_view nome) {
  static constexpr std::string_view CRUS[] = {"script", "style",   "textarea", "title",   "xmp",
                                              "iframe", "noembed", "noframes", "noscript"};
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

// A rough tokenizer that follows the nesting the parser will build closely enough: an end tag
// closes the nearest open element of its name unless a scope boundary or more than a few dozen
// levels lie between (then the parser would ignore it, or the page is absurd anyway); void
// elements and self-closed svg/math elements do not nest; comments and raw-text contents are
// skipped. Errs on the side of
// counting too deep. Returns how many bytes to keep.
std::size_t corte_de_profundidade(std::string_view t) {
  constexpr std::size_t BUSCA_MAXIMA = 64;
  std::vector<std::string> pilha;
  // Open svg and math elements: only inside them does "/>" close an element.
  std::size_t estrangeiros = 0;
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
  auto ler_nome = [&](std::size_t& i) {
    std::string nome;
    while (i < t.size() && !eh_espaco_ascii(t[i]) && t[i] != '/' && t[i] != '>') {
      nome.push_back(minuscula_ascii(t[i]));
      ++i;
    }
    return nome;
  };
  std::size_t i = 0;
  while ((i = t.find('<', i)) != std::string_view::npos) {
    const std::size_t ini = i;
    if (i + 1 >= t.size()) break;
    const char c = t[i + 1];
    if (t.substr(i, 4) == "<!--") {
      const std::size_t fim = t.find("-->", i + 4);
      if (fim == std::string_view::npos) break;
      i = fim + 3;
    } else if (c == '!' || c == '?') {
      const std::size_t fim = t.find('>', i);
      if (fim == std::string_view::npos) break;
      i = fim + 1;
    } else if (c == '/' && i + 2 < t.size() && std::isalpha(static_cast<unsigned char>(t[i + 2]))) {
      i += 2;
      const std::string nome = ler_nome(i);
      const std::size_t fim = t.find('>', i);
      if (fim == std::string_view::npos) break;
      i = fim + 1;
      fechar(nome);
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      i += 1;
      const std::string nome = ler_nome(i);
      // Attributes up to the closing '>', quoted values may hold a '>'.
      char aspas = 0;
      bool depois_de_igual = false;
      while (i < t.size()) {
        const char d = t[i];
        if (aspas != 0) {
          if (d == aspas) aspas = 0;
        } else if (d == '>') {
          break;
        } else if ((d == '"' || d == '\'') && depois_de_igual) {
          aspas = d;
        }
        if (aspas == 0 && d == '=') {
          depois_de_igual = true;
        } else if (!eh_espaco_ascii(d)) {
          depois_de_igual = false;
        }
        ++i;
      }
      if (i >= t.size()) break;
      // "<div/>" opens a div like "<div>"; "/>" closes only void and foreign elements.
      const bool auto_fechada = t[i - 1] == '/' && (estrangeiros > 0 || eh_estrangeiro(nome));
      ++i;
      if (eh_vazio(nome) || auto_fechada) continue;
      if (nome == "plaintext") break;
      if (fecha_irmao(nome) && !pilha.empty() && pilha.back() == nome) desempilhar();
      if (pilha.size() >= PROFUNDIDADE_MAXIMA) return ini;
      pilha.push_back(nome);
      if (eh_estrangeiro(nome)) ++estrangeiros;
      if (eh_texto_cru(nome)) {
        const std::size_t fim = achar_sem_caixa(t, "</" + nome, i);
        if (fim == std::string_view::npos) break;
        i = fim;
      }
    } else {
      i += 1;
    }
  }
  return t.size();
}

}  // namespace

// ----- Seletor

std::expected<Seletor, std::string> Seletor::compilar(std::string_view texto) {
  auto compostos = LeitorSeletor(texto).ler();
  if (!compostos) return std::unexpected(compostos.error());
  if (compostos->size() > 64) return std::unexpected(std::string("seletor longo demais"));
  static std::atomic<std::uint64_t> proximo_id{1};
  Seletor s;
  s.compostos_ = std::move(*compostos);
  s.id_ = proximo_id.fetch_add(1, std::memory_order_relaxed);
  return s;
}

Seletor seletor_fixo(std::string_view texto) {
  auto s = Seletor::compilar(texto);
  if (!s) {
    std::fputs("seletor fixo válido\n", stderr);
    std::abort();
  }
  return std::move(*s);
}

bool Seletor::Composto::casa(const GumboNode* no) const {
  if (no == nullptr || no->type != GUMBO_NODE_ELEMENT) return false;
  if (!tipo.empty() && !tipo_igual(no, tipo)) return false;
  for (const Condicao& c : condicoes) {
    const auto valor = atributo(no, c.tipo == Condicao::Tipo::classe ? "class" : c.nome);
    if (!valor) return false;
    switch (c.tipo) {
      case Condicao::Tipo::classe:
        if (!tem_classe(*valor, c.nome)) return false;
        break;
      case Condicao::Tipo::atributo:
        break;
      case Condicao::Tipo::atributo_contem:
        // An empty substring matches nothing, as in CSS.
        if (c.valor.empty() || valor->find(c.valor) == std::string_view::npos) return false;
        break;
    }
  }
  return true;
}

bool Seletor::casa(const GumboNode* no) const {
  if (compostos_.empty() || !compostos_.back().casa(no)) return false;
  std::size_t k = compostos_.size() - 1;
  for (const GumboNode* a = no->parent; a != nullptr && k > 0; a = a->parent) {
    if (compostos_[k - 1].casa(a)) --k;
  }
  return k == 0;
}

// ----- Documento

struct Documento::Impl {
  Arena arena;
  GumboOutput* saida = nullptr;
  std::vector<std::uint32_t> pai;  // index of the parent element; UINT32_MAX for top elements
  mutable std::vector<std::pair<std::uint64_t, std::vector<Elemento>>> cache;
};

Documento::Documento(std::string_view texto) : impl_(std::make_unique<Impl>()) {
  std::string reparado;
  if (!utf8_valido(texto)) {
    reparado = reparar_utf8(texto);
    texto = reparado;
  }
  texto = texto.substr(0, corte_de_profundidade(texto));

  GumboOptions op = kGumboDefaultOptions;
  op.max_errors = 0;  // the default keeps a copy of the open-element stack per error
  op.allocator = &Arena::alocar;
  op.deallocator = &Arena::liberar;
  op.userdata = &impl_->arena;
  impl_->saida = gumbo_parse_with_options(&op, texto.data(), texto.size());

  // Pre-order numbering of the elements; `fim` is set when the walk leaves an element.
  struct Quadro {
    const GumboVector* filhos;
    unsigned i;
    std::uint32_t indice;
  };
  std::vector<Quadro> pilha;
  pilha.push_back({&impl_->saida->document->v.document.children, 0, UINT32_MAX});
  while (!pilha.empty()) {
    Quadro& q = pilha.back();
    if (q.i >= q.filhos->length) {
      if (q.indice != UINT32_MAX) {
        elementos_[q.indice].fim = static_cast<std::uint32_t>(elementos_.size());
      }
      pilha.pop_back();
      continue;
    }
    const auto* n = static_cast<const GumboNode*>(q.filhos->data[q.i++]);
    if (n->type != GUMBO_NODE_ELEMENT) continue;
    const auto indice = static_cast<std::uint32_t>(elementos_.size());
    impl_->pai.push_back(q.indice);
    elementos_.push_back({n, indice, indice + 1});
    pilha.push_back({&n->v.element.children, 0, indice});
  }
}

// The arena frees the tree; gumbo_destroy_output is deliberately never called.
Documento::~Documento() = default;

const GumboNode* Documento::raiz() const { return impl_->saida->document; }

std::span<const Elemento> Documento::selecionar(const Seletor& s) const {
  for (const auto& [chave, lista] : impl_->cache) {
    if (chave == s.id()) return lista;
  }
  // One pass in pre-order: alcance[i] is how many of the ancestor compounds (left to right)
  // the path from the top down to element i satisfies, taken greedily. An element matches when
  // it matches the last compound and its parent's path satisfies all the others.
  const auto& cs = s.compostos();
  const std::size_t k = cs.size() - 1;
  std::vector<Elemento> achados;
  std::vector<std::uint8_t> alcance;
  const bool precisa_alcance = k > 0;
  if (precisa_alcance) alcance.resize(elementos_.size());
  for (std::size_t i = 0; i < elementos_.size(); ++i) {
    const std::uint32_t p = impl_->pai[i];
    const std::size_t acima = p == UINT32_MAX || !precisa_alcance ? 0 : alcance[p];
    if (acima >= k && cs[k].casa(elementos_[i].no)) achados.push_back(elementos_[i]);
    if (precisa_alcance) {
      std::size_t aqui = acima;
      if (aqui < k && cs[aqui].casa(elementos_[i].no)) ++aqui;
      alcance[i] = static_cast<std::uint8_t>(aqui);
    }
  }
  impl_->cache.emplace_back(s.id(), std::move(achados));
  return impl_->cache.back().second;
}

std::span<const Elemento> Documento::selecionar_em(const Elemento& el, const Seletor& s) const {
  const std::span<const Elemento> todos = selecionar(s);
  auto ini = std::upper_bound(todos.begin(), todos.end(), el.ordem,
                              [](std::uint32_t o, const Elemento& e) { return o < e.ordem; });
  auto fim = std::lower_bound(ini, todos.end(), el.fim,
                              [](const Elemento& e, std::uint32_t o) { return e.ordem < o; });
  return todos.subspan(static_cast<std::size_t>(ini - todos.begin()),
                       static_cast<std::size_t>(fim - ini));
}

std::optional<Elemento> Documento::primeiro_em(const Elemento& el, const Seletor& s) const {
  const auto r = selecionar_em(el, s);
  if (r.empty()) return std::nullopt;
  return r.front();
}

// ----- helpers

std::optional<std::string_view> atributo(const GumboNode* el, std::string_view nome) {
  if (el == nullptr || el->type != GUMBO_NODE_ELEMENT) return std::nullopt;
  const GumboVector& attrs = el->v.element.attributes;
  for (unsigned i = 0; i < attrs.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
    if (nome == a->name) return std::string_view(a->value);
  }
  return std::nullopt;
}

std::string_view nome_elemento(const GumboNode* el) {
  if (el == nullptr || el->type != GUMBO_NODE_ELEMENT) return {};
  if (el->v.element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(el->v.element.tag);
  GumboStringPiece p = el->v.element.original_tag;
  gumbo_tag_from_original_text(&p);
  return std::string_view(p.data, p.length);
}

}  // namespace zelvo::html
