#pragma once
// The AI commands. `ia_status`, `ia_definir_ativa` and `pesquisar_preco` run as tasks, off the
// main thread, and may block there for as long as the tool takes.

#include <cstdint>
#include <optional>
#include <string>

#include "comandos/comum.hpp"
#include "zelvo/app/porta_ia.hpp"

namespace zelvo::comandos {

ResultadoComando ia_status(Estado& estado, PortaIa& ia);
ResultadoComando ia_definir_ativa(Estado& estado, PortaIa& ia, bool ativa);
ResultadoComando ia_conectar(PortaIa& ia);
ResultadoComando pesquisar_preco(Estado& estado, PortaIa& ia, const std::string& produto,
                                 const std::string& detalhes,
                                 std::optional<std::int64_t> monitor_id);
ResultadoComando pesquisas(Estado& estado, std::optional<std::int64_t> monitor_id);
ResultadoComando aplicar_pesquisa(Estado& estado, std::int64_t pesquisa_id,
                                  std::int64_t monitor_id);

}  // namespace zelvo::comandos
