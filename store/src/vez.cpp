#include "vez.hpp"

#include <algorithm>
#include <map>
#include <utility>

namespace zelvo::interno {

bool VezDeGravar::pegar(std::chrono::steady_clock::time_point limite) {
  std::unique_lock trava(m_);
  const std::uint64_t eu = proximo_++;
  fila_.push_back(eu);
  const bool minha =
      cv_.wait_until(trava, limite, [&] { return !ocupada_ && fila_.front() == eu; });
  if (!minha) {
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

std::shared_ptr<VezDeGravar> vez_do_arquivo(const Banco& banco) {
  const auto& identidade = banco.identidade();
  if (!identidade) return nullptr;
  static std::mutex m;
  // Kept for the life of the process: a handful of files, and a turn must outlive every
  // connection that may still ask for it.
  static auto* vezes =
      new std::map<std::pair<std::uint64_t, std::uint64_t>, std::shared_ptr<VezDeGravar>>();
  std::lock_guard trava(m);
  auto& vez = (*vezes)[{identidade->dispositivo, identidade->inode}];
  if (!vez) vez = std::make_shared<VezDeGravar>();
  return vez;
}

}  // namespace zelvo::interno
