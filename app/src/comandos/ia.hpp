#pragma once
// The AI commands. `ia_status`, `ia_definir_ativa` and `pesquisar_preco` run as tasks in steps:
// the first on the lane of the AI's order (the status query, the one that may take seconds, is
// there), the store's on the store's lane, the research's run on a lane of its own.

#include <cstdint>
#include <optional>
#include <string>

#include "comandos/comum.hpp"
#include "comandos/etapas.hpp"
#include "zelvo/ia/porta.hpp"

namespace zelvo::comandos {

Desfecho ia_status(Estado& estado);
Desfecho ia_definir_ativa(Estado& estado, bool ativa);
ResultadoComando ia_conectar(PortaIa& porta);
Desfecho pesquisar_preco(Estado& estado, std::string produto, std::string detalhes,
                         std::optional<std::int64_t> monitor_id);
ResultadoComando pesquisas(Estado& estado, std::optional<std::int64_t> monitor_id);
ResultadoComando aplicar_pesquisa(Estado& estado, std::int64_t pesquisa_id,
                                  std::int64_t monitor_id);

}  // namespace zelvo::comandos
