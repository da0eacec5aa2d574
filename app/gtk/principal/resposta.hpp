#pragma once
// The answer of one page call. The dispatcher answers a call at once, while it still runs on the
// main thread, or later from a task on another thread; the answer reaches the page once, and on
// the main thread. GLib only: the engine's side of the call is the `Destino`.

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "principal.hpp"
#include "zelvo/app/comandos.hpp"

namespace zelvo::interno {

// `Destino` holds the engine's handles of the call and answers it with
// `enviar(const ResultadoComando&)`. Those handles may be touched and released on the main
// thread only: the state is built there and its last reference always goes there.
template <class Destino>
struct EstadoResposta {
  template <class... Args>
  explicit EstadoResposta(Args&&... args) : destino(std::forward<Args>(args)...) {}
  EstadoResposta(const EstadoResposta&) = delete;
  EstadoResposta& operator=(const EstadoResposta&) = delete;

  Destino destino;
  bool sincrono = true;  // still inside the dispatcher's call
  bool enviada = false;
  std::optional<ResultadoComando> guardado;

  void enviar(const ResultadoComando& resultado) {
    if (enviada) return;
    enviada = true;
    destino.enviar(resultado);
  }

  // The dispatcher has returned: an answer it gave meanwhile goes now.
  void fim_do_despacho() {
    sincrono = false;
    if (guardado) enviar(*guardado);
  }
};

// How a task reaches the main thread; `no_principal` but in the tests.
using PostarNoPrincipal = std::function<void(std::function<void()>)>;

// The responder of one call. Whichever thread answers hands its reference to the task it posts
// and keeps none, so that the main thread, which runs the task and then frees it, drops the last
// one: a worker that still held a copy while the task ran would release the engine's handles on
// its own thread.
template <class Destino>
Respondedor respondedor_da_chamada(std::shared_ptr<EstadoResposta<Destino>> estado,
                                   PostarNoPrincipal postar = no_principal) {
  return Respondedor(
      [estado = std::move(estado), postar = std::move(postar)](ResultadoComando resultado) mutable {
        postar([estado = std::move(estado), resultado = std::move(resultado)] {
          if (estado->sincrono) {
            estado->guardado = resultado;
          } else {
            estado->enviar(resultado);
          }
        });
      });
}

}  // namespace zelvo::interno
