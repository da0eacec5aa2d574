#pragma once
// AI price research: the tool's raw answer (reais as floating point) and the validated research
// (centavos) that is stored and shown. Nothing of the raw answer is trusted before validation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvo {

enum class Confianca : std::uint8_t { baixa, media, alta };

// The words of the stored form, the replies and the tool's answer, in the enum's order.
inline constexpr std::array<std::string_view, 3> NOMES_CONFIANCA = {"baixa", "media", "alta"};
static_assert(static_cast<std::size_t>(Confianca::alta) + 1 == NOMES_CONFIANCA.size());

inline std::string_view texto_confianca(Confianca confianca) {
  return NOMES_CONFIANCA[static_cast<std::size_t>(confianca)];
}

struct FonteBruta {
  std::string url;
  std::string descricao;
  std::optional<double> preco;  // reais
  std::optional<std::string> quando;

  bool operator==(const FonteBruta&) const = default;
};

struct PesquisaBruta {
  std::string produto;
  double preco_alvo = 0;                    // reais
  std::optional<double> menor_preco_visto;  // reais
  std::optional<double> preco_tipico;       // reais
  Confianca confianca = Confianca::baixa;
  std::string justificativa;
  std::vector<FonteBruta> fontes;

  bool operator==(const PesquisaBruta&) const = default;
};

struct Fonte {
  std::string url;
  std::string descricao;
  std::optional<std::int64_t> preco;  // centavos, >= 100
  std::optional<std::string> quando;

  bool operator==(const Fonte&) const = default;
};

struct PesquisaPreco {
  std::string produto;
  std::int64_t preco_alvo = 0;               // centavos, >= 100
  std::optional<std::int64_t> menor_visto;   // centavos
  std::optional<std::int64_t> preco_tipico;  // centavos
  Confianca confianca = Confianca::baixa;
  std::string justificativa;
  std::vector<Fonte> fontes;

  bool operator==(const PesquisaPreco&) const = default;
};

// Why an answer is refused. `mensagem()` is the Portuguese text shown to the user.
struct ErroPesquisa {
  struct PrecoInvalido {
    std::string detalhe;  // "campo = valor"
    bool operator==(const PrecoInvalido&) const = default;
  };
  struct SemFonte {
    bool operator==(const SemFonte&) const = default;
  };
  struct Incoerente {
    std::string detalhe;
    bool operator==(const Incoerente&) const = default;
  };

  std::variant<PrecoInvalido, SemFonte, Incoerente> erro;

  std::string mensagem() const;
  bool operator==(const ErroPesquisa&) const = default;
};

[[nodiscard]] std::expected<PesquisaPreco, ErroPesquisa> validar_pesquisa(PesquisaBruta bruta);

// Keeps, in order, at most 10 sources whose trimmed link is usable.
std::vector<Fonte> filtrar_fontes(std::vector<FonteBruta> brutas);

bool url_valida(std::string_view url);

// Drops control characters other than "\n", keeps the first `n` characters, trims white space.
std::string truncar(std::string_view texto, std::size_t n);

}  // namespace zelvo
