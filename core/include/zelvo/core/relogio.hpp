#pragma once
// All waiting of the background work goes through one clock object, so that the schedule (minutes
// between cycles, pauses between searches) can be driven by a fake clock in tests instead of by
// real time. Intervals and deadlines are on the monotonic clock; the wall clock only stamps
// instants that are shown or stored.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace zelvo {

class Relogio {
 public:
  using Ponto = std::chrono::steady_clock::time_point;
  using Duracao = std::chrono::steady_clock::duration;
  using Parede = std::chrono::system_clock::time_point;

  // A deadline on the monotonic clock and, when given, on the wall clock too: a wait ends at the
  // first of them. The monotonic clock stands still while the machine is suspended and the wall
  // clock does not, so only the wall deadline notices that a suspend outlasted the wait.
  struct Prazo {
    Ponto monotono;
    std::optional<Parede> parede;

    // Implicit: most waits have a monotonic deadline only.
    Prazo(Ponto m) : monotono(m) {}
    Prazo(Ponto m, Parede p) : monotono(m), parede(p) {}
  };

  virtual ~Relogio() = default;

  virtual Ponto agora() = 0;          // monotonic now
  virtual Parede agora_parede() = 0;  // wall-clock now (UTC)
  virtual void dormir(Duracao d) = 0;

  // Waits on `cv` (with `trava` held on entry and on return) until `pronto()` holds or `prazo`
  // is reached; a deadline already passed returns at once. Returns `pronto()`. Whoever makes
  // `pronto()` true must notify `cv` while holding, or after having held, the mutex of `trava`.
  // The real clock meets a wall deadline within a few seconds (`PASSO_PAREDE`).
  virtual bool esperar_ate(std::unique_lock<std::mutex>& trava, std::condition_variable& cv,
                           const Prazo& prazo, const std::function<bool()>& pronto) = 0;
};

// How often the real clock looks at the wall clock during a wait with a wall deadline: no timer
// of the monotonic clock fires across a suspend, so this bounds how late such a wait ends after
// the machine resumes.
inline constexpr std::chrono::seconds PASSO_PAREDE{5};

// The process's real clocks.
Relogio& relogio_real();

// A clock that moves only when told to. `dormir` moves it at once by the duration asked (and
// records it), so paced work runs without waiting; waits end when `avancar`/`avancar_ate` reach
// their deadline. Safe to use from several threads.
class RelogioFalso final : public Relogio {
 public:
  // The wall clock starts at `inicio_parede`; the monotonic one at an arbitrary point.
  explicit RelogioFalso(Parede inicio_parede);

  Ponto agora() override;
  Parede agora_parede() override;
  void dormir(Duracao d) override;
  bool esperar_ate(std::unique_lock<std::mutex>& trava, std::condition_variable& cv,
                   const Prazo& prazo, const std::function<bool()>& pronto) override;

  void avancar(Duracao d);
  // Moves the wall clock alone, forwards or backwards, as a suspend or a clock correction does.
  void saltar_parede(Duracao d);
  // Moves to `p` (never backwards).
  void avancar_ate(Ponto p);

  // How many times `esperar_ate` has been entered so far.
  std::uint64_t esperas() const;
  // Blocks (for at most `limite` of real time) until `esperar_ate` has been entered more than
  // `vistas` times and that wait is still pending or over; returns the deadline of that wait, or
  // none when the limit ran out.
  std::optional<Ponto> aguardar_espera(std::uint64_t vistas,
                                       std::chrono::milliseconds limite = std::chrono::seconds(30));

  std::vector<Duracao> sonos() const;

 private:
  mutable std::mutex m_;
  std::condition_variable mudou_;
  Ponto agora_;
  Parede parede0_;
  Ponto ponto0_;
  std::uint64_t esperas_ = 0;
  Ponto ultimo_prazo_{};
  std::vector<Duracao> sonos_;
};

}  // namespace zelvo
