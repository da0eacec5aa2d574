#pragma once
// An unbounded channel between threads: any number of senders, one receiver. Sending never
// blocks; the channel closes when the last sender is gone, and the receiver still gets what was
// queued before that. The receive waits until a deadline on the clock of `Relogio`.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

#include "zelvo/core/relogio.hpp"

namespace zelvo {

// The receiving side is gone: nobody will ever read what is sent.
struct FilaSemReceptor {
  bool operator==(const FilaSemReceptor&) const = default;
};

// Why a receive ended without a message.
enum class FimEspera {
  prazo,    // the deadline passed
  fechada,  // every sender is gone and nothing is queued
};

namespace interno {

template <typename T>
struct EstadoFila {
  std::mutex m;
  std::condition_variable cv;
  std::deque<T> fila;
  std::size_t emissores = 1;
  bool receptor_vivo = true;
};

}  // namespace interno

template <typename T>
class Emissor;
template <typename T>
class Receptor;
template <typename T>
std::pair<Emissor<T>, Receptor<T>> criar_fila();

template <typename T>
class Emissor {
 public:
  Emissor() = default;
  Emissor(const Emissor& outro) : e_(outro.e_) {
    if (e_) {
      std::lock_guard trava(e_->m);
      ++e_->emissores;
    }
  }
  Emissor(Emissor&& outro) noexcept : e_(std::move(outro.e_)) {}
  Emissor& operator=(Emissor outro) noexcept {
    soltar();
    e_ = std::move(outro.e_);
    return *this;
  }
  ~Emissor() { soltar(); }

  [[nodiscard]] std::expected<void, FilaSemReceptor> enviar(T valor) const {
    if (!e_) return std::unexpected(FilaSemReceptor{});
    {
      std::lock_guard trava(e_->m);
      if (!e_->receptor_vivo) return std::unexpected(FilaSemReceptor{});
      e_->fila.push_back(std::move(valor));
    }
    e_->cv.notify_all();
    return {};
  }

 private:
  template <typename U>
  friend std::pair<Emissor<U>, Receptor<U>> criar_fila();
  explicit Emissor(std::shared_ptr<interno::EstadoFila<T>> e) : e_(std::move(e)) {}

  void soltar() noexcept {
    if (!e_) return;
    bool ultimo;
    {
      std::lock_guard trava(e_->m);
      ultimo = --e_->emissores == 0;
    }
    if (ultimo) e_->cv.notify_all();
    e_.reset();
  }

  std::shared_ptr<interno::EstadoFila<T>> e_;
};

template <typename T>
class Receptor {
 public:
  Receptor() = default;
  Receptor(Receptor&&) noexcept = default;
  Receptor& operator=(Receptor&& outro) noexcept {
    soltar();
    e_ = std::move(outro.e_);
    return *this;
  }
  Receptor(const Receptor&) = delete;
  Receptor& operator=(const Receptor&) = delete;
  ~Receptor() { soltar(); }

  // Next message; waits until `prazo` on `relogio`'s clocks (not at all when it passed).
  [[nodiscard]] std::expected<T, FimEspera> receber_ate(const Relogio::Prazo& prazo,
                                                        Relogio& relogio) {
    if (!e_) return std::unexpected(FimEspera::fechada);
    std::unique_lock trava(e_->m);
    relogio.esperar_ate(trava, e_->cv, prazo,
                        [this] { return !e_->fila.empty() || e_->emissores == 0; });
    if (!e_->fila.empty()) {
      T valor = std::move(e_->fila.front());
      e_->fila.pop_front();
      return valor;
    }
    return std::unexpected(e_->emissores == 0 ? FimEspera::fechada : FimEspera::prazo);
  }

 private:
  template <typename U>
  friend std::pair<Emissor<U>, Receptor<U>> criar_fila();
  explicit Receptor(std::shared_ptr<interno::EstadoFila<T>> e) : e_(std::move(e)) {}

  void soltar() noexcept {
    if (!e_) return;
    {
      std::lock_guard trava(e_->m);
      e_->receptor_vivo = false;
      e_->fila.clear();
    }
    e_.reset();
  }

  std::shared_ptr<interno::EstadoFila<T>> e_;
};

template <typename T>
std::pair<Emissor<T>, Receptor<T>> criar_fila() {
  auto estado = std::make_shared<interno::EstadoFila<T>>();
  return {Emissor<T>(estado), Receptor<T>(estado)};
}

}  // namespace zelvo
