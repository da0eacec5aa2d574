#pragma once
// A monitor as the user typed and stored it, its validation and its compiled form: every term is
// turned once into a matcher that is then applied to many posts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zelvo/core/loja.hpp"
#include "zelvo/core/regex.hpp"

namespace zelvo {

enum class TipoMonitor : std::uint8_t { produto, cupom };

// The words of the stored form, the form and the replies, in the enum's order.
inline constexpr std::array<std::string_view, 2> NOMES_TIPO_MONITOR = {"produto", "cupom"};
static_assert(static_cast<std::size_t>(TipoMonitor::cupom) + 1 == NOMES_TIPO_MONITOR.size());

inline std::string_view texto_tipo_monitor(TipoMonitor tipo) {
  return NOMES_TIPO_MONITOR[static_cast<std::size_t>(tipo)];
}

struct CasamentoCfg {
  std::vector<std::string> algum;
  std::vector<std::string> todos;
  std::vector<std::string> nenhum;

  bool operator==(const CasamentoCfg&) const = default;
};

struct MonitorCfg {
  std::int64_t id = 0;  // 0 until stored
  std::string nome;
  TipoMonitor tipo = TipoMonitor::produto;
  bool ativo = true;
  CasamentoCfg casamento;
  std::optional<std::int64_t> preco_max;         // centavos
  std::optional<std::uint8_t> desconto_min_pct;  // whole percent
  std::optional<std::int64_t> cupom_min_reais;   // centavos
  std::optional<std::uint8_t> cupom_min_pct;     // whole percent
  std::vector<Loja> lojas;                       // empty: any store
  bool avisar_horario_marcado = true;
  std::string nota;
  bool buscar_lojas = true;
  std::string busca;

  bool operator==(const MonitorCfg&) const = default;
};

struct TermoCompilado {
  // Plain term: word text of the term; `exato` when it ended with "!" (whole words only).
  struct Texto {
    std::string texto;
    bool exato = false;
    bool operator==(const Texto&) const = default;
  };
  // "re:" term: case-insensitive, searched in the folded text under the engine's limits for
  // user patterns; `termo` is the term as typed (trimmed, with its "re:"), for messages.
  struct Expressao {
    Regex regex;
    std::string termo;
  };

  std::variant<Texto, Expressao> termo;
};

struct Casamento {
  std::vector<TermoCompilado> algum;
  std::vector<TermoCompilado> todos;
  std::vector<TermoCompilado> nenhum;
};

// Only built by `compilar_monitor`; copies share the compiled patterns.
struct MonitorCompilado {
  MonitorCfg cfg;
  Casamento casamento;
};

struct ErroTermo {
  struct Vazio {
    bool operator==(const Vazio&) const = default;
  };
  struct RegexInvalida {
    std::string termo;  // trimmed, with its "re:"
    std::string erro;   // the engine's text
    bool operator==(const RegexInvalida&) const = default;
  };

  std::variant<Vazio, RegexInvalida> erro;

  std::string mensagem() const;   // Portuguese text for the user
  std::string depuracao() const;  // variant names and fields, for logs
  bool operator==(const ErroTermo&) const = default;
};

struct ErroMonitor {
  struct SemNome {
    bool operator==(const SemNome&) const = default;
  };
  struct Termo {
    ErroTermo erro;
    bool operator==(const Termo&) const = default;
  };
  struct ProdutoSemTermos {
    bool operator==(const ProdutoSemTermos&) const = default;
  };
  struct ProdutoSemCondicao {
    bool operator==(const ProdutoSemCondicao&) const = default;
  };

  std::variant<SemNome, Termo, ProdutoSemTermos, ProdutoSemCondicao> erro;

  std::string mensagem() const;
  std::string depuracao() const;
  bool operator==(const ErroMonitor&) const = default;
};

// A "re:" term whose search ran past its budget on a post, so that whether the post holds it is
// not known. A doubt must never raise an alert that the term could have blocked: such a term
// counts as present in `nenhum` and as absent in `algum` and `todos`, which at worst misses an
// alert, and the user is told.
struct TermoIndecidido {
  std::string termo;  // as typed, with its "re:"

  std::string mensagem() const;  // Portuguese text for the user
  bool operator==(const TermoIndecidido&) const = default;
};

// The folded and word forms of one post, computed once and reused for every monitor (and every
// term) evaluated against that post.
struct TextoPost {
  std::string normalizado;  // normalizar(texto)
  std::string dobrado;      // dobrar(texto)

  explicit TextoPost(std::string_view texto);
};

[[nodiscard]] std::expected<MonitorCompilado, ErroMonitor> compilar_monitor(MonitorCfg cfg);
[[nodiscard]] std::expected<Casamento, ErroTermo> compilar_casamento(const CasamentoCfg& cfg);
[[nodiscard]] std::expected<TermoCompilado, ErroTermo> compilar_termo(std::string_view termo);

bool termo_casa(std::string_view normalizado, std::string_view dobrado,
                const TermoCompilado& termo);

bool casar(const Casamento& casamento, std::string_view texto);
bool casar(const Casamento& casamento, const TextoPost& post);
// Same answer. When only terms that could not be read kept the post from matching, they are
// appended to `indecididos`; when a term that was read rules the post out anyway, nothing is.
bool casar(const Casamento& casamento, const TextoPost& post,
           std::vector<TermoIndecidido>& indecididos);

}  // namespace zelvo
