#pragma once
// The alert commands: the alert list, marking one or all read, opening a link.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "comandos/comum.hpp"
#include "zelvo/app/aplicacao.hpp"
#include "zelvo/store/alertas.hpp"

namespace zelvo::comandos {

// The stored rows as the pages receive them, same order.
std::vector<Alerta> converter_alertas(std::vector<AlertaGravado> gravados);

ResultadoComando alertas(Estado& estado, std::optional<std::uint64_t> limite);
ResultadoComando marcar_visto(Aplicacao& app, Estado& estado, std::int64_t id);
ResultadoComando marcar_vistos(Aplicacao& app, Estado& estado);
ResultadoComando abrir_link(Aplicacao& app, const std::string& url);

}  // namespace zelvo::comandos
