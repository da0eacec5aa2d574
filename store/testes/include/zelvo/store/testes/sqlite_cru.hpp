#pragma once
// The store's own SQLite wrapper and the raw handle of a Banco, for tests and benchmarks that set
// a file up or look into it beside the store. Nothing outside tests reaches SQLite directly.

#include <sqlite3.h>

#include "sqlite.hpp"  // the wrapper, from the store's sources
#include "zelvo/store/banco.hpp"

namespace zelvo::testes {

inline sqlite3* nativo(Banco& banco) { return banco.conexao().nativo(); }

}  // namespace zelvo::testes
