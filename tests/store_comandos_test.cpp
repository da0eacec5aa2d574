#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store_apoio.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/transacao.hpp"
#include "zelvo/store/verificacao.hpp"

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

// Two connections of the program to one file take turns at writing: while one holds its
// transaction, the other waits in the program's own line and never reaches the file's lock, so
// that past its wait it fails without having asked the library; once the first is confirmed it
// writes.
TEST(Transacao, DuasConexoesAoMesmoArquivoRevezamAsEscritas) {
  testes::PastaDeTeste pasta;
  Banco primeira = testes::abrir(pasta / "zelvo.db");
  Banco segunda = testes::abrir(pasta / "zelvo.db");
  std::vector<std::string> comecados;
  sqlite3_trace_v2(
      testes::nativo(segunda), SQLITE_TRACE_STMT,
      [](unsigned, void* dados, void*, void* texto) {
        static_cast<std::vector<std::string>*>(dados)->emplace_back(
            static_cast<const char*>(texto));
        return 0;
      },
      &comecados);
  const auto tentou_o_arquivo = [&] {
    return std::ranges::find(comecados, std::string("BEGIN IMMEDIATE")) != comecados.end();
  };

  Transacao vez_da_primeira(primeira);
  ASSERT_TRUE(gravar_config(vez_da_primeira, "som_alerta", "sino"));
  // The wait already over when it asks: only a free turn would let it try.
  segunda.contar_espera_desde(std::chrono::steady_clock::now() - 2 * segunda.espera());
  const auto sem_vez =
      em_transacao(segunda, [](Transacao& t) { return gravar_config(t, "intervalo_min", "7"); });
  ASSERT_FALSE(sem_vez.has_value());
  EXPECT_NE(sem_vez.error().mensagem().find("em uso"), std::string::npos)
      << sem_vez.error().mensagem();
  EXPECT_FALSE(tentou_o_arquivo());

  ASSERT_TRUE(vez_da_primeira.confirmar());
  segunda.contar_espera_desde(std::nullopt);
  ASSERT_TRUE(
      em_transacao(segunda, [](Transacao& t) { return gravar_config(t, "intervalo_min", "7"); }));
  EXPECT_TRUE(tentou_o_arquivo());
  EXPECT_EQ(*ler_config(primeira, "som_alerta"), "sino");
  EXPECT_EQ(*ler_config(primeira, "intervalo_min"), "7");
}

// Whichever statement of a connection meets the damage, a read or one the open runs itself,
// notes it as the file's: from then on the writes of every connection of the program to it are
// refused with the one line, and neither the file nor its -wal changes.
TEST(Transacao, DanoEncontradoNumaLeituraOuNaAberturaRecusaAsEscritasDeTodas) {
  struct Caso {
    const char* nome;
    // Meets the damage; the other connection then writes.
    std::function<void(const std::filesystem::path&, std::optional<Banco>&)> encontrar;
  };
  const std::vector<Caso> casos = {
      {"uma leitura da lista",
       [](const std::filesystem::path& arquivo, std::optional<Banco>& quem) {
         quem.emplace(testes::abrir(arquivo));
         const auto lidos = ler_alertas(*quem, 10);
         ASSERT_FALSE(lidos.has_value());
         EXPECT_TRUE(arquivo_danificado(lidos.error())) << lidos.error().mensagem();
       }},
      // A file of an earlier build has no index of the unread alerts: the open builds it, and
      // reads the damaged table to do so.
      {"o índice que a abertura faz",
       [](const std::filesystem::path& arquivo, std::optional<Banco>& quem) {
         {
           sql::Conexao c = testes::conexao_crua(arquivo);
           testes::executar(c, "DROP INDEX alertas_nao_vistos");
           ASSERT_TRUE(testes::danificar_tabela(c.nativo(), arquivo, "alertas"));
         }
         auto aberto = abrir_banco(arquivo);
         ASSERT_TRUE(aberto.has_value()) << aberto.error().mensagem();
         quem.emplace(std::move(*aberto));
       }},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    testes::PastaDeTeste pasta;
    const std::filesystem::path arquivo = pasta / "zelvo.db";
    {
      Banco banco = testes::abrir(arquivo);
      testes::executar(banco.conexao(),
                       "INSERT INTO alertas (monitor_id, chave, titulo, motivo, link, origem, "
                       "texto, criado_em) VALUES (1, 'k', 't', 'm', 'l', 'o', 'x', "
                       "'2026-06-01T12:00:00Z')");
      ASSERT_TRUE(testes::danificar_tabela(testes::nativo(banco), arquivo, "alertas"));
    }
    Banco outra = testes::abrir(arquivo);
    EXPECT_FALSE(outra.dano().has_value());
    std::optional<Banco> quem;
    caso.encontrar(arquivo, quem);
    ASSERT_TRUE(quem.has_value());

    const std::filesystem::path wal = arquivo.string() + "-wal";
    const auto bytes = testes::ler_bytes(arquivo);
    const auto diario = testes::ler_bytes(wal);
    const std::string linha = fmt::format(
        "banco: {}: o arquivo do banco está danificado (database disk image is malformed); nada "
        "mais é gravado nele até o Zelvo ser aberto de novo",
        arquivo.string());
    for (Banco* banco : {&outra, &*quem}) {
      const auto r = em_transacao(*banco, [](Transacao& t) { return inserir_canal(t, "novo"); });
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().mensagem(), linha);
    }
    EXPECT_EQ(testes::ler_bytes(arquivo), bytes);
    EXPECT_EQ(testes::ler_bytes(wal), diario);
    const auto canais = ler_canais(outra);
    ASSERT_TRUE(canais.has_value()) << canais.error().mensagem();
  }
}

}  // namespace
}  // namespace zelvo
