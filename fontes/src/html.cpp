// The HTML layer: the selector reader and matcher, the arena that holds a parse to its budget,
// the document (parse, element index, matches). The text is prepared for the parser (nesting and
// attribute cuts) in preparo_html.cpp.

#include "zelvo/fontes/html.hpp"

#include <fmt/format.h>
#include <gumbo.h>
#include <sys/mman.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdlib>

#include "preparo_html.hpp"
#include "texto_fontes.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/utf8.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo::html {

namespace {

// A `No` is never defined: it is the parser's node under another name, converted only here.
const GumboNode* gumbo(const No* no) { return reinterpret_cast<const GumboNode*>(no); }
const No* no_de(const GumboNode* no) { return reinterpret_cast<const No*>(no); }

using zelvo::interno::eh_espaco_ascii;
using zelvo::interno::iguais_sem_caixa;
using zelvo::interno::minuscula_ascii;

// ----- selector text

class LeitorSeletor {
 public:
  explicit LeitorSeletor(std::string_view t) : t_(t) {}

  std::expected<std::vector<Seletor::Composto>, std::string> ler() {
    std::vector<Seletor::Composto> compostos;
    pular_espacos();
    while (i_ < t_.size()) {
      ZELVO_TENTAR(auto c, composto());
      compostos.push_back(std::move(c));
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
        ZELVO_TENTAR(auto cond, atributo());
        c.condicoes.push_back(std::move(cond));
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
  return iguais_sem_caixa(nome_elemento(no_de(no)), tipo);
}

// ----- memory of one parse

// All memory of one parse comes from here and goes back in one step when the document dies:
// gumbo's own destroy walks the tree recursively and would overflow the stack on deep pages.
// Small blocks come in power-of-two classes carved from slabs and are reused through one
// free list per class (gumbo frees and regrows many short buffers while it parses); large blocks
// are mapped on their own and kept in a list. Every block carries its class in the 8 bytes before
// it. Full-size slabs and large blocks are mapped from the system, not taken from malloc, so that
// a big document's memory goes back to the system when it dies: malloc keeps freed memory in the
// heap of the thread that freed it, and the Telegram phase parses on hundreds of threads.
//
// The arena also holds the parse to its budget. gumbo cannot be told that memory ran out, so an
// allocation past the budget (or one the system refuses, or one after the parse's CPU time ran
// out) jumps back to the start of the parse with `longjmp`: between the two there are only
// gumbo's C frames and the two trivial ones of this class, and everything gumbo got so far
// belongs to the arena, which is dropped whole.
class Arena {
 public:
  enum class Estouro { nenhum, memoria, tempo };

  Arena(std::size_t orcamento, std::chrono::nanoseconds tempo)
      : orcamento_(orcamento), prazo_cpu_(tempo_de_cpu() + tempo) {}
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena() {
    while (lajes_ != nullptr) {
      const Laje laje = *static_cast<Laje*>(lajes_);
      if (laje.tamanho < LAJE) {
        std::free(lajes_);
      } else {
        desmapear(lajes_, laje.tamanho);
      }
      lajes_ = laje.anterior;
    }
    Grande* g = grandes_.prox;
    while (g != &grandes_) {
      Grande* prox = g->prox;
      desmapear(g, g->tamanho);
      g = prox;
    }
  }

  static void* alocar(void* ud, std::size_t n) { return static_cast<Arena*>(ud)->obter(n); }
  static void liberar(void* ud, void* p) {
    if (p != nullptr) static_cast<Arena*>(ud)->devolver(p);
  }

  // Charges memory held outside the arena (the text, the index) to the same budget.
  bool cobrar(std::size_t n) {
    if (n > orcamento_ - usado_) {
      estouro_ = Estouro::memoria;
      return false;
    }
    usado_ += n;
    return true;
  }

  // Runs gumbo on `texto`; nothing when the budget ran out, `estouro()` says which.
  GumboOutput* analisar(GumboOptions& op, std::string_view texto) {
    op.allocator = &Arena::alocar;
    op.deallocator = &Arena::liberar;
    op.userdata = this;
    // Nothing in this frame changes between setjmp and a jump back.
    if (setjmp(salto_) != 0) return nullptr;
    armado_ = true;
    GumboOutput* saida = gumbo_parse_with_options(&op, texto.data(), texto.size());
    armado_ = false;
    return saida;
  }

  Estouro estouro() const { return estouro_; }

 private:
  static constexpr std::size_t CABECALHO = 16;
  static constexpr std::size_t MENOR = 32;         // class 0
  static constexpr std::size_t MAIOR = 64u << 10;  // largest pooled block
  static constexpr std::size_t LAJE = 2u << 20;
  static constexpr std::uint64_t CLASSE_GRANDE = ~std::uint64_t{0};
  // Reading the thread's CPU clock is a system call: look at it every this many allocations.
  static constexpr unsigned PASSO_DO_RELOGIO = 1024;

  struct Laje {  // at the start of every slab
    void* anterior;
    std::size_t tamanho;
  };
  static_assert(sizeof(Laje) <= CABECALHO);

  static std::size_t em_paginas(std::size_t n) { return (n + 4095) & ~std::size_t{4095}; }

  // Fresh zeroed memory of `n` bytes (a multiple of the page), aligned to `alinhamento`; null
  // when the system refuses.
  static void* mapear(std::size_t n, std::size_t alinhamento) {
    const std::size_t pedido = n + (alinhamento > 4096 ? alinhamento : 0);
    void* p = mmap(nullptr, pedido, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (pedido == n) return p;
    const auto inicio = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t alinhado = (inicio + alinhamento - 1) & ~(alinhamento - 1);
    if (alinhado > inicio) munmap(p, alinhado - inicio);
    const std::uintptr_t fim = alinhado + n;
    if (inicio + pedido > fim) munmap(reinterpret_cast<void*>(fim), inicio + pedido - fim);
    return reinterpret_cast<void*>(alinhado);
  }
  static void desmapear(void* p, std::size_t n) { munmap(p, n); }

  struct Grande {
    Grande* ant;
    Grande* prox;
    std::uint64_t tamanho;
    std::uint64_t classe;
  };
  static_assert(sizeof(Grande) == 32);

  static std::chrono::nanoseconds tempo_de_cpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  }

  static std::uint64_t& classe_de(void* p) {
    return *reinterpret_cast<std::uint64_t*>(static_cast<char*>(p) - 8);
  }

  [[noreturn]] void estourar(Estouro motivo) {
    estouro_ = motivo;
    // Only ever reached from gumbo's calls into the arena while it parses.
    ZELVO_VERIFICAR(armado_, "estouro fora da leitura do HTML");
    armado_ = false;
    std::longjmp(salto_, 1);
  }

  void reservar(std::size_t n) {
    if (n > orcamento_ - usado_) estourar(Estouro::memoria);
    usado_ += n;
  }

  void* obter(std::size_t n) {
    if (++chamadas_ % PASSO_DO_RELOGIO == 0 && tempo_de_cpu() > prazo_cpu_) {
      estourar(Estouro::tempo);
    }
    if (n > MAIOR - CABECALHO) {
      const std::size_t tamanho = em_paginas(sizeof(Grande) + n);
      reservar(tamanho);
      auto* g = static_cast<Grande*>(mapear(tamanho, 4096));
      if (g == nullptr) estourar(Estouro::memoria);
      g->tamanho = tamanho;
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
      // Each slab begins with a link to the one before: nothing here may throw.
      const std::size_t laje = proxima_laje_;
      reservar(laje);
      char* nova = nullptr;
      if (laje < LAJE) {
        // The first slabs, all a real page of 20 posts needs, come from malloc's warm heap: a
        // small page then costs no system call.
        nova = static_cast<char*>(std::malloc(laje));
        proxima_laje_ *= 2;
      } else {
        nova = static_cast<char*>(mapear(LAJE, LAJE));
        // A big parse touches a lot of fresh memory; huge pages cut its page faults by 512.
        if (nova != nullptr) madvise(nova, LAJE, MADV_HUGEPAGE);
      }
      if (nova == nullptr) estourar(Estouro::memoria);
      *reinterpret_cast<Laje*>(nova) = Laje{lajes_, laje};
      lajes_ = nova;
      livre_ = nova + CABECALHO;
      resto_ = laje - CABECALHO;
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
      usado_ -= g->tamanho;
      desmapear(g, g->tamanho);
      return;
    }
    *static_cast<void**>(p) = livres_[classe];
    livres_[classe] = p;
  }

  void* lajes_ = nullptr;  // the newest slab
  char* livre_ = nullptr;
  std::size_t resto_ = 0;
  std::size_t proxima_laje_ = MAIOR;
  void* livres_[12] = {};  // 32 B << 11 = 64 KiB
  Grande grandes_{&grandes_, &grandes_, 0, CLASSE_GRANDE};
  std::size_t orcamento_;
  std::size_t usado_ = 0;
  std::chrono::nanoseconds prazo_cpu_;
  unsigned chamadas_ = 0;
  Estouro estouro_ = Estouro::nenhum;
  bool armado_ = false;
  std::jmp_buf salto_;
};

}  // namespace

// ----- Seletor

std::expected<Seletor, std::string> Seletor::compilar(std::string_view texto) {
  ZELVO_TENTAR(auto compostos, LeitorSeletor(texto).ler());
  // The match pass keeps how many compounds each element's path satisfies in one byte.
  if (compostos.size() > 64) return std::unexpected(std::string("seletor longo demais"));
  static std::atomic<std::uint64_t> proximo_id{1};
  Seletor s;
  s.compostos_ = std::move(compostos);
  s.id_ = proximo_id.fetch_add(1, std::memory_order_relaxed);
  return s;
}

Seletor seletor_fixo(std::string_view texto) {
  auto s = Seletor::compilar(texto);
  ZELVO_VERIFICAR(s.has_value(), "seletor fixo válido");
  return std::move(*s);
}

bool Seletor::Composto::casa(const No* no_publico) const {
  const GumboNode* no = gumbo(no_publico);
  if (no == nullptr || no->type != GUMBO_NODE_ELEMENT) return false;
  if (!tipo.empty() && !tipo_igual(no, tipo)) return false;
  for (const Condicao& c : condicoes) {
    const auto valor = atributo(no_publico, c.tipo == Condicao::Tipo::classe ? "class" : c.nome);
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

bool Seletor::casa(const No* no) const {
  if (compostos_.empty() || !compostos_.back().casa(no)) return false;
  std::size_t k = compostos_.size() - 1;
  for (const GumboNode* a = gumbo(no)->parent; a != nullptr && k > 0; a = a->parent) {
    if (compostos_[k - 1].casa(no_de(a))) --k;
  }
  return k == 0;
}

// ----- Documento

struct Documento::Impl {
  // The arena is built before and dropped after the tree it holds; the text outlives both.
  std::string texto;
  Arena arena;
  GumboOutput* saida = nullptr;
  std::vector<Elemento> elementos;  // all elements in pre-order
  std::vector<std::uint32_t> pai;   // index of the parent element; UINT32_MAX for top elements
  // Filled by the const `selecionar`: the document belongs to one thread at a time.
  mutable std::vector<std::pair<std::uint64_t, std::vector<Elemento>>> cache;

  Impl(std::string t, const LimitesDocumento& limites)
      : texto(std::move(t)), arena(limites.memoria, limites.tempo) {}
};

namespace {

ErroDocumento erro_de_memoria(const LimitesDocumento& limites) {
  return {fmt::format("página pesada demais para ler: passou de {} MiB de memória",
                      limites.memoria >> 20)};
}

}  // namespace

Documento::Documento(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Documento::Documento(Documento&&) noexcept = default;
Documento& Documento::operator=(Documento&&) noexcept = default;
// The arena frees the tree; gumbo_destroy_output is deliberately never called.
Documento::~Documento() = default;

std::expected<Documento, ErroDocumento> Documento::ler(std::string_view texto,
                                                       const LimitesDocumento& limites) {
  // The tree points into the text it was parsed from (the written names of unknown elements,
  // for one): the document keeps that text, whoever owns the caller's.
  std::string preparado =
      utf8_valido(texto) ? zelvo::interno::preparar_html(texto, limites.sem_desenhos)
                         : zelvo::interno::preparar_html(reparar_utf8(texto), limites.sem_desenhos);
  auto impl = std::make_unique<Impl>(std::move(preparado), limites);
  Impl& d = *impl;
  if (!d.arena.cobrar(d.texto.capacity())) return std::unexpected(erro_de_memoria(limites));

  GumboOptions op = kGumboDefaultOptions;
  op.max_errors = 0;  // the default keeps a copy of the open-element stack per error
  d.saida = d.arena.analisar(op, d.texto);
  if (d.saida == nullptr) {
    if (d.arena.estouro() == Arena::Estouro::tempo) {
      return std::unexpected(ErroDocumento{
          fmt::format("página pesada demais para ler: passou de {} s de processamento",
                      std::chrono::duration_cast<std::chrono::seconds>(limites.tempo).count())});
    }
    return std::unexpected(erro_de_memoria(limites));
  }

  // Pre-order numbering of the elements; `fim` is set when the walk leaves an element.
  struct Quadro {
    const GumboVector* filhos;
    unsigned i;
    std::uint32_t indice;
  };
  std::vector<Quadro> pilha;
  pilha.push_back({&d.saida->document->v.document.children, 0, UINT32_MAX});
  const std::size_t por_elemento = sizeof(Elemento) + sizeof(std::uint32_t);
  while (!pilha.empty()) {
    Quadro& q = pilha.back();
    if (q.i >= q.filhos->length) {
      if (q.indice != UINT32_MAX) {
        d.elementos[q.indice].fim = static_cast<std::uint32_t>(d.elementos.size());
      }
      pilha.pop_back();
      continue;
    }
    const auto* n = static_cast<const GumboNode*>(q.filhos->data[q.i++]);
    if (n->type != GUMBO_NODE_ELEMENT) continue;
    if (d.elementos.size() == limites.elementos) {
      return std::unexpected(ErroDocumento{
          fmt::format("página pesada demais para ler: passou de {} elementos", limites.elementos)});
    }
    if (d.elementos.size() == d.elementos.capacity()) {
      const std::size_t mais = std::max<std::size_t>(d.elementos.size(), 1024);
      if (!d.arena.cobrar(mais * por_elemento)) return std::unexpected(erro_de_memoria(limites));
      d.elementos.reserve(d.elementos.size() + mais);
      d.pai.reserve(d.elementos.size() + mais);
    }
    const auto indice = static_cast<std::uint32_t>(d.elementos.size());
    d.pai.push_back(q.indice);
    d.elementos.push_back({no_de(n), indice, indice + 1});
    pilha.push_back({&n->v.element.children, 0, indice});
  }
  return Documento(std::move(impl));
}

const No* Documento::raiz() const { return no_de(impl_->saida->document); }

std::size_t Documento::quantidade_de_elementos() const { return impl_->elementos.size(); }

std::span<const Elemento> Documento::selecionar(const Seletor& s) const {
  for (const auto& [chave, lista] : impl_->cache) {
    if (chave == s.id()) return lista;
  }
  const std::vector<Elemento>& elementos = impl_->elementos;
  // One pass in pre-order: alcance[i] is how many of the ancestor compounds (left to right)
  // the path from the top down to element i satisfies, taken greedily. An element matches when
  // it matches the last compound and its parent's path satisfies all the others.
  const auto& cs = s.compostos();
  const std::size_t k = cs.size() - 1;
  std::vector<Elemento> achados;
  std::vector<std::uint8_t> alcance;
  const bool precisa_alcance = k > 0;
  if (precisa_alcance) alcance.resize(elementos.size());
  for (std::size_t i = 0; i < elementos.size(); ++i) {
    const std::uint32_t p = impl_->pai[i];
    const std::size_t acima = p == UINT32_MAX || !precisa_alcance ? 0 : alcance[p];
    if (acima >= k && cs[k].casa(elementos[i].no)) achados.push_back(elementos[i]);
    if (precisa_alcance) {
      std::size_t aqui = acima;
      if (aqui < k && cs[aqui].casa(elementos[i].no)) ++aqui;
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

std::optional<std::string_view> atributo(const No* no, std::string_view nome) {
  const GumboNode* el = gumbo(no);
  if (el == nullptr || el->type != GUMBO_NODE_ELEMENT) return std::nullopt;
  const GumboVector& attrs = el->v.element.attributes;
  for (unsigned i = 0; i < attrs.length; ++i) {
    const auto* a = static_cast<const GumboAttribute*>(attrs.data[i]);
    if (nome == a->name) return std::string_view(a->value);
  }
  return std::nullopt;
}

std::string_view nome_elemento(const No* no) {
  const GumboNode* el = gumbo(no);
  if (el == nullptr || el->type != GUMBO_NODE_ELEMENT) return {};
  if (el->v.element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(el->v.element.tag);
  GumboStringPiece p = el->v.element.original_tag;
  gumbo_tag_from_original_text(&p);
  return std::string_view(p.data, p.length);
}

namespace interno {

void percorrer(const No* raiz, void* contexto, FuncaoTexto texto, FuncaoElemento elemento) {
  struct Quadro {
    const GumboVector* filhos;
    unsigned i;
  };
  auto filhos = [](const GumboNode* n) -> const GumboVector* {
    if (n->type == GUMBO_NODE_ELEMENT) return &n->v.element.children;
    if (n->type == GUMBO_NODE_DOCUMENT) return &n->v.document.children;
    return nullptr;  // template contents (GUMBO_NODE_TEMPLATE) and leaves
  };
  std::vector<Quadro> pilha;
  if (const GumboVector* f = filhos(gumbo(raiz))) pilha.push_back({f, 0});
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
        texto(contexto, std::string_view(n->v.text.text));
        break;
      case GUMBO_NODE_ELEMENT:
        elemento(contexto, no_de(n));
        pilha.push_back({&n->v.element.children, 0});
        break;
      default:  // comments; templates keep their contents out of the tree
        break;
    }
  }
}

}  // namespace interno

}  // namespace zelvo::html
