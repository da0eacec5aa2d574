#pragma once
// The application state handed to the commands: registered once at set-up, after the watcher has
// started, and never replaced while the process runs.

#include <filesystem>

#include "zelvo/app/status.hpp"
#include "zelvo/core/fila_mensagens.hpp"
#include "zelvo/core/trava_envenenavel.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

struct Estado {
  Emissor<bool> canal_vigia;  // false: scan now; true: the settings changed
  StatusCompartilhado status_vigia;
  std::filesystem::path caminho_banco;
  Envenenavel<Banco> conexao;  // the command layer's own connection
};

}  // namespace zelvo
