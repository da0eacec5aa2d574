#pragma once
// The small runtime of the task commands: one lane of worker threads per kind, so that a
// research of ten minutes never holds back a status query, an AI switch or a test alert, and the
// commands on the commands' connection never hold the window's thread while a write waits for
// the file's lock. The workers start when first needed and live for the rest of the process.

#include <array>
#include <cstdint>
#include <functional>

namespace zelvo::comandos {

// `banco`: every command that uses the commands' connection, one at a time and in the order the
// pages called them, so that a list asked for after a change shows the change.
enum class Raia : std::uint8_t { teste_alerta, situacao_ia, ativar_ia, pesquisa, banco };

// At most this many tasks of one lane run at the same time; the others wait in its queue.
inline constexpr std::array<unsigned, 5> TRABALHADORES_POR_RAIA = {2, 2, 2, 2, 1};

// Queues `tarefa` on its lane and returns at once. The task must not throw.
void lancar_tarefa(Raia raia, std::move_only_function<void()> tarefa);

}  // namespace zelvo::comandos
