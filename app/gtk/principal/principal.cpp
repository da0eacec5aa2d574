#include "principal.hpp"

#include <glib.h>

#include <thread>
#include <utility>

namespace zelvo::interno {

namespace {

std::thread::id& thread_principal() {
  static std::thread::id id = std::this_thread::get_id();
  return id;
}

using Tarefa = std::function<void()>;

gboolean rodar_tarefa(gpointer dados) {
  (*static_cast<Tarefa*>(dados))();
  return G_SOURCE_REMOVE;
}
void soltar_tarefa(gpointer dados) { delete static_cast<Tarefa*>(dados); }

}  // namespace

void marcar_thread_principal() { thread_principal(); }

bool na_thread_principal() { return std::this_thread::get_id() == thread_principal(); }

void no_principal(std::function<void()> f) {
  if (na_thread_principal()) {
    f();
    return;
  }
  // No lock of the caller's is held here: the main thread may take any of them meanwhile.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, rodar_tarefa, new Tarefa(std::move(f)),
                             soltar_tarefa);
}

}  // namespace zelvo::interno
