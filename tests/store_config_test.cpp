/*
 * Checks that a setting is written, replaced and read back as text by its key, and that a stored
 * value of another type is an error.
 */
#include <gtest/gtest.h>

#include <string>

#include "store_apoio.hpp"
#include "zelvo/store/config.hpp"

namespace zelvo {
namespace {

class ConfigTeste : public ::testing::Test {
 protected:
  testes::PastaDeTeste pasta;
  Banco banco = testes::abrir(pasta / "zelvo.db");
};

TEST_F(ConfigTeste, GravaLeESubstitui) {
  // A key never written is a successful read holding nullopt, not an error.
  EXPECT_EQ(ler_config(banco, "pausado").value(), std::nullopt);
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) {
                return gravar_config(t, "pausado", "1");
              }).has_value());
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) {
                return gravar_config(t, "pausado", "0");
              }).has_value());
  EXPECT_EQ(ler_config(banco, "pausado").value(), "0");
  // The second write replaced the row of the first: one key, one row.
  EXPECT_EQ(testes::valor(testes::nativo(banco), "SELECT count(*) FROM config"), "1");
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) {
                return gravar_config(t, "ia_modelo", "");
              }).has_value());
  EXPECT_EQ(ler_config(banco, "ia_modelo").value(), "");
  // Keys are data, never SQL.
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) {
                return gravar_config(t, "x'); DROP TABLE config; --", "v");
              }).has_value());
  // Reading through the same key shows both that the table is still there and that the quote was
  // stored as it came.
  EXPECT_EQ(ler_config(banco, "x'); DROP TABLE config; --").value(), "v");
}

TEST_F(ConfigTeste, ValorNaoTextoEErroSqlite) {
  // The column's text affinity turns numbers into text; a blob stays what it is.
  testes::executar(banco.conexao(), "INSERT INTO config VALUES ('intervalo_min', X'35')");
  // X'35' is the byte of the digit 5, yet the read fails instead of taking the blob as "5".
  auto r = ler_config(banco, "intervalo_min");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(r.error().erro));
}

}  // namespace
}  // namespace zelvo
