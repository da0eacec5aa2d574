#pragma once
// The one error of the AI research: every failure ends as an ErroIa whose text the user reads.

#include <string>
#include <variant>
#include <vector>

#include "zelvo/core/pesquisa.hpp"

namespace zelvo {

struct ErroIa {
  struct NaoEncontrado {
    bool operator==(const NaoEncontrado&) const = default;
  };
  struct NaoLogado {
    bool operator==(const NaoLogado&) const = default;
  };
  struct FalhaAoRodar {
    std::string detalhe;
    bool operator==(const FalhaAoRodar&) const = default;
  };
  // The login opens the tool in a terminal window: none of the terminal programs it knows
  // (`tentados`, in the order tried) is on the search path.
  struct SemTerminal {
    std::vector<std::string> tentados;
    bool operator==(const SemTerminal&) const = default;
  };
  struct TempoEsgotado {
    bool operator==(const TempoEsgotado&) const = default;
  };
  struct ErroDaFerramenta {
    std::string detalhe;
    bool operator==(const ErroDaFerramenta&) const = default;
  };
  struct FormatoInvalido {
    std::string detalhe;
    bool operator==(const FormatoInvalido&) const = default;
  };
  struct Validacao {
    ErroPesquisa erro;
    bool operator==(const Validacao&) const = default;
  };

  std::variant<NaoEncontrado, NaoLogado, FalhaAoRodar, SemTerminal, TempoEsgotado, ErroDaFerramenta,
               FormatoInvalido, Validacao>
      erro;

  std::string mensagem() const;
  bool operator==(const ErroIa&) const = default;

  template <typename T>
  bool e() const {
    return std::holds_alternative<T>(erro);
  }
};

}  // namespace zelvo
