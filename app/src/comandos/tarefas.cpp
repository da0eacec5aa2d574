#include "comandos/tarefas.hpp"

#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "zelvo/core/verificar.hpp"

namespace zelvo::comandos {

namespace {

class RaiaDeTrabalho {
 public:
  explicit RaiaDeTrabalho(unsigned maximo) : maximo_(maximo) {}

  void lancar(std::move_only_function<void()> tarefa) {
    std::unique_lock trava(m_);
    fila_.push_back(std::move(tarefa));
    if (fila_.size() <= ociosos_ || trabalhadores_ >= maximo_) {
      trava.unlock();
      cv_.notify_one();
      return;
    }
    ++trabalhadores_;
    trava.unlock();
    try {
      std::thread([this] { trabalhar(); }).detach();
    } catch (const std::system_error& e) {
      std::lock_guard t(m_);
      --trabalhadores_;
      // With a worker left the task still runs; with none it never would.
      if (trabalhadores_ == 0) falha_fatal("não consegui iniciar uma tarefa", e.what());
    }
  }

 private:
  void trabalhar() {
    std::unique_lock trava(m_);
    for (;;) {
      ++ociosos_;
      cv_.wait(trava, [this] { return !fila_.empty(); });
      --ociosos_;
      std::move_only_function<void()> tarefa = std::move(fila_.front());
      fila_.pop_front();
      trava.unlock();
      tarefa();
      tarefa = nullptr;  // what the task captured goes before the lock is taken again
      trava.lock();
    }
  }

  const unsigned maximo_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::move_only_function<void()>> fila_;
  unsigned trabalhadores_ = 0;
  unsigned ociosos_ = 0;
};

// Never destroyed: its workers may still be inside a research when the process ends, and an
// exit must not wait for them.
std::array<RaiaDeTrabalho, TRABALHADORES_POR_RAIA.size()>& raias() {
  static auto* r = [] {
    return [&]<std::size_t... i>(std::index_sequence<i...>) {
      return new std::array<RaiaDeTrabalho, sizeof...(i)>{
          RaiaDeTrabalho(TRABALHADORES_POR_RAIA[i])...};
    }
    (std::make_index_sequence<TRABALHADORES_POR_RAIA.size()>());
  }();
  return *r;
}

}  // namespace

void lancar_tarefa(Raia raia, std::move_only_function<void()> tarefa) {
  raias()[static_cast<std::size_t>(raia)].lancar(std::move(tarefa));
}

}  // namespace zelvo::comandos
