#pragma once
// The small runtime of the task commands: lanes of worker threads, each with its own order, so
// that the commands on the store never hold the window's thread while a write waits for the
// file's lock, a research of ten minutes never holds back a status query or an AI switch, and a
// list never waits behind a write that waits for another program. The workers start when first
// needed and live for the rest of the process.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace zelvo::comandos {

enum class Raia : std::uint8_t {
  // Every use of the commands' connection, one at a time and in the order asked for, so that a
  // command that reads after a change (the test sound after the sound's choice) sees it.
  banco,
  // The page's lists and the status, on the commands' second connection.
  leitura,
  // The AI commands in the order of the clicks: the tool's status query of each, before its
  // store step is handed to `banco`, so that a switch's last click is the one that stays.
  ia,
  // The tool's research runs, off every order: they take minutes.
  pesquisa,
};

// At most this many tasks of one lane run at the same time; the others wait in its queue.
inline constexpr std::array<unsigned, 4> TRABALHADORES_POR_RAIA = {1, 1, 1, 2};

// Queues `tarefa` on its lane and returns at once. What a task throws is written to standard
// error and ends that task only.
void lancar_tarefa(Raia raia, std::move_only_function<void()> tarefa);

// The lane whose worker runs the calling thread; none off every lane.
std::optional<Raia> raia_atual();

// When the task running on this thread was queued: a wait it does counts from there.
std::chrono::steady_clock::time_point inicio_da_tarefa();

// In builds with assertions: ends the program unless the caller runs on `raia` (a connection
// used from two threads at once is corrupted without a word).
void conferir_raia(Raia raia, const char* o_que);

}  // namespace zelvo::comandos
