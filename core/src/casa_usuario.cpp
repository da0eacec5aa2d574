/*
 * Finds the user's home, data and cache directories from variables read through `ler`, falling
 * back to the account database for the home. Unset, empty and relative values are passed over, so
 * a returned path is absolute.
 */
#include "zelvo/core/casa_usuario.hpp"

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
  // A zero result with a null `achada` means the account has no entry, so both are checked.
  // `pw_dir` points into `espaco` and is copied before the buffer goes away.
  if (::getpwuid_r(::geteuid(), &entrada, espaco.data(), espaco.size(), &achada) != 0 ||
      achada == nullptr || achada->pw_dir == nullptr) {
    return std::nullopt;
  }
  return absoluta(std::string(achada->pw_dir));
}

}  // namespace

std::optional<std::filesystem::path> casa_do_usuario(const LerVariavel& ler) {
  if (auto casa = absoluta(ler("HOME"))) return casa;
  return casa_da_conta();
}

std::optional<std::filesystem::path> dados_do_usuario(const LerVariavel& ler) {
  if (auto dados = absoluta(ler("XDG_DATA_HOME"))) return dados;
  auto casa = casa_do_usuario(ler);
  if (!casa) return std::nullopt;
  return *casa / ".local" / "share";
}

std::optional<std::filesystem::path> cache_do_usuario(const LerVariavel& ler) {
  if (auto cache = absoluta(ler("XDG_CACHE_HOME"))) return cache;
  auto casa = casa_do_usuario(ler);
  if (!casa) return std::nullopt;
  return *casa / ".cache";
}

}  // namespace zelvo
