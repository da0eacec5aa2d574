#pragma once
// What the AI commands ask of the AI research layer: the tool's status query, its login start
// and one research. The blocking calls are the AI layer's own, unchanged; the port only lets a
// test script the answers.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/ia/ambiente.hpp"
#include "zelvo/ia/erro.hpp"
#include "zelvo/ia/pesquisa.hpp"
#include "zelvo/ia/status.hpp"

namespace zelvo {

class PortaIa {
 public:
  virtual ~PortaIa() = default;

  // Blocks for up to the status query's limit; never fails.
  virtual SituacaoIa consultar_status() = 0;
  // Starts the tool's interactive login and returns at once.
  [[nodiscard]] virtual std::expected<void, ErroIa> iniciar_login() = 0;
  // Blocks for up to the research's limit.
  [[nodiscard]] virtual std::expected<ResultadoPesquisa, ErroIa> pesquisar(
      std::optional<std::string> modelo, std::string_view produto, std::string_view detalhes) = 0;
};

// The user's AI tool, found through the environment `ambiente`.
class PortaIaClaude final : public PortaIa {
 public:
  explicit PortaIaClaude(const Ambiente& ambiente = ambiente_do_sistema()) : ambiente_(&ambiente) {}

  SituacaoIa consultar_status() override;
  std::expected<void, ErroIa> iniciar_login() override;
  std::expected<ResultadoPesquisa, ErroIa> pesquisar(std::optional<std::string> modelo,
                                                     std::string_view produto,
                                                     std::string_view detalhes) override;

 private:
  const Ambiente* ambiente_;
};

// The port of the running program: the tool found through the process's environment.
PortaIa& porta_ia_do_sistema();

}  // namespace zelvo
