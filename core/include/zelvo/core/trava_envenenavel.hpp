#pragma once
// A value shared between threads behind a mutex that remembers when a holder ended abnormally
// (an exception unwound through the scope that held the lock). From then on the value may be
// half-updated, so nobody gets it again: every later `travar` reports the poisoning for the rest
// of the run, and the caller takes the fallback path of its own.

#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <thread>
#include <utility>

namespace zelvo {

struct TravaEnvenenada {
  bool operator==(const TravaEnvenenada&) const = default;
};

template <typename T>
class Envenenavel {
 public:
  template <typename... A>
  explicit Envenenavel(A&&... args) : valor_(std::forward<A>(args)...) {}
  Envenenavel(const Envenenavel&) = delete;
  Envenenavel& operator=(const Envenenavel&) = delete;

  class Guarda {
   public:
    Guarda(Guarda&& outra) noexcept
        : dono_(std::exchange(outra.dono_, nullptr)), excecoes_(outra.excecoes_) {}
    Guarda& operator=(Guarda&&) = delete;
    Guarda(const Guarda&) = delete;
    Guarda& operator=(const Guarda&) = delete;
    ~Guarda() {
      if (!dono_) return;
      if (std::uncaught_exceptions() > excecoes_) dono_->envenenada_.store(true);
      dono_->dono_thread_.store(std::thread::id{});
      dono_->m_.unlock();
    }

    T& operator*() const { return dono_->valor_; }
    T* operator->() const { return &dono_->valor_; }

   private:
    friend class Envenenavel;
    explicit Guarda(Envenenavel* dono) : dono_(dono), excecoes_(std::uncaught_exceptions()) {}
    Envenenavel* dono_;
    int excecoes_;
  };

  // Takes the lock. When it is poisoned the lock is released again at once and nothing is handed
  // out.
  [[nodiscard]] std::expected<Guarda, TravaEnvenenada> travar() {
    m_.lock();
    if (envenenada_.load()) {
      m_.unlock();
      return std::unexpected(TravaEnvenenada{});
    }
    dono_thread_.store(std::this_thread::get_id());
    return Guarda(this);
  }

  bool envenenada() const { return envenenada_.load(); }

  // Someone holds the lock at this moment (used to check that calls are made with it free).
  bool ocupada() const { return dono_thread_.load() != std::thread::id{}; }

 private:
  std::mutex m_;
  std::atomic<bool> envenenada_{false};
  std::atomic<std::thread::id> dono_thread_{};
  T valor_;
};

}  // namespace zelvo
