#pragma once
// One monitoring cycle, on the watcher's thread, in named steps: running the phases, announcing
// the alerts they stored anew (pop-up, sound, event, counter), and publishing the status their
// outcome gives (zelvo/app/desfecho_ciclo.hpp).

#include <cstdint>
#include <optional>

#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/desfecho_ciclo.hpp"
#include "zelvo/app/status.hpp"
#include "zelvo/app/vigia.hpp"
#include "zelvo/core/instante.hpp"
#include "zelvo/core/relogio.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

// When the store search last started, on both clocks. Awake time stands still during a suspend
// and the wall clock does not, so the search is due again once its interval has gone by on
// either: after a night asleep at once, and after a clock put back still within awake time.
struct UltimaBusca {
  Relogio::Ponto acordado;
  Instante parede;
};

// The Telegram phase when a channel is registered, then the store search when it is on and due
// (forced, the first since start-up, or its interval gone by since `ultima_busca`, which this
// sets). Nothing runs while the file at the database's path is not the open one, nor once the
// file was found damaged (noted as the file's through `banco`, which every connection to it then
// sees, and the store search skipped in that cycle); a connection left read-only is opened again
// first.
FasesCiclo rodar_fases(Banco& banco, const AgentesVigia& agentes, const ConfigTurno& config,
                       bool forcado, std::optional<UltimaBusca>& ultima_busca, Instante agora,
                       Relogio& relogio);

// The alerts the phases stored anew, in report order, to the pop-up, the sound and the pages'
// event; then, in every cycle, the unread count to the shell. Returns how many were new.
std::uint64_t anunciar(Aplicacao& aplicacao, Banco& banco, const FasesCiclo& fases);

// The whole cycle with the turn's settings: "rodando" published, the steps above, the tray told
// whether the database failed, and the outcome published.
void rodar_ciclo(Aplicacao& aplicacao, StatusVigia& status, Banco& banco,
                 const AgentesVigia& agentes, const ConfigTurno& config, bool forcado,
                 std::optional<UltimaBusca>& ultima_busca, Relogio& relogio);

}  // namespace zelvo
