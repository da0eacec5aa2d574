/*
 * Recognises damage by SQLite's primary code and keeps the first such error, already worded as the
 * refusal that later writes receive.
 */
#include "dano.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

namespace zelvo::interno {

bool erro_de_dano(const sql::Erro& erro) {
  const int primario = erro.codigo & 0xff;
  return primario == SQLITE_CORRUPT || primario == SQLITE_NOTADB;
}

void DanoDoArquivo::notar(const sql::Erro& erro) {
  if (!erro_de_dano(erro)) return;
  // Taken after the damage test, so ordinary errors do not wait for the mutex.
  std::lock_guard trava(m_);
  if (recusa_) return;
  recusa_ = sql::Erro{
      erro.codigo,
      fmt::format("{}; nada mais é gravado nele até o Zelvo ser aberto de novo", erro.mensagem),
      erro.arquivo};
}

std::optional<sql::Erro> DanoDoArquivo::recusa() const {
  std::lock_guard trava(m_);
  return recusa_;
}

}  // namespace zelvo::interno
