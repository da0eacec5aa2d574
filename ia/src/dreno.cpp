/*
 * Moves bytes from a pipe into a string, up to 64 KiB per read, and reports why it stopped. The
 * limit counts what destino already held on entry.
 */
#include "dreno.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace zelvo::interno {

FimDreno drenar(int fd, std::string& destino, std::size_t limite,
                std::chrono::steady_clock::time_point prazo) {
  std::array<char, 65536> buf;
  for (;;) {
    if (destino.size() > limite) return FimDreno::excesso;
    // One byte past the limit is enough to know it was passed.
    const std::size_t falta = limite + 1 - destino.size();
    const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), falta));
    if (n > 0) {
      destino.append(buf.data(), static_cast<std::size_t>(n));
      // Tested only after data arrived, so a dry pipe gives vazio even past the deadline.
      if (std::chrono::steady_clock::now() >= prazo && destino.size() <= limite) {
        return FimDreno::prazo;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return FimDreno::vazio;
    return FimDreno::fechado;
  }
}

}  // namespace zelvo::interno
