#pragma once
// One pass of draining a child's output pipe, its own step so that the limits it enforces can be
// shown on a source that never runs dry.

#include <chrono>
#include <cstddef>
#include <string>

namespace zelvo::interno {

enum class FimDreno {
  vazio,    // nothing more to read for now
  fechado,  // end of stream, or a read error: the pipe is done, what was read stays
  prazo,    // `prazo` came while data kept arriving
  excesso,  // `destino` holds more than `limite` bytes
};

// Reads from the non-blocking `fd` into `destino` until it would block, it ends, `prazo` passes
// or `destino` holds `limite` + 1 bytes. A writer that keeps up would otherwise keep this loop
// (and our memory) going for as long as it likes.
FimDreno drenar(int fd, std::string& destino, std::size_t limite,
                std::chrono::steady_clock::time_point prazo);

}  // namespace zelvo::interno
