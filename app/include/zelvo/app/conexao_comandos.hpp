#pragma once
// The command layer's connection. Its commands run on a lane of their own, off the window's
// thread, so a write that meets another program's lock waits for it as long as the store's own
// writes do.

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "zelvo/core/trava_envenenavel.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

inline constexpr std::chrono::milliseconds ESPERA_COMANDOS = ESPERA_DO_BANCO;

// The opened connection, its wait set to ESPERA_COMANDOS.
[[nodiscard]] ResultadoBanco<Banco> conexao_dos_comandos(Banco banco);

inline constexpr std::string_view BANCO_INDISPONIVEL = "banco indisponível";

// `conexao`, the commands' connection, locked for one use by a command or the tray:
// "banco indisponível" when a holder ended abnormally before; an error naming the file when the
// one at the path is no longer the one the connection has open; a new connection in its place
// when it is read-only and the file can be written again.
[[nodiscard]] std::expected<Envenenavel<Banco>::Guarda, std::string> travar_conexao_dos_comandos(
    Envenenavel<Banco>& conexao);

}  // namespace zelvo
