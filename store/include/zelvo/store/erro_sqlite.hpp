#pragma once
// An error of the SQLite library as the store carries it in ErroBanco. The library itself and its
// C types stay inside the store.

#include <string>

namespace zelvo::sql {

// An error of the SQLite library (or of a column that does not hold what its reader takes).
struct Erro {
  int codigo = 1;        // extended result code (1 is SQLITE_ERROR)
  std::string mensagem;  // the library's own message, after the cause in Portuguese when known
  // The database file, when the user has to find it to act on the cause; shown before the message.
  std::string arquivo = {};
};

}  // namespace zelvo::sql
