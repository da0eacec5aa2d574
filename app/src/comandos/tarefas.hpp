#pragma once
// The small runtime of the four task commands: one lane of worker threads per kind, so that a
// research of ten minutes never holds back a status query, an AI switch or a test alert. The
// workers start when first needed and live for the rest of the process.

#include <cstdint>
#include <functional>

namespace zelvo::comandos {

enum class Raia : std::uint8_t { teste_alerta, situacao_ia, ativar_ia, pesquisa };

// At most this many tasks of one lane run at the same time; the others wait in its queue.
inline constexpr unsigned TRABALHADORES_POR_RAIA = 2;

// Queues `tarefa` on its lane and returns at once. The task must not throw.
void lancar_tarefa(Raia raia, std::move_only_function<void()> tarefa);

}  // namespace zelvo::comandos
