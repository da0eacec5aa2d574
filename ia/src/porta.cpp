/*
 * Forwards status, login and research calls to the free functions that do the work, adding the
 * environment it holds, and shares one instance across the program.
 */
#include "zelvo/ia/porta.hpp"

namespace zelvo {

SituacaoIa PortaClaude::situacao() { return tarefa_situacao_ia(*amb_); }

// Without `zelvo::` the name would find this method, which takes no argument.
std::expected<void, ErroIa> PortaClaude::iniciar_login() { return zelvo::iniciar_login(*amb_); }

std::expected<ResultadoPesquisa, ErroIa> PortaClaude::pesquisar(std::optional<std::string> modelo,
                                                                std::string_view produto,
                                                                std::string_view detalhes) {
  return tarefa_pesquisa(std::move(modelo), produto, detalhes, *amb_);
}

std::shared_ptr<PortaIa> porta_ia_do_sistema() {
  static const std::shared_ptr<PortaIa> porta = std::make_shared<PortaClaude>();
  return porta;
}

}  // namespace zelvo
