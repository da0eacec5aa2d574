#pragma once
// The monitor commands: the store list, the monitor list, saving, removing and switching a
// monitor, the live preview of a form's store search and the store search of every monitor.

#include <cstdint>

#include "comandos/comum.hpp"
#include "zelvo/app/formulario.hpp"

namespace zelvo::comandos {

ResultadoComando lojas();
ResultadoComando listar_monitores(Estado& estado);
ResultadoComando salvar_monitor(Estado& estado, MonitorForm form);
ResultadoComando remover_monitor(Estado& estado, std::int64_t id);
ResultadoComando ativar_monitor(Estado& estado, std::int64_t id, bool ativo);
ResultadoComando previa_busca(MonitorForm form);
ResultadoComando buscas_dos_monitores(Estado& estado);

}  // namespace zelvo::comandos
