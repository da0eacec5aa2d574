#include "zelvo/app/tarefas.hpp"

#include <fmt/format.h>

#include <array>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "zelvo/core/verificar.hpp"

namespace zelvo::comandos {

namespace {

using Relogio = std::chrono::steady_clock;

thread_local std::optional<Raia> raia_desta_thread;
thread_local Relogio::time_point inicio_desta_tarefa{};

struct Tarefa {
  std::move_only_function<void()> funcao;
  Relogio::time_point enfileirada;
};

// A task that throws must not end the process nor its worker: the worker goes on with the queue.
void rodar(Tarefa& tarefa) {
  inicio_desta_tarefa = tarefa.enfileirada;
  try {
    tarefa.funcao();
  } catch (const std::exception& e) {
    std::fputs(fmt::format("zelvo: uma tarefa falhou: {}\n", e.what()).c_str(), stderr);
  } catch (...) {
    std::fputs("zelvo: uma tarefa falhou: exceção desconhecida\n", stderr);
  }
  tarefa.funcao = nullptr;  // what the task captured goes before the lane's lock is taken again
}

class RaiaDeTrabalho {
 public:
  RaiaDeTrabalho(Raia raia, unsigned maximo) : raia_(raia), maximo_(maximo) {}

  void lancar(std::move_only_function<void()> funcao) {
    std::unique_lock trava(m_);
    fila_.push_back(Tarefa{std::move(funcao), Relogio::now()});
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
    raia_desta_thread = raia_;
    std::unique_lock trava(m_);
    for (;;) {
      ++ociosos_;
      cv_.wait(trava, [this] { return !fila_.empty(); });
      --ociosos_;
      Tarefa tarefa = std::move(fila_.front());
      fila_.pop_front();
      trava.unlock();
      rodar(tarefa);
      trava.lock();
    }
  }

  const Raia raia_;
  const unsigned maximo_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Tarefa> fila_;
  unsigned trabalhadores_ = 0;
  unsigned ociosos_ = 0;
};

// Never destroyed: its workers may still be inside a research when the process ends, and an
// exit must not wait for them.
std::array<RaiaDeTrabalho, TRABALHADORES_POR_RAIA.size()>& raias() {
  static auto* r = [] {
    return [&]<std::size_t... i>(std::index_sequence<i...>) {
      return new std::array<RaiaDeTrabalho, sizeof...(i)>{
          RaiaDeTrabalho(static_cast<Raia>(i), TRABALHADORES_POR_RAIA[i])...};
    }
    (std::make_index_sequence<TRABALHADORES_POR_RAIA.size()>());
  }();
  return *r;
}

}  // namespace

void lancar_tarefa(Raia raia, std::move_only_function<void()> tarefa) {
  raias()[static_cast<std::size_t>(raia)].lancar(std::move(tarefa));
}

std::optional<Raia> raia_atual() { return raia_desta_thread; }

std::chrono::steady_clock::time_point inicio_da_tarefa() {
  return raia_desta_thread ? inicio_desta_tarefa : Relogio::now();
}

void conferir_raia([[maybe_unused]] Raia raia, [[maybe_unused]] const char* o_que) {
#ifndef NDEBUG
  if (raia_desta_thread != raia) falha_fatal(o_que, "usada fora da sua raia");
#endif
}

}  // namespace zelvo::comandos
