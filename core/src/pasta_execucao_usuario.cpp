/*
 * Chooses the user's runtime folder: XDG_RUNTIME_DIR when it is absolute and pasta_nao_exclusiva
 * finds no objection, otherwise the answer of cache_do_usuario.
 */
#include "zelvo/core/pasta_execucao_usuario.hpp"

#include <fmt/format.h>

#include "zelvo/core/pasta_privada.hpp"

namespace zelvo {

namespace {

std::optional<std::filesystem::path> absoluta(const std::optional<std::string>& valor) {
  if (!valor || !std::filesystem::path(*valor).is_absolute()) return std::nullopt;
  return std::filesystem::path(*valor);
}

}  // namespace

std::optional<std::string> execucao_recusada(const LerVariavel& ler) {
  const auto execucao = absoluta(ler("XDG_RUNTIME_DIR"));
  if (!execucao) return std::nullopt;
  const auto motivo = pasta_nao_exclusiva(*execucao);
  if (!motivo) return std::nullopt;
  return fmt::format("a pasta de execução {} (XDG_RUNTIME_DIR) não é só deste usuário: {}",
                     execucao->string(), *motivo);
}

std::optional<std::filesystem::path> pasta_execucao_usuario(const LerVariavel& ler) {
  // The path is tested first because execucao_recusada also returns nullopt for an unset or
  // relative variable, which is no approval.
  if (auto execucao = absoluta(ler("XDG_RUNTIME_DIR")); execucao && !execucao_recusada(ler)) {
    return execucao;
  }
  return cache_do_usuario(ler);
}

}  // namespace zelvo
