#pragma once
// The command layer's connection. The synchronous commands run on the window's main thread, so a
// write that meets another process's lock must fail soon with the busy error rather than freeze
// the window for the store's usual wait; the watcher keeps that longer wait on its own
// connection.

#include <chrono>

#include "zelvo/store/banco.hpp"

namespace zelvo {

inline constexpr std::chrono::milliseconds ESPERA_COMANDOS{250};

// The opened connection, its wait shortened to ESPERA_COMANDOS.
[[nodiscard]] ResultadoBanco<Banco> conexao_dos_comandos(Banco banco);

}  // namespace zelvo
