#pragma once
// Test helpers for the store: raw SQL on the side of the tests' scratch folders.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "zelvo/store/banco.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo::testes {

using testes::PastaDeTeste;

// A plain connection that bypasses the store and its file layer, as another program's would (to
// set a file up or look into it).
inline sql::Conexao conexao_crua(const std::filesystem::path& arquivo) {
  auto c =
      sql::Conexao::abrir(arquivo.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().mensagem);
  return c ? std::move(*c) : sql::Conexao{};
}

inline void executar(sql::Conexao& c, const std::string& sql) {
  auto r = c.executar(sql);
  ASSERT_TRUE(r.has_value()) << sql << ": " << (r ? "" : r.error().mensagem);
}

inline std::string valor(sqlite3* db, const std::string& sql) {
  auto v = linhas(db, sql);
  return v.empty() ? std::string("<nenhuma linha>") : v.front();
}

inline Banco abrir(const std::filesystem::path& arquivo) {
  auto b = abrir_banco(arquivo);
  if (!b) {
    ADD_FAILURE() << b.error().mensagem();
    std::abort();
  }
  return std::move(*b);
}

// 2026-06-01T12:00:00Z, the reference instant of the tests.
inline Instante instante_base() {
  using namespace std::chrono;
  return Instante(sys_days{year{2026} / 6 / 1} + hours{12});
}

}  // namespace zelvo::testes
