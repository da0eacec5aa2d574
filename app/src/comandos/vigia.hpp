#pragma once
// The watcher and settings commands: the combined status, scan now, pause, the two intervals,
// the alert sound and start with the system.

#include <cstdint>
#include <string>

#include "comandos/comum.hpp"
#include "zelvo/app/aplicacao.hpp"

namespace zelvo::comandos {

ResultadoComando status(Aplicacao& app, Estado& estado);
ResultadoComando escanear_agora(Estado& estado);
ResultadoComando definir_pausa(Aplicacao& app, Estado& estado, bool pausado);
ResultadoComando definir_intervalo(Estado& estado, std::uint64_t minutos);
ResultadoComando definir_busca_lojas(Estado& estado, bool ligada, std::uint64_t intervalo_min);
ResultadoComando definir_som(Estado& estado, const std::string& som);
ResultadoComando definir_inicio_windows(Aplicacao& app, bool ligado);

}  // namespace zelvo::comandos
