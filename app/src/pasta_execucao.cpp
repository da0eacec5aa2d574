/*
 * Opens the app's private runtime folder, under the user's runtime folder or else under the
 * temporary one, where the effective user id in the name keeps users apart. A failed open does not
 * try the other place.
 */
#include "zelvo/app/pasta_execucao.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include "zelvo/app/manifesto.hpp"
#include "zelvo/core/pasta_execucao_usuario.hpp"

namespace zelvo {

std::expected<PastaPrivada, std::string> pasta_privada_execucao(
    const LerVariavel& ler, const std::filesystem::path& temporaria) {
  if (auto base = pasta_execucao_usuario(ler)) return PastaPrivada::abrir(*base / ID_APLICACAO);
  return PastaPrivada::abrir(temporaria / fmt::format("{}-{}", ID_APLICACAO, ::geteuid()));
}

std::expected<PastaPrivada, std::string> pasta_privada_execucao() {
  return pasta_privada_execucao(variavel_do_processo);
}

}  // namespace zelvo
