/*
 * Works out whether a database on an open connection can be written and, if not, what stops it.
 * Both queries take the main file's name from the library and put the same access() test to it,
 * its -wal and its -shm; one answers with Portuguese wording, the other with yes or no.
 */
#include "somente_leitura.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace zelvo::sql {

namespace {

std::filesystem::path arquivo_de(sqlite3* db) {
  const char* nome = sqlite3_db_filename(db, "main");
  return nome != nullptr ? std::filesystem::path(nome) : std::filesystem::path();
}

std::array<std::filesystem::path, 3> arquivos(const std::filesystem::path& banco) {
  return {banco, banco.string() + "-wal", banco.string() + "-shm"};
}

// A missing file also fails W_OK, so existence is asked first: a journal not yet made must not
// count as read-only.
bool existe_sem_escrita(const std::filesystem::path& p) {
  return ::access(p.c_str(), F_OK) == 0 && ::access(p.c_str(), W_OK) != 0;
}

}  // namespace

std::string motivo_somente_leitura(sqlite3* db) {
  const std::filesystem::path banco = arquivo_de(db);
  if (banco.empty()) return {};
  // The message already names the database file; its journals are named in full.
  if (existe_sem_escrita(banco)) return "o arquivo está somente leitura";
  for (const auto& p : arquivos(banco)) {
    if (existe_sem_escrita(p)) return fmt::format("o arquivo {} está somente leitura", p.string());
  }
  const std::filesystem::path pasta = banco.parent_path();
  if (!pasta.empty() && ::access(pasta.c_str(), W_OK) != 0) {
    return fmt::format("a pasta {} está somente leitura", pasta.string());
  }
  return {};
}

bool conexao_somente_leitura(sqlite3* db) {
  // An unknown database name gives -1, hence the comparison with 1.
  if (sqlite3_db_readonly(db, "main") == 1) return true;
  const std::filesystem::path banco = arquivo_de(db);
  if (banco.empty()) return false;
  for (const auto& p : arquivos(banco)) {
    if (existe_sem_escrita(p)) return true;
  }
  return false;
}

}  // namespace zelvo::sql
