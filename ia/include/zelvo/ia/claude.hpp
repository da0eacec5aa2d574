#pragma once
// Finding the user's AI command-line tool.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/ia/ambiente.hpp"
#include "zelvo/ia/erro.hpp"

namespace zelvo {

struct ComandoClaude {
  std::string programa;           // as found, neither absolute nor canonical
  std::vector<std::string> args;  // empty, or the tool's script when `programa` is node
  bool operator==(const ComandoClaude&) const = default;
};

// ZELVO_CLAUDE (never corrected by later steps), then claude.exe, claude.cmd with its script,
// the per-user folders and finally "claude" on the search path.
[[nodiscard]] std::expected<ComandoClaude, ErroIa> localizar_claude(
    const Ambiente& amb = ambiente_do_sistema());

// The first executable file named `nome` in a folder of PATH (entries separated by ":").
std::optional<std::string> procurar_no_path(std::string_view nome,
                                            const Ambiente& amb = ambiente_do_sistema());

}  // namespace zelvo
