#pragma once
// The channel commands: list, add from a name or link, remove and switch a Telegram channel.

#include <string>

#include "comandos/comum.hpp"

namespace zelvo::comandos {

ResultadoComando listar_canais(Estado& estado);
ResultadoComando adicionar_canal(Estado& estado, const std::string& nome);
ResultadoComando remover_canal(Estado& estado, const std::string& nome);
ResultadoComando ativar_canal(Estado& estado, const std::string& nome, bool ativo);

}  // namespace zelvo::comandos
