#pragma once
// The program's own turn at writing one store file. Its connections (the watcher's and the
// commands') take it around every write transaction, in the order they asked for it, so that
// one of them never waits out the other's whole run of commits: SQLite's busy wait polls, and a
// writer that commits one transaction after another leaves it almost no gap to catch. With the
// turn, SQLite's own wait only ever meets other programs.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace zelvo::interno {

class VezDeGravar {
 public:
  // Waits in line for the turn; false when `limite` passed first (the place in line is given up).
  [[nodiscard]] bool pegar(std::chrono::steady_clock::time_point limite);
  void soltar();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::uint64_t> fila_;
  std::uint64_t proximo_ = 0;
  bool ocupada_ = false;
};

}  // namespace zelvo::interno
