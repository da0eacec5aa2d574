/*
 * Keeps a second copy of the program from running, through an exclusive flock that lasts while the
 * returned Descritor stays open.
 */
#include "zelvo/app/trava_instancia.hpp"

#include <fmt/format.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace zelvo {

std::expected<Descritor, FalhaTrava> tomar_trava_instancia(const PastaPrivada& pasta) {
  auto fd = pasta.abrir_arquivo(ARQUIVO_TRAVA, "a trava");
  if (!fd) return std::unexpected(FalhaTrava{false, std::move(fd.error())});
  const auto arquivo = pasta.caminho() / ARQUIVO_TRAVA;
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, the one case reported with
  // `true`; an interrupting signal only means another try.
  while (::flock(fd->get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) {
      return std::unexpected(
          FalhaTrava{true, fmt::format("o programa já está aberto (trava {})", arquivo.string())});
    }
    return std::unexpected(FalhaTrava{false, fmt::format("não foi possível travar {}: {}",
                                                         arquivo.string(), std::strerror(errno))});
  }
  return std::move(*fd);
}

}  // namespace zelvo
