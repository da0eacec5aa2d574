#include "zelvo/core/pasta_execucao_usuario.hpp"

namespace zelvo {

namespace {

std::optional<std::filesystem::path> absoluta(const std::optional<std::string>& valor) {
  if (!valor || !std::filesystem::path(*valor).is_absolute()) return std::nullopt;
  return std::filesystem::path(*valor);
}

}  // namespace

std::optional<std::filesystem::path> pasta_execucao_usuario(const LerVariavel& ler) {
  if (auto execucao = absoluta(ler("XDG_RUNTIME_DIR"))) return execucao;
  return cache_do_usuario(ler);
}

}  // namespace zelvo
