/*
 * Hands out the write turn by ticket: callers queue a number, and one enters only when its number
 * is first and the turn is free.
 */
#include "vez.hpp"

#include <algorithm>

namespace zelvo::interno {

bool VezDeGravar::pegar(std::chrono::steady_clock::time_point limite) {
  std::unique_lock trava(m_);
  const std::uint64_t eu = proximo_++;
  fila_.push_back(eu);
  const bool minha =
      cv_.wait_until(trava, limite, [&] { return !ocupada_ && fila_.front() == eu; });
  if (!minha) {
    // A ticket left behind would block everyone after it.
    fila_.erase(std::ranges::find(fila_, eu));
    trava.unlock();
    cv_.notify_all();  // the one behind may be first now
    return false;
  }
  fila_.pop_front();
  ocupada_ = true;
  return true;
}

void VezDeGravar::soltar() {
  {
    std::lock_guard trava(m_);
    ocupada_ = false;
  }
  cv_.notify_all();
}

}  // namespace zelvo::interno
