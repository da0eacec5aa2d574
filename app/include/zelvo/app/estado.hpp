#pragma once
// The application state handed to the commands: registered once at set-up, after the watcher has
// started, and never replaced while the process runs.

#include <filesystem>
#include <memory>
#include <optional>

#include "zelvo/app/aviso_vigia.hpp"
#include "zelvo/app/status.hpp"
#include "zelvo/core/fila_mensagens.hpp"
#include "zelvo/core/trava_envenenavel.hpp"
#include "zelvo/ia/porta.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

struct Estado {
  Emissor<AvisoVigia> canal_vigia;
  StatusCompartilhado status_vigia;
  std::filesystem::path caminho_banco;
  Envenenavel<Banco> conexao;  // the command layer's own connection, for all it writes
  // The user's AI tool; the tests put a scripted one in its place.
  std::shared_ptr<PortaIa> ia = porta_ia_do_sistema();
  // The command layer's second connection, for the lists it reads; opened at its first use.
  Envenenavel<std::optional<Banco>> leitura{};
  // The file `conexao` opened at set-up: the second connection reads that one or none (none
  // here: whatever the path leads to).
  std::optional<Banco::Identidade> arquivo_banco{};
};

}  // namespace zelvo
