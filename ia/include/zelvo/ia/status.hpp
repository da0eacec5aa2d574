#pragma once
// Whether the AI tool is installed and logged in, and starting its interactive login.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/ia/ambiente.hpp"
#include "zelvo/ia/erro.hpp"

namespace zelvo {

struct SituacaoIa {
  bool instalado = false;
  bool logado = false;                // implies `instalado`
  std::optional<std::string> metodo;  // these three only when `logado`
  std::optional<std::string> plano;
  std::optional<std::string> conta;
  std::optional<std::string> erro;  // only when installed and not logged in
  bool operator==(const SituacaoIa&) const = default;
};

inline constexpr int LIMITE_STATUS = 30;  // seconds

// Runs "auth status --json"; never fails, every failure is folded into the result.
SituacaoIa consultar_status(const Ambiente& amb = ambiente_do_sistema());

// Reads the status query's standard output.
SituacaoIa ler_auth_status(std::string_view saida);

// Opens the tool's "auth login --claudeai" in a terminal window and returns at once; the
// terminal is the first of x-terminal-emulator, gnome-terminal, konsole, xfce4-terminal and
// xterm found on PATH; with none of them there, SemTerminal names them all.
[[nodiscard]] std::expected<void, ErroIa> iniciar_login(
    const Ambiente& amb = ambiente_do_sistema());

// The job for the blocking pool: one status query.
SituacaoIa tarefa_situacao_ia(const Ambiente& amb = ambiente_do_sistema());

}  // namespace zelvo
