#pragma once
// The watcher: one long-lived thread "vigia" that keeps the schedule of the monitoring cycles,
// re-reads the monitoring settings at every turn, waits on its wake-up channel (AvisoVigia) and
// publishes its state in the shared `Status`. The cycle itself
// (zelvo/app/ciclo.hpp) runs on that thread too.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/aviso_vigia.hpp"
#include "zelvo/app/status.hpp"
#include "zelvo/core/fila_mensagens.hpp"
#include "zelvo/core/relogio.hpp"
#include "zelvo/fontes/http.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

// Slot 0 reads the channel previews, slot 1 the store searches.
struct AgentesVigia {
  Agente telegram;
  Agente busca;
};

struct OpcoesVigia {
  Relogio* relogio = &relogio_real();
  // Builds the two agents when the thread starts.
  std::function<AgentesVigia()> criar_agentes;
};

// Opens the watcher's own connection and starts the thread; the channel's sending side and the
// shared status go to the application state. The thread is never joined: it ends when the last
// sender is gone.
std::expected<std::pair<Emissor<AvisoVigia>, StatusCompartilhado>, ErroBanco> iniciar_vigia(
    std::shared_ptr<Aplicacao> aplicacao, const std::filesystem::path& caminho);

// The body of the thread; returns when the channel is closed.
void rodar_vigia(Aplicacao& aplicacao, Receptor<AvisoVigia> receptor, Banco banco,
                 StatusCompartilhado status, const OpcoesVigia& opcoes = {});

}  // namespace zelvo
