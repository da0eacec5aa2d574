#pragma once
// The program's entry, shared by the real program and the test program.

#include "shell.hpp"

namespace zelvo::interno {

// `base` carries what only the test program sets.
int rodar_zelvo(int argc, char** argv, OpcoesShell base);

}  // namespace zelvo::interno
