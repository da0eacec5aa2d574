#define PCRE2_CODE_UNIT_WIDTH 8
#include "zelvo/core/regex.hpp"

#include <fmt/format.h>
#include <pcre2.h>

#include <limits>

#include "zelvo/core/preco.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo {
namespace {

// Limits for patterns typed by the user. A sound pattern over a post of a few kilobytes stays far
// below them; a catastrophic one such as "(a+)+$" hits them in well under a millisecond.
constexpr uint32_t LIMITE_CASAMENTO_USUARIO = 100'000;
constexpr uint32_t LIMITE_PROFUNDIDADE_USUARIO = 1'000;
constexpr uint32_t LIMITE_HEAP_USUARIO_KIB = 1'024;

constexpr std::size_t NAO_DEFINIDO = std::numeric_limits<std::size_t>::max();

struct DadosCasamento {
  pcre2_match_data* md;
  explicit DadosCasamento(const pcre2_code* codigo)
      : md(pcre2_match_data_create_from_pattern(codigo, nullptr)) {}
  ~DadosCasamento() { pcre2_match_data_free(md); }
  DadosCasamento(const DadosCasamento&) = delete;
  DadosCasamento& operator=(const DadosCasamento&) = delete;
};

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
  pcre2_match_context* contexto = nullptr;  // only for user patterns; read-only once built
  std::string padrao;
  std::size_t capturas = 0;

  Dados() = default;
  Dados(const Dados&) = delete;
  Dados& operator=(const Dados&) = delete;
  ~Dados() {
    pcre2_match_context_free(contexto);
    pcre2_code_free(codigo);
  }

  // One search from `inicio`; fills `c` on a match. Limits, errors and no match all give false.
  bool buscar(std::string_view texto, std::size_t inicio, uint32_t opcoes, pcre2_match_data* md,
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
                          pcre2_match_data* md, Correspondencia* c) const {
  if (md == nullptr || inicio > texto.size()) return false;
  const int rc = pcre2_match(codigo, reinterpret_cast<PCRE2_SPTR>(texto.data()), texto.size(),
                             inicio, opcoes, md, contexto);
  // Anything but a match (no match, a limit hit, a bad subject) is simply "no match".
  if (rc < 0) return false;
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
  if (usuario) {
    d->contexto = pcre2_match_context_create(nullptr);
    if (d->contexto == nullptr) {
      return std::unexpected(std::string("sem memória para compilar a regex"));
    }
    pcre2_set_match_limit(d->contexto, LIMITE_CASAMENTO_USUARIO);
    pcre2_set_depth_limit(d->contexto, LIMITE_PROFUNDIDADE_USUARIO);
    pcre2_set_heap_limit(d->contexto, LIMITE_HEAP_USUARIO_KIB);
  }
  return Regex(std::move(d));
}

std::expected<Regex, std::string> Regex::compilar(std::string_view padrao) {
  return compilar_com(padrao, false);
}

std::expected<Regex, std::string> Regex::compilar_usuario(std::string_view padrao) {
  return compilar_com(padrao, true);
}

std::size_t Regex::num_capturas() const { return d_->capturas; }

const std::string& Regex::padrao() const { return d_->padrao; }

bool Regex::casa(std::string_view texto) const {
  DadosCasamento md(d_->codigo);
  return d_->buscar(texto, 0, 0, md.md, nullptr);
}

std::optional<Correspondencia> Regex::primeira(std::string_view texto, std::size_t desde) const {
  DadosCasamento md(d_->codigo);
  Correspondencia c;
  if (!d_->buscar(texto, desde, 0, md.md, &c)) return std::nullopt;
  return c;
}

void Regex::percorrer(std::string_view texto,
                      const std::function<bool(const Correspondencia&)>& visitante) const {
  DadosCasamento md(d_->codigo);
  Correspondencia c;
  std::size_t inicio = 0;
  uint32_t opcoes = 0;
  // The subject is checked for valid UTF-8 on the first search only; later searches start on
  // character boundaries of the same text.
  uint32_t checagem = 0;
  while (inicio <= texto.size()) {
    if (!d_->buscar(texto, inicio, opcoes | checagem, md.md, &c)) {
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

}  // namespace zelvo
