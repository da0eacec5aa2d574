#include "causa.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>
#include <string_view>

namespace zelvo::sql {

namespace {

struct Causa {
  int codigo;  // primary result code
  std::string_view texto;
};

constexpr std::string_view SEM_ESPACO = "não há espaço livre no disco";

constexpr Causa CAUSAS[] = {
    {SQLITE_FULL, SEM_ESPACO},
    {SQLITE_CORRUPT, "o arquivo do banco está danificado"},
    {SQLITE_NOTADB, "o arquivo não é um banco do Zelvo"},
};

}  // namespace

std::string causa_do_erro(int codigo, int erro_do_sistema, std::string_view arquivo) {
  // Only another program holds the file that long: the program's own connections take turns.
  if ((codigo & 0xff) == SQLITE_BUSY) {
    return arquivo.empty()
               ? std::string("o banco está em uso por outro programa; tente de novo")
               : fmt::format("o arquivo {} está em uso por outro programa; tente de novo", arquivo);
  }
  // Growing the shared-memory file or the journal on a full disk is only "disk I/O error".
  if ((codigo & 0xff) == SQLITE_IOERR && (erro_do_sistema == ENOSPC || erro_do_sistema == EDQUOT)) {
    return std::string(SEM_ESPACO);
  }
  for (const Causa& c : CAUSAS) {
    if ((codigo & 0xff) == c.codigo) return std::string(c.texto);
  }
  return {};
}

}  // namespace zelvo::sql
