#pragma once
// The AI commands. `ia_status`, `ia_definir_ativa` and `pesquisar_preco` run as tasks, off the
// main thread, and may block there for as long as the tool takes.

#include <cstdint>
#include <optional>
#include <string>

#include "comandos/comum.hpp"
#include "zelvo/app/aplicacao.hpp"
#include "zelvo/ia/porta.hpp"

namespace zelvo::comandos {

ResultadoComando ia_status(Aplicacao& app, Estado& estado);
ResultadoComando ia_definir_ativa(Aplicacao& app, Estado& estado, bool ativa);
ResultadoComando ia_conectar(PortaIa& porta);
ResultadoComando pesquisar_preco(Aplicacao& app, Estado& estado, const std::string& produto,
                                 const std::string& detalhes,
                                 std::optional<std::int64_t> monitor_id);
ResultadoComando pesquisas(Estado& estado, std::optional<std::int64_t> monitor_id);
ResultadoComando aplicar_pesquisa(Estado& estado, std::int64_t pesquisa_id,
                                  std::int64_t monitor_id);

}  // namespace zelvo::comandos
