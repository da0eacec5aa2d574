#pragma once
// A database that cannot be written: which of its files stops it.

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace zelvo::sql {

// "o arquivo está somente leitura" when the database file cannot be written, else "o arquivo X
// está somente leitura" for the first of its -wal and its -shm that exists and cannot be written,
// "a pasta X está somente leitura" when the folder cannot; empty when none of them stops a write.
std::string motivo_somente_leitura(sqlite3* db);

// The connection cannot write the file: opened read-only, or one of its journal files refuses
// writing.
bool conexao_somente_leitura(sqlite3* db);

}  // namespace zelvo::sql
