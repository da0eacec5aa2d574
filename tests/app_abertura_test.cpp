// The start of the back end on a real database file: what it reads, what it seeds, the state it
// hands over with the watcher running on it, and the error of a file that cannot be opened.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "zelvo/app/abertura.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/aplicacao_gravadora.hpp"
#include "zelvo/testes/ciclo.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

void sql(Banco& banco, const std::string& comando) {
  auto r = banco.conexao().executar(comando);
  ASSERT_TRUE(r.has_value()) << comando << ": " << r.error().mensagem;
}

// The state dropped, the watcher's channel closes and its thread lets the shell go: waited for, so
// that no thread outlives the database's folder.
void encerrar(Abertura& abertura, std::shared_ptr<testes::AplicacaoGravadora>& app) {
  std::weak_ptr<testes::AplicacaoGravadora> fraco = app;
  abertura.estado.reset();
  app.reset();
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (!fraco.expired() && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(fraco.expired());
}

struct CasoAbertura {
  const char* nome;
  std::optional<std::string> pausado;  // the stored setting; none: never written
  int nao_vistos;
  int vistos;
  bool esperado_pausado;
};

TEST(AbrirAplicacao, LeAPausaEAContagemSemeiaOsCanaisEEntregaOEstado) {
  const CasoAbertura casos[] = {
      {"banco novo", std::nullopt, 0, 0, false},
      {"pausado", "1", 2, 1, true},
      {"retomado", "0", 0, 3, false},
      {"valor estranho", "sim", 1, 0, false},
  };
  for (const CasoAbertura& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::BancoTemporario tmp;
    {
      Banco banco = tmp.abrir();
      if (c.pausado) {
        ASSERT_TRUE(em_transacao(
            banco, [&](Transacao& t) { return gravar_config(t, "pausado", *c.pausado); }));
      }
      for (int i = 0; i < c.nao_vistos + c.vistos; ++i) {
        sql(banco, fmt::format("INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, "
                               "loja, link, origem, texto, criado_em, visto) VALUES (1, "
                               "'chave:{}', 1000, 'alerta', 'motivo', 'amazon', "
                               "'https://t.me/canal/1', '@canal', 'texto', "
                               "'2026-06-01T12:00:00Z', {})",
                               i, i < c.nao_vistos ? 0 : 1));
      }
    }
    auto app = std::make_shared<testes::AplicacaoGravadora>();
    auto r = abrir_aplicacao(app, tmp.caminho());
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->pausado, c.esperado_pausado);
    EXPECT_EQ(r->nao_vistos, static_cast<std::uint64_t>(c.nao_vistos));
    ASSERT_TRUE(r->estado);
    EXPECT_EQ(r->estado->caminho_banco, tmp.caminho());

    // The watcher runs on the file and says so in its first status, before any cycle.
    ASSERT_TRUE(app->aguardar("status", 1));
    EXPECT_EQ(app->chamadas().front().campo("pausado").como_booleano(), c.esperado_pausado);

    // The commands' connection sees the seeded channels.
    {
      auto banco = r->estado->conexao.travar();
      ASSERT_TRUE(banco);
      auto canais = ler_canais(**banco);
      ASSERT_TRUE(canais);
      EXPECT_EQ(canais->size(), 10u);
      EXPECT_EQ(ler_config(**banco, "canais_semeados").value(), "1");
    }
    encerrar(*r, app);
  }
}

// A store already set up, while another program (a backup tool, sqlite3 in a terminal) holds its
// write lock: the start only reads, so it neither waits for that program nor fails on it. Had any
// step of it asked for the lock, it would have waited the store's whole wait and then failed,
// since the lock is held until the start has returned.
TEST(AbrirAplicacao, BancoJaPreparadoAbreSemGravarEnquantoOutroProgramaSeguraOArquivo) {
  testes::BancoTemporario tmp;
  {
    auto app = std::make_shared<testes::AplicacaoGravadora>();
    auto primeira = abrir_aplicacao(app, tmp.caminho());
    ASSERT_TRUE(primeira) << primeira.error();
    encerrar(*primeira, app);
  }
  Banco outro = tmp.abrir();
  sql(outro, "BEGIN IMMEDIATE; INSERT INTO config VALUES ('de_fora', '1');");

  auto app = std::make_shared<testes::AplicacaoGravadora>();
  auto r = abrir_aplicacao(app, tmp.caminho());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(sqlite3_get_autocommit(testes::nativo(outro)), 0) << "the other's lock was lost";
  {
    auto banco = r->estado->conexao.travar();
    ASSERT_TRUE(banco);
    EXPECT_EQ(ler_canais(**banco).value().size(), 10u);
  }
  sql(outro, "COMMIT");
  EXPECT_EQ(
      testes::linhas(testes::nativo(outro), "SELECT valor FROM config WHERE chave = 'de_fora'"),
      std::vector<std::string>{"1"});
  encerrar(*r, app);
}

// A folder where the file should be cannot be opened, nor a path the library would read as a URI
// (which would choose a file layer without the store's checks); a file damaged in the middle
// opens, and would take new alerts while the list shows none of the old ones, so the start's check
// stops it.
TEST(AbrirAplicacao, BancoQueNaoAbreOuEstaDanificadoDaOTextoDoErroSemIniciarOVigia) {
  struct Caso {
    const char* nome;
    void (*preparar)(const std::filesystem::path& arquivo);
    const char* causa;
    // The path the start is given for the file; none: the file's own.
    std::string (*caminho)(const std::filesystem::path& arquivo) = nullptr;
  };
  const Caso casos[] = {
      {"pasta no lugar do arquivo",
       [](const std::filesystem::path& arquivo) { std::filesystem::create_directories(arquivo); },
       "no lugar do arquivo há uma pasta (unable to open database file)"},
      {"arquivo danificado no meio",
       [](const std::filesystem::path& arquivo) {
         {
           auto banco = abrir_banco(arquivo);
           ASSERT_TRUE(banco);
           ASSERT_TRUE(testes::encher_de_alertas(testes::nativo(*banco), 2'000));
         }
         testes::danificar_no_meio(arquivo);
       },
       "o arquivo do banco está danificado (database disk image is malformed)"},
      {"URI no lugar do caminho", [](const std::filesystem::path&) {},
       "um caminho que começa com \"file:\" seria lido como um URI do SQLite, que escolhe como os "
       "arquivos são abertos; dê o caminho do arquivo sem \"file:\" (unable to open database "
       "file)",
       [](const std::filesystem::path& arquivo) {
         return "file:" + arquivo.string() + "?vfs=unix";
       }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::BancoTemporario tmp;
    c.preparar(tmp.caminho());
    const std::string caminho = c.caminho ? c.caminho(tmp.caminho()) : tmp.caminho().string();
    auto app = std::make_shared<testes::AplicacaoGravadora>();
    auto r = abrir_aplicacao(app, caminho);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("banco: {}: {}", caminho, c.causa));
    EXPECT_EQ(app.use_count(), 1);  // no watcher holds the shell
    EXPECT_TRUE(app->chamadas().empty());
  }
}

}  // namespace
}  // namespace zelvo
