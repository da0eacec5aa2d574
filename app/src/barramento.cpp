/*
 * Finds out whether a session bus is announced by the environment or present as "bus" in the
 * user's runtime folder, and only when neither holds returns a substitute D-Bus address.
 */
#include "zelvo/app/barramento.hpp"

#include <fmt/format.h>

#include <system_error>

#include "zelvo/core/pasta_execucao_usuario.hpp"

namespace zelvo {

std::optional<std::string> endereco_sem_barramento(const LerVariavel& ler,
                                                   const PastaPrivada* privada) {
  if (auto endereco = ler("DBUS_SESSION_BUS_ADDRESS"); endereco && !endereco->empty()) {
    return std::nullopt;
  }
  if (!execucao_recusada(ler)) {
    if (auto execucao = pasta_execucao_usuario(ler)) {
      std::error_code erro;
      // With the error code a failed check does not throw; it counts as no bus.
      if (std::filesystem::exists(*execucao / "bus", erro)) return std::nullopt;
    }
  }
  // Nothing can exist below /dev/null, which is not a folder.
  const std::filesystem::path nenhum =
      privada != nullptr ? privada->caminho() / "sem-barramento"
                         : std::filesystem::path("/dev/null/zelvo-sem-barramento");
  return fmt::format("unix:path={}", nenhum.string());
}

}  // namespace zelvo
