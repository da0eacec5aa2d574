#define PCRE2_CODE_UNIT_WIDTH 8
#include "zelvo/core/regex.hpp"

#include <fmt/format.h>
#include <pcre2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "zelvo/core/preco.hpp"
#include "zelvo/core/utf8.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo {
namespace {

// Limits for the first, backtracking search with a pattern typed by the user. A sound pattern over
// a post of a few kilobytes stays far below them; a catastrophic one such as "(a+)+$" hits them in
// well under a millisecond, and the question goes to the automaton search instead (`casa`).
constexpr uint32_t LIMITE_CASAMENTO_USUARIO = 100'000;
constexpr uint32_t LIMITE_PROFUNDIDADE_USUARIO = 1'000;
constexpr uint32_t LIMITE_HEAP_USUARIO_KIB = 1'024;

// The automaton search keeps every live path at once, in one pass over the text; it checks each
// path it adds against those it holds, so a character costs about the square of the paths held.
// Its workspace (six ints a path) bounds them, and so bounds the time: a search that needs less
// costs no more for the room it is given, and one that overflows stops there. Paths that grow
// along a run ("(a+)+b" over "a" x 500, 12 ints a character) cost the cube of the room, whatever
// the text; paths held all along the text (a repeat of 30 words, "(\w+ ?){1,30}usado", over 4 KiB
// of words without punctuation) cost the text's bytes times the square of the room. So the room is
// 6,000 ints, and no more than the square root of ORCAMENTO_AUTOMATO over the text's bytes: every
// text up to 4 KiB (a Telegram post has at most 4,096 characters) gets 6,000, 64 KiB 1,500. That
// repeat of 30 words needs 4,156 ints on a post of 98 bytes and 4,875 on 4 KiB of words of up to
// 11 letters, about 370 more for each letter of its longest word. Measured (CPU time of one search,
// bench/core_regex_bench): 27 ms for a run that fills the room, 27 to 38 ms for that repeat over
// 4 KiB of deal posts, 0.18 s over 4 KiB of words without punctuation, about twice that on a
// machine under heavy load. A search that still overflows is an overrun: the caller learns that
// the pattern could not be read, never a silent "no match". The match limit counts its calls (one
// per lookaround entered), bounding the work of assertions.
constexpr std::size_t MENOR_ESPACO_AUTOMATO = 1'000;
constexpr std::size_t MAIOR_ESPACO_AUTOMATO = 6'000;
constexpr double ORCAMENTO_AUTOMATO = 4'096.0 * MAIOR_ESPACO_AUTOMATO * MAIOR_ESPACO_AUTOMATO;
constexpr uint32_t LIMITE_CASAMENTO_AUTOMATO = 10'000'000;

constexpr std::size_t NAO_DEFINIDO = std::numeric_limits<std::size_t>::max();

// One match data per thread, grown to the largest pattern it has served: searches are many and
// short, and creating match data at each one cost as much as some of the searches. A visitor may
// search again from inside `percorrer`: the outer search has copied what it needs by then.
class DadosDaThread {
 public:
  DadosDaThread() = default;
  DadosDaThread(const DadosDaThread&) = delete;
  DadosDaThread& operator=(const DadosDaThread&) = delete;
  ~DadosDaThread() { pcre2_match_data_free(md_); }

  pcre2_match_data* para(std::size_t pares) {
    if (md_ == nullptr || pares > pares_) {
      pcre2_match_data_free(md_);
      pares_ = std::max<std::size_t>(pares, 16);
      md_ = pcre2_match_data_create(static_cast<uint32_t>(pares_), nullptr);
      if (md_ == nullptr) pares_ = 0;
    }
    return md_;
  }

 private:
  pcre2_match_data* md_ = nullptr;
  std::size_t pares_ = 0;
};

pcre2_match_data* dados_da_thread(std::size_t pares) {
  thread_local DadosDaThread dados;
  return dados.para(pares);
}

std::string mensagem_pcre2(int codigo) {
  PCRE2_UCHAR buffer[256];
  const int n = pcre2_get_error_message(codigo, buffer, sizeof buffer);
  if (n < 0) return fmt::format("erro {} do PCRE2", codigo);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

// Length of the UTF-8 character that starts at `i` (1 for a stray byte).
std::size_t largura_utf8(std::string_view s, std::size_t i) {
  std::size_t j = i + 1;
  while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80) ++j;
  return j - i;
}

}  // namespace

struct Regex::Dados {
  pcre2_code* codigo = nullptr;
  pcre2_match_context* contexto = nullptr;  // read-only once built
  bool usuario = false;
  // User patterns only: the pattern behind "(?s:.*?)", anchored, for the automaton search; none
  // when that form does not compile (a leading (*VERB), an extended-mode comment).
  pcre2_code* codigo_automato = nullptr;
  pcre2_match_context* contexto_automato = nullptr;
  std::string padrao;
  std::size_t capturas = 0;

  Dados() = default;
  Dados(const Dados&) = delete;
  Dados& operator=(const Dados&) = delete;
  ~Dados() {
    pcre2_match_context_free(contexto_automato);
    pcre2_code_free(codigo_automato);
    pcre2_match_context_free(contexto);
    pcre2_code_free(codigo);
  }

  // Whether a user pattern matches anywhere, without backtracking, within the budget.
  Veredito casa_por_automato(std::string_view texto, uint32_t opcoes) const;

  // One search from `inicio`; fills `c` on a match. A user pattern that hits a limit finds
  // nothing; a fixed pattern has no limits, and any other failure of one is a defect. Searches
  // with the thread's match data.
  bool buscar(std::string_view texto, std::size_t inicio, uint32_t opcoes,
              Correspondencia* c) const;
};

bool Correspondencia::definido(std::size_t g) const { return g < n_ && pos(2 * g) != NAO_DEFINIDO; }

std::optional<Trecho> Correspondencia::grupo(std::size_t g) const {
  if (!definido(g)) return std::nullopt;
  return Trecho{pos(2 * g), pos(2 * g + 1)};
}

std::string_view Correspondencia::texto(std::size_t g) const {
  if (!definido(g)) return {};
  return assunto_.substr(pos(2 * g), pos(2 * g + 1) - pos(2 * g));
}

bool Regex::Dados::buscar(std::string_view texto, std::size_t inicio, uint32_t opcoes,
                          Correspondencia* c) const {
  if (inicio > texto.size()) return false;
  pcre2_match_data* md = dados_da_thread(capturas + 1);
  if (md == nullptr) falha_fatal("sem memória para buscar com a regex", padrao);
  const auto assunto = reinterpret_cast<PCRE2_SPTR>(texto.data());
  int rc = pcre2_match(codigo, assunto, texto.size(), inicio, opcoes, md, contexto);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !usuario) {
    // The interpreter keeps its backtracking on the heap, which a fixed pattern does not limit.
    rc = pcre2_match(codigo, assunto, texto.size(), inicio, opcoes | PCRE2_NO_JIT, md, contexto);
  }
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) {
    // Text that is not UTF-8 has nothing to find; the callers repair what comes from outside.
    const bool utf8_invalido = (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) ||
                               rc == PCRE2_ERROR_BADUTFOFFSET;
    if (usuario || utf8_invalido) return false;
    falha_fatal("regex fixa falhou", fmt::format("{}: {}", padrao, mensagem_pcre2(rc)));
  }
  if (c != nullptr) {
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    const std::size_t n = capturas + 1;
    const std::size_t definidos = rc == 0 ? n : static_cast<std::size_t>(rc);
    c->assunto_ = texto;
    c->n_ = n;
    std::size_t* destino;
    if (n <= Correspondencia::INLINE) {
      c->extra_.clear();
      destino = c->inline_.data();
    } else {
      c->extra_.assign(2 * n, NAO_DEFINIDO);
      destino = c->extra_.data();
    }
    for (std::size_t k = 0; k < 2 * n; ++k) {
      destino[k] = (k / 2 < definidos && ov[k] != PCRE2_UNSET) ? ov[k] : NAO_DEFINIDO;
    }
  }
  return true;
}

std::expected<Regex, std::string> Regex::compilar_com(std::string_view padrao, bool usuario) {
  auto d = std::make_shared<Dados>();
  d->padrao.assign(padrao);
  pcre2_compile_context* cc = pcre2_compile_context_create(nullptr);
  if (cc == nullptr) return std::unexpected(std::string("sem memória para compilar a regex"));
  pcre2_set_newline(cc, PCRE2_NEWLINE_LF);
  int erro = 0;
  PCRE2_SIZE posicao = 0;
  uint32_t opcoes = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY;
  // "\C" matches one byte even in UTF mode and can leave a match inside a character; a typed
  // pattern has no use for it.
  if (usuario) opcoes |= PCRE2_NEVER_BACKSLASH_C;
  d->codigo = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(padrao.data()), padrao.size(), opcoes,
                            &erro, &posicao, cc);
  pcre2_compile_context_free(cc);
  if (d->codigo == nullptr) {
    return std::unexpected(fmt::format("{} (posição {})", mensagem_pcre2(erro), posicao));
  }
  // Without JIT (unsupported platform, no executable memory) the interpreter serves.
  pcre2_jit_compile(d->codigo, PCRE2_JIT_COMPLETE);
  uint32_t capturas = 0;
  pcre2_pattern_info(d->codigo, PCRE2_INFO_CAPTURECOUNT, &capturas);
  d->capturas = capturas;
  d->usuario = usuario;
  d->contexto = pcre2_match_context_create(nullptr);
  if (d->contexto == nullptr) {
    return std::unexpected(std::string("sem memória para compilar a regex"));
  }
  if (usuario) {
    pcre2_set_match_limit(d->contexto, LIMITE_CASAMENTO_USUARIO);
    pcre2_set_depth_limit(d->contexto, LIMITE_PROFUNDIDADE_USUARIO);
    pcre2_set_heap_limit(d->contexto, LIMITE_HEAP_USUARIO_KIB);
    // "Matches somewhere" is "matches at the start after any prefix": one anchored pass. "\E"
    // closes a "\Q" left open at the end (and is ignored otherwise).
    const std::string envolto = fmt::format("(?s:.*?)(?:{}\\E)", padrao);
    pcre2_compile_context* ca = pcre2_compile_context_create(nullptr);
    if (ca != nullptr) {
      pcre2_set_newline(ca, PCRE2_NEWLINE_LF);
      d->codigo_automato = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(envolto.data()),
                                         envolto.size(), opcoes, &erro, &posicao, ca);
      pcre2_compile_context_free(ca);
    }
    // Same groups as the pattern alone, or the wrapping changed its meaning (a comment ate it).
    uint32_t capturas_envolto = 0;
    if (d->codigo_automato != nullptr) {
      pcre2_pattern_info(d->codigo_automato, PCRE2_INFO_CAPTURECOUNT, &capturas_envolto);
      if (capturas_envolto != capturas) {
        pcre2_code_free(d->codigo_automato);
        d->codigo_automato = nullptr;
      }
    }
    d->contexto_automato = pcre2_match_context_create(nullptr);
    if (d->contexto_automato == nullptr) {
      return std::unexpected(std::string("sem memória para compilar a regex"));
    }
    pcre2_set_match_limit(d->contexto_automato, LIMITE_CASAMENTO_AUTOMATO);
    pcre2_set_depth_limit(d->contexto_automato, LIMITE_PROFUNDIDADE_USUARIO);
  } else {
    // A fixed pattern reads text whose long white-space runs were shortened (encurtar_brancos),
    // so its work is bounded by the text; a limit could only turn a real match into none.
    pcre2_set_match_limit(d->contexto, std::numeric_limits<uint32_t>::max());
    pcre2_set_depth_limit(d->contexto, std::numeric_limits<uint32_t>::max());
    pcre2_set_heap_limit(d->contexto, std::numeric_limits<uint32_t>::max());
  }
  return Regex(std::move(d));
}

namespace {

// The automaton's room for a text of `bytes` bytes.
std::size_t espaco_do_automato(std::size_t bytes) {
  const double raiz =
      std::sqrt(ORCAMENTO_AUTOMATO / static_cast<double>(std::max<std::size_t>(bytes, 1)));
  return std::clamp(static_cast<std::size_t>(raiz), MENOR_ESPACO_AUTOMATO, MAIOR_ESPACO_AUTOMATO);
}

}  // namespace

Veredito Regex::Dados::casa_por_automato(std::string_view texto, uint32_t opcoes) const {
  if (codigo_automato == nullptr) return Veredito::estourou;
  pcre2_match_data* md = dados_da_thread(1);
  if (md == nullptr) return Veredito::estourou;
  thread_local std::vector<int> espaco;
  const std::size_t tamanho = espaco_do_automato(texto.size());
  if (espaco.size() < tamanho) espaco.resize(tamanho);
  const int rc = pcre2_dfa_match(codigo_automato, reinterpret_cast<PCRE2_SPTR>(texto.data()),
                                 texto.size(), 0, opcoes | PCRE2_ANCHORED | PCRE2_DFA_SHORTEST, md,
                                 contexto_automato, espaco.data(), tamanho);
  // 0 means a match whose paths overflowed the match data: still a match.
  if (rc >= 0) return Veredito::casa;
  if (rc == PCRE2_ERROR_NOMATCH) return Veredito::nao_casa;
  return Veredito::estourou;
}

std::expected<Regex, std::string> Regex::compilar(std::string_view padrao) {
  return compilar_com(padrao, false);
}

std::expected<Regex, std::string> Regex::compilar_usuario(std::string_view padrao) {
  return compilar_com(padrao, true);
}

Regex Regex::para_texto_valido() const {
  Regex r = *this;
  r.opcoes_ |= PCRE2_NO_UTF_CHECK;
  return r;
}

std::size_t Regex::num_capturas() const { return d_->capturas; }

const std::string& Regex::padrao() const { return d_->padrao; }

bool Regex::casa(std::string_view texto) const { return veredito(texto) == Veredito::casa; }

Veredito Regex::veredito(std::string_view texto) const {
  if (!d_->usuario) {
    return d_->buscar(texto, 0, opcoes_, nullptr) ? Veredito::casa : Veredito::nao_casa;
  }
  // The backtracking search answers most patterns at once, and its "no match" is exact; only a
  // limit hit sends the question to the automaton, which cannot blow up.
  pcre2_match_data* md = dados_da_thread(d_->capturas + 1);
  if (md == nullptr) return Veredito::estourou;
  const int rc = pcre2_match(d_->codigo, reinterpret_cast<PCRE2_SPTR>(texto.data()), texto.size(),
                             0, opcoes_, md, d_->contexto);
  if (rc >= 0) return Veredito::casa;
  if (rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT ||
      rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    return d_->casa_por_automato(texto, PCRE2_NO_UTF_CHECK);
  }
  return Veredito::nao_casa;
}

std::optional<Correspondencia> Regex::primeira(std::string_view texto, std::size_t desde) const {
  Correspondencia c;
  if (!d_->buscar(texto, desde, opcoes_, &c)) return std::nullopt;
  return c;
}

void Regex::percorrer(std::string_view texto,
                      const std::function<bool(const Correspondencia&)>& visitante) const {
  Correspondencia c;
  std::size_t inicio = 0;
  uint32_t opcoes = 0;
  // The subject is checked for valid UTF-8 on the first search only; later searches start on
  // character boundaries of the same text.
  uint32_t checagem = opcoes_;
  while (inicio <= texto.size()) {
    if (!d_->buscar(texto, inicio, opcoes | checagem, &c)) {
      if (opcoes == 0) break;
      // No non-empty match where an empty one was: step over one character and go on.
      inicio += largura_utf8(texto, inicio);
      opcoes = 0;
      continue;
    }
    checagem = PCRE2_NO_UTF_CHECK;
    if (!visitante(c)) return;
    const std::size_t s = c.inicio(), e = c.fim();
    if (e <= s) {
      // An empty match (or \K trickery ending before its start): never search the same spot
      // for an empty match again.
      if (e >= texto.size()) break;
      inicio = std::max(e, inicio);
      opcoes = PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
    } else {
      inicio = e;
      opcoes = 0;
    }
  }
}

std::vector<Correspondencia> Regex::todas(std::string_view texto) const {
  std::vector<Correspondencia> saida;
  percorrer(texto, [&](const Correspondencia& c) {
    saida.push_back(c);
    return true;
  });
  return saida;
}

bool Regex::substituir_todas_em(
    std::string& texto,
    const std::function<void(const Correspondencia&, std::string& saida)>& escrever) const {
  std::string saida;
  std::size_t copiado = 0;
  bool houve = false;
  percorrer(texto, [&](const Correspondencia& c) {
    if (!houve) {
      saida.reserve(texto.size());
      houve = true;
    }
    if (c.inicio() >= copiado) {
      saida.append(texto, copiado, c.inicio() - copiado);
      escrever(c, saida);
      copiado = std::max(copiado, c.fim());
    }
    return true;
  });
  if (!houve) return false;
  saida.append(texto, copiado, std::string::npos);
  texto = std::move(saida);
  return true;
}

bool Regex::substituir_todas_em(std::string& texto, std::string_view por) const {
  return substituir_todas_em(texto,
                             [por](const Correspondencia&, std::string& saida) { saida += por; });
}

std::string Regex::substituir_todas(
    std::string_view texto,
    const std::function<void(const Correspondencia&, std::string& saida)>& escrever) const {
  std::string s(texto);
  substituir_todas_em(s, escrever);
  return s;
}

std::string Regex::substituir_todas(std::string_view texto, std::string_view por) const {
  std::string s(texto);
  substituir_todas_em(s, por);
  return s;
}

Regex regex_fixa(std::string_view padrao) {
  std::string p;
  p.reserve(padrao.size() + 64);
  for (std::size_t i = 0; i < padrao.size();) {
    if (padrao.compare(i, 3, "NUM") == 0) {
      p += PADRAO_NUM;
      i += 3;
    } else {
      p += padrao[i++];
    }
  }
  auto r = Regex::compilar(p);
  if (!r) falha_fatal("regex fixa válida", p + ": " + r.error());
  return std::move(*r);
}

bool espaco_de_regex(char32_t cp) {
  if (cp < 0x80) return cp == ' ' || (cp >= '\t' && cp <= '\r');
  switch (cp) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x180E:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

namespace {

// How the fixed patterns tell white space apart: "[ \t]", the line break, and the rest.
enum class Classe : std::uint8_t { tab_ou_espaco, quebra, outro };

Classe classe_de(char32_t cp) {
  if (cp == ' ' || cp == '\t') return Classe::tab_ou_espaco;
  if (cp == '\n') return Classe::quebra;
  return Classe::outro;
}

struct Caractere {
  std::size_t inicio;
  std::size_t fim;
  Classe classe;
};

// A stretch of white space without line breaks, as the patterns see it: one space where it is all
// spaces and tabs; otherwise a space where it starts or ends with one, around its first other
// character.
void resumir_trecho(std::string_view texto, std::span<const Caractere> trecho, std::string& saida) {
  if (trecho.empty()) return;
  const auto outro = std::ranges::find_if(
      trecho, [](const Caractere& c) { return c.classe != Classe::tab_ou_espaco; });
  if (outro == trecho.end()) {
    saida += ' ';
    return;
  }
  if (trecho.front().classe == Classe::tab_ou_espaco) saida += ' ';
  saida.append(texto.substr(outro->inicio, outro->fim - outro->inicio));
  if (trecho.back().classe == Classe::tab_ou_espaco) saida += ' ';
}

void anexar_corrida(std::string_view texto, std::span<const Caractere> corrida,
                    std::string& saida) {
  const std::size_t k = BRANCOS_MANTIDOS;
  if (corrida.size() <= 2 * k + 3) {
    saida.append(texto.substr(corrida.front().inicio, corrida.back().fim - corrida.front().inicio));
    return;
  }
  saida.append(texto.substr(corrida.front().inicio, corrida[k - 1].fim - corrida.front().inicio));
  const std::span<const Caractere> meio = corrida.subspan(k, corrida.size() - 2 * k);
  const auto quebra = [](const Caractere& c) { return c.classe == Classe::quebra; };
  const auto primeira = std::ranges::find_if(meio, quebra);
  if (primeira == meio.end()) {
    resumir_trecho(texto, meio, saida);
  } else {
    const auto ultima = std::ranges::find_if(meio.rbegin(), meio.rend(), quebra).base() - 1;
    resumir_trecho(texto, std::span(meio.begin(), primeira), saida);
    saida += '\n';
    resumir_trecho(texto, std::span(ultima + 1, meio.end()), saida);
  }
  const Caractere& ultimos = corrida[corrida.size() - k];
  saida.append(texto.substr(ultimos.inicio, corrida.back().fim - ultimos.inicio));
}

}  // namespace

namespace {

// Whether some run of white space is longer than the shortening keeps. Posts almost never hold
// one, and the shortening, which decodes and records every character of every run, then only
// copies the text: this answers with one pass that decodes only the bytes above ASCII.
bool ha_corrida_longa(std::string_view texto) {
  constexpr std::size_t MAIOR_INTACTA = 2 * BRANCOS_MANTIDOS + 3;
  std::size_t corrida = 0;
  for (std::size_t i = 0; i < texto.size();) {
    const auto c = static_cast<unsigned char>(texto[i]);
    bool branco;
    if (c < 0x80) {
      branco = c == ' ' || (c >= '\t' && c <= '\r');
      ++i;
    } else {
      branco = espaco_de_regex(ler_cp_valido(texto, i));
    }
    corrida = branco ? corrida + 1 : 0;
    if (corrida > MAIOR_INTACTA) return true;
  }
  return false;
}

}  // namespace

std::string encurtar_brancos(std::string_view texto) {
  if (!ha_corrida_longa(texto)) return std::string(texto);
  std::string saida;
  saida.reserve(texto.size());
  std::vector<Caractere> corrida;
  std::size_t copiado = 0;
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t inicio = i;
    const char32_t cp = ler_cp_valido(texto, i);
    if (espaco_de_regex(cp)) {
      if (corrida.empty()) saida.append(texto.substr(copiado, inicio - copiado));
      corrida.push_back({inicio, i, classe_de(cp)});
      continue;
    }
    if (!corrida.empty()) {
      anexar_corrida(texto, corrida, saida);
      corrida.clear();
      copiado = inicio;
    }
  }
  if (!corrida.empty()) {
    anexar_corrida(texto, corrida, saida);
  } else {
    saida.append(texto.substr(copiado));
  }
  return saida;
}

}  // namespace zelvo
