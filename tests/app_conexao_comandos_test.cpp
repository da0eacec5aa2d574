// The commands' connection under another program's write lock: the write commands wait as the
// store's other connections do, answer past that wait with a Portuguese cause that names the
// file, lose nothing, and work again once the lock is gone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;

std::string espera_configurada(Banco& banco) {
  return testes::linhas(testes::nativo(banco), "PRAGMA busy_timeout").at(0);
}

TEST(ConexaoComandos, EsperaOMesmoQueAsOutrasConexoes) {
  AmbienteComandos amb;
  {
    auto guarda = amb.estado().conexao.travar();
    ASSERT_TRUE(guarda);
    EXPECT_EQ(espera_configurada(**guarda), std::to_string(ESPERA_COMANDOS.count()));
  }
  // Every other connection, the watcher's included, is opened with the store's 5 seconds.
  auto outra = abrir_banco(amb.caminho());
  ASSERT_TRUE(outra.has_value());
  EXPECT_EQ(espera_configurada(*outra), "5000");
}

TEST(ConexaoComandos, EscritaComOArquivoPresoAlemDaEsperaFalhaEmPortuguesESemPerdas) {
  AmbienteComandos amb;
  amb.executar_sql(
      "INSERT INTO alertas (monitor_id, chave, titulo, motivo, link, origem, texto, criado_em) "
      "VALUES (1, 'k', 't', 'm', 'https://loja.exemplo/1', '@canal', 'x', "
      "'2026-06-01T12:00:00Z')");
  struct Caso {
    const char* comando;
    const char* argumentos;
  };
  const std::vector<Caso> escritas = {
      {"marcar_visto", R"({"id":1})"},
      {"marcar_vistos", "{}"},
      {"definir_som", R"({"som":"sino"})"},
      {"adicionar_canal", R"({"nome":"canal_novo"})"},
  };

  {
    // The store's wait, shortened for the test: what is shown is the same after 5 s.
    auto guarda = amb.estado().conexao.travar();
    ASSERT_TRUE(guarda);
    ASSERT_TRUE(definir_espera_ocupado(**guarda, std::chrono::milliseconds(200)));
  }
  // The other side writes inside an exclusive transaction, as another program holding the file.
  amb.executar_sql("BEGIN EXCLUSIVE; INSERT INTO config VALUES ('de_fora', '1');");
  const std::string causa = "banco: " + amb.caminho().string() +
                            ": o arquivo está em uso por outro programa; tente de novo";
  for (const Caso& c : escritas) {
    const ResultadoComando r = amb.chamar(c.comando, c.argumentos);
    ASSERT_FALSE(r.has_value()) << c.comando << ": " << *r;
    EXPECT_TRUE(r.error().starts_with(causa)) << c.comando << ": " << r.error();
  }
  // Reads still go through: the journal lets a reader past a writer.
  EXPECT_TRUE(amb.chamar("alertas", "{}").has_value());
  amb.executar_sql("COMMIT");

  EXPECT_EQ(amb.linhas("SELECT valor FROM config WHERE chave = 'de_fora'"),
            std::vector<std::string>{"1"});
  EXPECT_EQ(amb.linhas("SELECT visto FROM alertas"), std::vector<std::string>{"0"});
  for (const Caso& c : escritas) {
    const ResultadoComando r = amb.chamar(c.comando, c.argumentos);
    EXPECT_TRUE(r.has_value()) << c.comando << ": " << r.error();
  }
  EXPECT_EQ(amb.linhas("SELECT visto FROM alertas"), std::vector<std::string>{"1"});
  EXPECT_EQ(amb.linhas("SELECT valor FROM config WHERE chave = 'som_alerta'"),
            std::vector<std::string>{"sino"});
  EXPECT_EQ(amb.linhas("SELECT nome FROM canais WHERE nome = 'canal_novo'"),
            std::vector<std::string>{"canal_novo"});
}

// The commands' connection was opened while the file could not be written (here: opened
// read-only outright) and the file can be written now: the next command writes through a new
// connection, which keeps the commands' wait.
TEST(ConexaoComandos, ConexaoSomenteLeituraEReabertaQuandoOArquivoAceitaEscrita) {
  AmbienteComandos amb;
  {
    auto guarda = amb.estado().conexao.travar();
    ASSERT_TRUE(guarda);
    auto so_leitura = sql::Conexao::abrir(amb.caminho().string(), SQLITE_OPEN_READONLY, nullptr);
    ASSERT_TRUE(so_leitura.has_value());
    **guarda = Banco(std::move(*so_leitura));
  }
  const ResultadoComando r = amb.chamar("definir_som", R"({"som":"sino"})");
  EXPECT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(amb.linhas("SELECT valor FROM config WHERE chave = 'som_alerta'"),
            std::vector<std::string>{"sino"});
  auto guarda = amb.estado().conexao.travar();
  ASSERT_TRUE(guarda);
  EXPECT_EQ(sqlite3_db_readonly(testes::nativo(**guarda), "main"), 0);
  EXPECT_EQ(espera_configurada(**guarda), std::to_string(ESPERA_COMANDOS.count()));
}

// Another file put at the path, or none left there: the commands write nothing into the file
// they hold, which is gone at the next start, nor read another, and say which file and what to
// do.
TEST(ConexaoComandos, ArquivoTrocadoOuApagadoNaoRecebeEscritas) {
  struct Caso {
    const char* nome;
    bool apagar;
    const char* diz;
  };
  const Caso casos[] = {
      {"trocado", false, "foi trocado por outro com o Zelvo aberto"},
      {"apagado", true, "foi apagado com o Zelvo aberto"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    AmbienteComandos amb;
    const std::filesystem::path outro = amb.caminho().string() + ".outro";
    if (c.apagar) {
      std::filesystem::remove(amb.caminho());
    } else {
      ASSERT_TRUE(abrir_banco(outro).has_value());
      std::filesystem::rename(outro, amb.caminho());
    }
    const ResultadoComando r = amb.chamar("adicionar_canal", R"({"nome":"canal_novo"})");
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find(amb.caminho().string()), std::string::npos) << r.error();
    EXPECT_NE(r.error().find(c.diz), std::string::npos) << r.error();
    EXPECT_NE(r.error().find("feche e abra o Zelvo de novo"), std::string::npos) << r.error();
    EXPECT_FALSE(amb.chamar("definir_som", R"({"som":"sino"})").has_value());
    // The lists' connection, opened by the path only now, reads neither the file put there nor
    // a new empty one.
    const ResultadoComando lista = amb.chamar("listar_canais");
    ASSERT_FALSE(lista.has_value()) << *lista;
    EXPECT_NE(lista.error().find(amb.caminho().string()), std::string::npos) << lista.error();
    EXPECT_NE(lista.error().find(c.diz), std::string::npos) << lista.error();
    EXPECT_NE(lista.error().find("feche e abra o Zelvo de novo"), std::string::npos)
        << lista.error();
    EXPECT_EQ(std::filesystem::exists(amb.caminho()), !c.apagar);
    // Nothing went into the file the commands hold either.
    auto guarda = amb.estado().conexao.travar();
    ASSERT_TRUE(guarda);
    EXPECT_EQ(testes::linhas(testes::nativo(**guarda),
                             "SELECT count(*) FROM canais WHERE nome = 'canal_novo'"),
              std::vector<std::string>{"0"});
  }
}

}  // namespace
}  // namespace zelvo
