#pragma once
// The store's own SQLite wrapper and the raw handle of a Banco, for tests and benchmarks that set
// a file up or look into it beside the store. Nothing outside tests reaches SQLite directly.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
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

// `n` unread alerts of a real one's size (a post of some 400 bytes), in one statement; false when
// it failed.
inline bool encher_de_alertas(sqlite3* db, int n) {
  const std::string sql =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
      std::to_string(n) +
      ") INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, texto, "
      "criado_em) SELECT 1 + i % 10, 'produto:' || i, 19990 + i, 'Fone JBL Tune 520BT ' || i, "
      "'R$ 199,90 ≤ alvo R$ 250,00', 'amazon', 'https://www.amazon.com.br/dp/B0' || i, "
      "'@promocoes https://t.me/promocoes/' || i, printf('Fone de ouvido JBL, até 57 h de "
      "bateria, por R$ 199,90 %0360d', i), strftime('%Y-%m-%dT%H:%M:%SZ', 1780000000 + 60 * i, "
      "'unixepoch') FROM n";
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// `tamanho` bytes from `inicio` overwritten with bytes of a fixed seed, as a failing disk or a
// broken copy leaves them. Pages still in the -wal hide the damage.
inline void danificar(const std::filesystem::path& arquivo, std::uint64_t inicio,
                      std::size_t tamanho) {
  std::mt19937 gerador(30);
  std::string lixo(tamanho, '\0');
  for (char& b : lixo) b = static_cast<char>(gerador() & 0xff);
  std::fstream f(arquivo, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(inicio));
  f.write(lixo.data(), static_cast<std::streamsize>(lixo.size()));
}

// The first page of `tabela`'s tree overwritten, after every page was moved from the -wal into
// the file through `db`, a connection to `arquivo`: the next read of the table from the disk
// fails as damaged, and the other tables still read. False when the page was not found.
inline bool danificar_tabela(sqlite3* db, const std::filesystem::path& arquivo,
                             const std::string& tabela) {
  if (sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr) != SQLITE_OK) {
    return false;
  }
  const auto tamanho = linhas(db, "PRAGMA page_size");
  const auto raiz = linhas(
      db, "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = '" + tabela + "'");
  if (tamanho.size() != 1 || raiz.size() != 1) return false;
  const std::uint64_t pagina = std::stoull(tamanho[0]);
  danificar(arquivo, (std::stoull(raiz[0]) - 1) * pagina, pagina);
  return true;
}

// 8 KiB from the middle of the file: always two whole page headers, whatever the page size up to
// 4 KiB.
inline void danificar_no_meio(const std::filesystem::path& arquivo) {
  danificar(arquivo, std::filesystem::file_size(arquivo) / 2, 8192);
}

}  // namespace zelvo::testes
