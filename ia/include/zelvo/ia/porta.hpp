#pragma once
// What the rest of the program asks of the AI tool, behind one interface: its state, its login
// and one research. Every call blocks until the tool has answered (the login only until it has
// started), so callers keep them off the main thread. Callable from any thread.

#include <expected>
#include <memory>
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

  virtual SituacaoIa situacao() = 0;
  [[nodiscard]] virtual std::expected<void, ErroIa> iniciar_login() = 0;
  // The page's texts go to the tool on its standard input only.
  [[nodiscard]] virtual std::expected<ResultadoPesquisa, ErroIa> pesquisar(
      std::optional<std::string> modelo, std::string_view produto, std::string_view detalhes) = 0;
};

// The user's Claude Code tool, found through `amb` (which must outlive the port).
class PortaClaude final : public PortaIa {
 public:
  explicit PortaClaude(const Ambiente& amb = ambiente_do_sistema()) : amb_(&amb) {}

  SituacaoIa situacao() override;
  std::expected<void, ErroIa> iniciar_login() override;
  std::expected<ResultadoPesquisa, ErroIa> pesquisar(std::optional<std::string> modelo,
                                                     std::string_view produto,
                                                     std::string_view detalhes) override;

 private:
  const Ambiente* amb_;
};

// One port over the process's own environment, shared by every caller.
std::shared_ptr<PortaIa> porta_ia_do_sistema();

}  // namespace zelvo
