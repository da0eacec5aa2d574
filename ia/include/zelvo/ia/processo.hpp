#pragma once
// Running the AI tool as a child process: argument vector only (never a shell), the child in a
// session and process group of its own, both output streams drained while it runs, and the whole
// group killed at the limit, when either stream passes its cap, or when leftovers keep the pipes
// open after the child exited.

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/ia/ambiente.hpp"
#include "zelvo/ia/erro.hpp"

namespace zelvo {

// How a finished child ended: its exit code, or the signal that ended it.
struct Termino {
  bool por_sinal = false;
  int numero = 0;  // the exit code, or the signal's number
  bool operator==(const Termino&) const = default;

  bool sem_falha() const { return !por_sinal && numero == 0; }
  // "a ferramenta terminou com o código 2", "a ferramenta terminou com o sinal 9".
  std::string texto() const;
};

struct SaidaProcesso {
  std::string stdout;  // empty when the stream was not valid UTF-8
  std::string stderr;  // likewise
  // A stream that was not valid UTF-8, its bad bytes replaced by U+FFFD: never an answer of the
  // tool, only something to show when the run fails.
  std::optional<std::string> stdout_reparado;
  std::optional<std::string> stderr_reparado;
  Termino termino;
};

inline constexpr int INTERVALO_POLL_MS = 200;

// The most either stream may hold. The tool's answers are a few KiB of JSON; a tool that prints
// without end would otherwise take our memory with it. Passing it kills the group: FalhaAoRodar.
inline constexpr std::size_t LIMITE_FLUXO_BYTES = std::size_t{4} << 20;

// The private working folder of the runs: "zelvo-platform-ia" under the user's runtime folder
// (pasta_execucao_usuario: XDG_RUNTIME_DIR, else the user's cache folder), or
// "zelvo-platform-ia-<uid>" under the temporary folder when not even a home folder is known.
// Created with mode 0700 when missing and refused unless it is a real directory (not a link) owned
// by us and not writable by others.
[[nodiscard]] std::expected<std::string, ErroIa> pasta_de_trabalho(
    const Ambiente& amb = ambiente_do_sistema());

// Runs `programa` with `args`, `entrada` (if any) on standard input, in the working folder, with no
// descriptor of ours beyond its three standard streams, and waits until it exits or `limite_s`
// seconds have passed (then the group is killed and the result is TempoEsgotado). How the child
// ended is kept for failure texts only; it never makes a run fail.
[[nodiscard]] std::expected<SaidaProcesso, ErroIa> rodar_com_limite(
    const std::string& programa, const std::vector<std::string>& args,
    const std::optional<std::string>& entrada, int limite_s,
    const Ambiente& amb = ambiente_do_sistema());

// Starts `programa` with `args` in a session of its own, its three standard streams inherited and
// no other descriptor, and returns at once with its process id. A background thread reaps it when
// it ends.
[[nodiscard]] std::expected<pid_t, ErroIa> iniciar_destacado(const std::string& programa,
                                                             const std::vector<std::string>& args);

}  // namespace zelvo
