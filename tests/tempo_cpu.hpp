#pragma once
// Time bounds for tests of hostile input. A machine busy with parallel builds and tests stretches
// wall-clock time without limit, so the bound is on this thread's CPU time, and the best of at
// most three runs: even CPU time swells under load (shared caches, slower zeroing of fresh
// pages). A run that never gets under the bound still fails.

#include <time.h>

#include <algorithm>
#include <chrono>

namespace zelvo::testes {

inline std::chrono::nanoseconds tempo_cpu_da_thread() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

// Runs `f` until one run stays under `limite` (at most three runs); returns the best CPU time.
template <class F>
std::chrono::milliseconds melhor_tempo_cpu(std::chrono::milliseconds limite, F&& f) {
  std::chrono::milliseconds melhor = std::chrono::milliseconds::max();
  for (int tentativa = 0; tentativa < 3 && melhor >= limite; ++tentativa) {
    const auto inicio = tempo_cpu_da_thread();
    f();
    melhor = std::min(melhor, std::chrono::duration_cast<std::chrono::milliseconds>(
                                  tempo_cpu_da_thread() - inicio));
  }
  return melhor;
}

}  // namespace zelvo::testes
