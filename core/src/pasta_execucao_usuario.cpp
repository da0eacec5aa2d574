#include "zelvo/core/pasta_execucao_usuario.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace zelvo {

namespace {

std::optional<std::filesystem::path> absoluta(const std::optional<std::string>& valor) {
  if (!valor || !std::filesystem::path(*valor).is_absolute()) return std::nullopt;
  return std::filesystem::path(*valor);
}

std::optional<std::filesystem::path> casa_da_conta() {
  passwd entrada{};
  passwd* achada = nullptr;
  std::vector<char> espaco(16384);
  if (::getpwuid_r(::geteuid(), &entrada, espaco.data(), espaco.size(), &achada) != 0 ||
      achada == nullptr || achada->pw_dir == nullptr) {
    return std::nullopt;
  }
  return absoluta(std::string(achada->pw_dir));
}

}  // namespace

std::optional<std::filesystem::path> pasta_execucao_usuario(const LerVariavel& ler) {
  if (auto execucao = absoluta(ler("XDG_RUNTIME_DIR"))) return execucao;
  if (auto cache = absoluta(ler("XDG_CACHE_HOME"))) return cache;
  auto casa = absoluta(ler("HOME"));
  if (!casa) casa = casa_da_conta();
  if (!casa) return std::nullopt;
  return *casa / ".cache";
}

}  // namespace zelvo
