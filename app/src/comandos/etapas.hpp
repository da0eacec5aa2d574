#pragma once
// A task command whose work crosses lanes: each step runs on its lane and either answers or hands
// the rest of the work, with the answer still owed, to the lane of the next step. No lane waits
// for another: the tool's minutes never hold the store's lane, and a step queued on a lane keeps
// the place of the click that led to it.

#include <functional>
#include <utility>
#include <variant>

#include "zelvo/app/comandos.hpp"
#include "zelvo/app/tarefas.hpp"

namespace zelvo::comandos {

struct Etapa;
// The reply, or the step that follows.
using Desfecho = std::variant<ResultadoComando, Etapa>;

struct Etapa {
  Raia raia;
  std::move_only_function<Desfecho()> passo;
};

// `passo` next, on `raia`.
inline Desfecho depois(Raia raia, std::move_only_function<Desfecho()> passo) {
  return Etapa{raia, std::move(passo)};
}

}  // namespace zelvo::comandos
