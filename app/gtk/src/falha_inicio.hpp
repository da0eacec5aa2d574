#pragma once
// A start that cannot go on: what went wrong, where the user who started the program from a
// launcher or at login can see it.

#include <string>

#include "shell.hpp"

namespace zelvo::interno {

// Writes "zelvo: TEXTO" on standard error and, where there is a display, shows TEXTO in an error
// dialog and returns once the user has closed it.
void relatar_falha_inicio(const std::string& texto, const OpcoesShell& opcoes);

}  // namespace zelvo::interno
