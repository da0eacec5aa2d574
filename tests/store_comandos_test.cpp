#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store_apoio.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {
namespace {

class ComandosGuardados : public ::testing::Test {
 protected:
  sqlite3* db() { return testes::nativo(banco_); }

  // The statements the connection holds prepared, and how many of them are between rows.
  std::size_t preparados() {
    std::size_t n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db(), nullptr); s; s = sqlite3_next_stmt(db(), s)) {
      ++n;
    }
    return n;
  }
  std::size_t em_curso() {
    std::size_t n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db(), nullptr); s; s = sqlite3_next_stmt(db(), s)) {
      if (sqlite3_stmt_busy(s)) ++n;
    }
    return n;
  }

  testes::PastaDeTeste pasta_;
  Banco banco_ = testes::abrir(pasta_ / "zelvo.db");
};

TEST_F(ComandosGuardados, CadaTextoPreparadoUmaVezEDevolvidoLimpo) {
  const std::size_t antes = preparados();
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(em_transacao(
        banco_, [&](Transacao& t) { return gravar_config(t, "chave", std::to_string(i)); }));
    ASSERT_EQ(*ler_config(banco_, "chave"), std::to_string(i));
  }
  EXPECT_EQ(preparados(), antes + 2);

  // Left between rows, a statement goes back reset, its read closed and its parameters cleared.
  const char* texto = "SELECT ?1 UNION ALL SELECT 2";
  {
    auto cmd = sql::Comando::preparar(banco_.conexao(), texto);
    ASSERT_TRUE(cmd);
    ASSERT_TRUE(cmd->ligar(1, "primeiro"));
    ASSERT_EQ(cmd->passo(), true);
    EXPECT_EQ(em_curso(), 1u);
  }
  EXPECT_EQ(em_curso(), 0u);
  auto cmd = sql::Comando::preparar(banco_.conexao(), texto);
  ASSERT_TRUE(cmd);
  ASSERT_EQ(cmd->passo(), true);
  EXPECT_EQ(*cmd->texto_opcional(0), std::nullopt);

  // The same text while it is lent: one of its own, which goes away with it.
  const std::size_t com_um = preparados();
  {
    auto outro = sql::Comando::preparar(banco_.conexao(), texto);
    ASSERT_TRUE(outro);
    ASSERT_TRUE(outro->ligar(1, "outro"));
    ASSERT_EQ(outro->passo(), true);
    EXPECT_EQ(outro->texto(0), "outro");
    EXPECT_EQ(preparados(), com_um + 1);
  }
  EXPECT_EQ(preparados(), com_um);
  ASSERT_EQ(cmd->passo(), true);
  EXPECT_EQ(cmd->inteiro(0), 2);
}

TEST_F(ComandosGuardados, TextosFeitosNaHoraNaoCrescemSemFim) {
  for (int i = 0; i < 500; ++i) {
    auto cmd = sql::Comando::preparar(banco_.conexao(), "SELECT " + std::to_string(i));
    ASSERT_TRUE(cmd);
    ASSERT_EQ(cmd->passo(), true);
    ASSERT_EQ(cmd->inteiro(0), i);
  }
  EXPECT_LE(preparados(), 64u);
}

TEST(Transacao, GuardaSoOQueFoiConfirmado) {
  testes::PastaDeTeste pasta;
  Banco banco = testes::abrir(pasta / "zelvo.db");
  {
    Transacao t(banco);
    ASSERT_TRUE(gravar_config(t, "desfeita", "1"));
  }
  {
    Transacao t(banco);
    ASSERT_TRUE(gravar_config(t, "confirmada", "1"));
    ASSERT_TRUE(gravar_config(t, "confirmada", "2"));
    ASSERT_TRUE(t.confirmar());
  }
  // Seen from another connection: only the confirmed writes reached the file.
  Banco outra = testes::abrir(pasta / "zelvo.db");
  EXPECT_EQ(*ler_config(outra, "desfeita"), std::nullopt);
  EXPECT_EQ(*ler_config(outra, "confirmada"), "2");
  EXPECT_EQ(sqlite3_get_autocommit(testes::nativo(banco)), 1);

  // Nothing written, nothing begun: no write lock is taken, so another connection's lock does
  // not stand in the way.
  ASSERT_TRUE(outra.conexao().executar("BEGIN IMMEDIATE"));
  {
    Transacao t(banco);
    EXPECT_EQ(*ler_config(t.banco(), "confirmada"), "2");
    EXPECT_TRUE(t.confirmar());
  }
  ASSERT_TRUE(outra.conexao().executar("ROLLBACK"));
}

// A write on one connection meets a damaged page: the damage is then the file's, and a write on
// any other connection of the program to it is refused at once, without waiting for the lock
// another program holds, with the first damage and the file's name; what still reads, reads.
TEST(Transacao, DanoEncontradoPorUmaConexaoRecusaAsEscritasDeTodasNoArquivo) {
  testes::PastaDeTeste pasta;
  const std::filesystem::path arquivo = pasta / "zelvo.db";
  {
    Banco banco = testes::abrir(arquivo);
    ASSERT_TRUE(
        em_transacao(banco, [](Transacao& t) { return gravar_config(t, "som_alerta", "plim"); }));
    ASSERT_TRUE(em_transacao(banco, [](Transacao& t) { return inserir_canal(t, "promocoes"); }));
    ASSERT_TRUE(testes::danificar_tabela(testes::nativo(banco), arquivo, "config"));
  }

  std::optional<Banco> conexao_comandos(testes::abrir(arquivo));
  std::optional<Banco> conexao_vigia(testes::abrir(arquivo));
  Banco& comandos = *conexao_comandos;
  Banco& vigia = *conexao_vigia;
  const auto encontrado =
      em_transacao(comandos, [](Transacao& t) { return gravar_config(t, "som_alerta", "sino"); });
  ASSERT_FALSE(encontrado.has_value());
  const std::string dano = fmt::format(
      "banco: {}: o arquivo do banco está danificado (database disk image is malformed)",
      arquivo.string());
  ASSERT_EQ(encontrado.error().mensagem(), dano);

  sql::Conexao outro_programa = testes::conexao_crua(arquivo);
  testes::executar(outro_programa, "BEGIN IMMEDIATE");
  const std::string recusa = dano + "; nada mais é gravado nele até o Zelvo ser aberto de novo";
  for (Banco* banco : {&vigia, &comandos}) {
    const auto r = em_transacao(*banco, [](Transacao& t) { return inserir_canal(t, "novo"); });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), recusa);
    ASSERT_TRUE(banco->dano().has_value());
    EXPECT_EQ(banco->dano()->mensagem(), recusa);
  }
  const auto canais = ler_canais(vigia);
  ASSERT_TRUE(canais.has_value()) << canais.error().mensagem();
  ASSERT_EQ(canais->size(), 1u);
  EXPECT_EQ(canais->front().nome, "promocoes");
  testes::executar(outro_programa, "ROLLBACK");

  // Once no connection has it open, a new file at the path, which may well get the old inode,
  // starts undamaged.
  outro_programa.fechar();
  conexao_vigia.reset();
  conexao_comandos.reset();
  for (const char* sufixo : {"", "-wal", "-shm"}) {
    std::filesystem::remove(arquivo.string() + sufixo);
  }
  Banco novo = testes::abrir(arquivo);
  EXPECT_FALSE(novo.dano().has_value());
  EXPECT_TRUE(em_transacao(novo, [](Transacao& t) { return inserir_canal(t, "novo"); }));
}

}  // namespace
}  // namespace zelvo
