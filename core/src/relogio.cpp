/*
 * Supplies two clocks behind one interface: a real one over the system clocks and a fake one whose
 * time moves only when told to. Both can block on a caller's condition variable until a predicate
 * holds or a deadline passes. The fake's mutex guards its time, its recorded sleeps and its wait
 * count, and each change to them signals threads watching the clock.
 */
#include "zelvo/core/relogio.hpp"

#include <algorithm>
#include <thread>

namespace zelvo {

namespace {

class RelogioReal final : public Relogio {
 public:
  Ponto agora() override { return std::chrono::steady_clock::now(); }
  Parede agora_parede() override { return std::chrono::system_clock::now(); }
  void dormir(Duracao d) override { std::this_thread::sleep_for(d); }
  bool esperar_ate(std::unique_lock<std::mutex>& trava, std::condition_variable& cv,
                   const Prazo& prazo, const std::function<bool()>& pronto) override {
    if (!prazo.parede) return cv.wait_until(trava, prazo.monotono, pronto);
    for (;;) {
      // Tested before the deadline, so a condition that is already true wins even when time has
      // run out.
      if (pronto()) return true;
      const Ponto agora = std::chrono::steady_clock::now();
      if (agora >= prazo.monotono || agora_parede() >= *prazo.parede) return false;
      // Sleeps at most PASSO_PAREDE at a time, so a jump of the wall clock is noticed on the next
      // turn.
      cv.wait_until(trava, std::min(prazo.monotono, agora + PASSO_PAREDE));
    }
  }
};

}  // namespace

Relogio& relogio_real() {
  static RelogioReal relogio;
  return relogio;
}

RelogioFalso::RelogioFalso(Parede inicio_parede)
    : agora_(std::chrono::steady_clock::time_point{} + std::chrono::hours(1000)),
      parede0_(inicio_parede),
      ponto0_(agora_) {}

Relogio::Ponto RelogioFalso::agora() {
  std::lock_guard trava(m_);
  return agora_;
}

Relogio::Parede RelogioFalso::agora_parede() {
  std::lock_guard trava(m_);
  // Advancing 2 h and then jumping the wall by -1 h leaves this 1 h later, while `agora` is 2 h
  // later.
  return parede0_ + std::chrono::duration_cast<Parede::duration>(agora_ - ponto0_);
}

void RelogioFalso::dormir(Duracao d) {
  {
    std::lock_guard trava(m_);
    sonos_.push_back(d);
    if (d > Duracao::zero()) agora_ += d;
  }
  mudou_.notify_all();
}

bool RelogioFalso::esperar_ate(std::unique_lock<std::mutex>& trava, std::condition_variable& cv,
                               const Prazo& prazo, const std::function<bool()>& pronto) {
  {
    std::lock_guard t(m_);
    ++esperas_;
    ultimo_prazo_ = prazo.monotono;
  }
  mudou_.notify_all();
  for (;;) {
    if (pronto()) return true;
    if (agora() >= prazo.monotono) return false;
    if (prazo.parede && agora_parede() >= *prazo.parede) return false;
    // Advancing the fake signals `mudou_`, not `cv`, so the deadline is polled every real
    // millisecond.
    cv.wait_for(trava, std::chrono::milliseconds(1));
  }
}

void RelogioFalso::avancar(Duracao d) {
  {
    std::lock_guard trava(m_);
    if (d > Duracao::zero()) agora_ += d;
  }
  mudou_.notify_all();
}

void RelogioFalso::saltar_parede(Duracao d) {
  {
    std::lock_guard trava(m_);
    parede0_ += std::chrono::duration_cast<Parede::duration>(d);
  }
  mudou_.notify_all();
}

void RelogioFalso::avancar_ate(Ponto p) {
  {
    std::lock_guard trava(m_);
    if (p > agora_) agora_ = p;
  }
  mudou_.notify_all();
}

std::uint64_t RelogioFalso::esperas() const {
  std::lock_guard trava(m_);
  return esperas_;
}

std::optional<Relogio::Ponto> RelogioFalso::aguardar_espera(std::uint64_t vistas,
                                                            std::chrono::milliseconds limite) {
  std::unique_lock trava(m_);
  // Pass a count read from `esperas` beforehand: a wait registered in between already satisfies
  // the test.
  if (!mudou_.wait_for(trava, limite, [&] { return esperas_ > vistas; })) return std::nullopt;
  return ultimo_prazo_;
}

std::vector<Relogio::Duracao> RelogioFalso::sonos() const {
  std::lock_guard trava(m_);
  return sonos_;
}

}  // namespace zelvo
