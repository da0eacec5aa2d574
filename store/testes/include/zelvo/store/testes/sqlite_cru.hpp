#pragma once
// The store's own SQLite wrapper and the raw handle of a Banco, for tests and benchmarks that set
// a file up or look into it beside the store. Nothing outside tests reaches SQLite directly.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "sqlite.hpp"  // the wrapper, from the store's sources
#include "zelvo/store/banco.hpp"

namespace zelvo::testes {

inline sqlite3* nativo(Banco& banco) { return banco.conexao().nativo(); }

// Every row of a query, its columns rendered as text ("NULL" for NULL) and joined by "|". A query
// that does not prepare gives one row holding SQLite's message, so no comparison passes by it.
inline std::vector<std::string> linhas(sqlite3* db, const std::string& sql) {
  std::vector<std::string> saida;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    saida.push_back("erro em " + sql + ": " + sqlite3_errmsg(db));
    return saida;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string linha;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i > 0) linha += '|';
      const auto* t = sqlite3_column_text(stmt, i);
      linha += t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
    }
    saida.push_back(std::move(linha));
  }
  sqlite3_finalize(stmt);
  return saida;
}

}  // namespace zelvo::testes
