/*
 * Forwards each PortaIa request to the free function that does the work, passing the same
 * ambiente_.
 */
#include "zelvo/app/porta_ia.hpp"

namespace zelvo {

SituacaoIa PortaIaClaude::consultar_status() { return tarefa_situacao_ia(*ambiente_); }

std::expected<void, ErroIa> PortaIaClaude::iniciar_login() {
  // Without the qualifier the name would find this member, which takes no argument.
  return zelvo::iniciar_login(*ambiente_);
}

std::expected<ResultadoPesquisa, ErroIa> PortaIaClaude::pesquisar(std::optional<std::string> modelo,
                                                                  std::string_view produto,
                                                                  std::string_view detalhes) {
  return tarefa_pesquisa(std::move(modelo), produto, detalhes, *ambiente_);
}

PortaIa& porta_ia_do_sistema() {
  static PortaIaClaude porta;
  return porta;
}

}  // namespace zelvo
