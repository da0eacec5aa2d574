#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "zelvo/app/ciclo.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/documentos.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/aplicacao_gravadora.hpp"
#include "zelvo/testes/ciclo.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const Instante W0 = sys_days{2026y / 3 / 1} + 12h;

const char* const LINHA_VAZIA =
    "canais ok 0/0 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0)";

class Ciclo : public ::testing::Test {
 protected:
  void SetUp() override {
    banco_.emplace(tmp_.abrir());
    auto opcoes = srv_.opcoes_agente();
    agentes_.emplace(
        AgentesVigia{interno::agente_navegador(opcoes), interno::agente_identificado(opcoes)});
  }

  Banco& banco() { return *banco_; }

  void sql(const std::string& comando) {
    char* erro = nullptr;
    ASSERT_EQ(sqlite3_exec(testes::nativo(banco()), comando.c_str(), nullptr, nullptr, &erro),
              SQLITE_OK)
        << (erro ? erro : "");
  }

  void canal(const std::string& nome, const std::vector<testes::PostFalso>& posts) {
    ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) { return inserir_canal(t, nome); }));
    srv_.responder("/s/" + nome, testes::Resposta(testes::pagina_telegram(nome, posts)));
  }

  void busca(const std::string& consulta, const std::vector<testes::OfertaFalsa>& ofertas) {
    srv_.responder("/busca/" + consulta, testes::Resposta(testes::pagina_pelando(ofertas)));
  }

  // One cycle on a thread of its own (as the watcher runs it), with the settings stored now as
  // its turn's; returns that thread's id.
  std::thread::id rodar(bool forcado = false) {
    std::thread::id id;
    const ConfigTurno config = ler_config_turno(banco());
    std::thread t([&] {
      id = std::this_thread::get_id();
      rodar_ciclo(app_, *status_, banco(), *agentes_, config, forcado, ultima_busca_, relogio_);
    });
    t.join();
    return id;
  }

  Status status() { return **status_->travar(); }

  testes::ServidorHttps srv_;
  testes::BancoTemporario tmp_;
  std::optional<Banco> banco_;
  std::optional<AgentesVigia> agentes_;
  RelogioFalso relogio_{W0};
  StatusCompartilhado status_ = std::make_shared<StatusVigia>();
  testes::AplicacaoGravadora app_{status_.get()};
  std::optional<UltimaBusca> ultima_busca_;
};

testes::PostFalso post_tv(std::int64_t id) {
  return {id,
          "Televisor LG 55 polegadas\nPor R$ 2.999,00 no Pix",
          W0 - 1min,
          {"https://www.amazon.com.br/dp/B0LG000055"}};
}

TEST_F(Ciclo, OrdemDasChamadasDeUmCicloComAlertasNovos) {
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10)});
  // The same deal in a second channel: stored once, so announced once.
  canal("ofertastv2", {post_tv(70)});
  busca("televisor", {{"55", "Televisor Philips 50", "R$ 1.999,00", "Magalu", "2 h"}});

  const auto thread = rodar();
  const auto chamadas = app_.chamadas();
  std::vector<std::string> tipos;
  for (const auto& c : chamadas) tipos.push_back(c.tipo);
  EXPECT_EQ(tipos, (std::vector<std::string>{"status", "popup", "som", "alertas-novos", "contador",
                                             "falha_banco", "status"}));
  for (const auto& c : chamadas) {
    EXPECT_EQ(c.thread, thread) << c.tipo;
    EXPECT_TRUE(c.status_livre) << c.tipo << " was called with the Status lock held";
  }
  ASSERT_EQ(chamadas.size(), 7u);
  EXPECT_TRUE(chamadas[0].rodando());
  ASSERT_EQ(chamadas[1].itens.size(), 2u);  // Telegram first, then the store search
  EXPECT_EQ(chamadas[1].itens[0].titulo, "Televisor LG 55 polegadas");
  EXPECT_EQ(chamadas[1].itens[0].preco, "R$ 2.999,00");
  EXPECT_EQ(chamadas[1].itens[0].detalhe, "R$ 2.999,00 ≤ alvo R$ 1.000.000,00 \u00b7 Amazon");
  EXPECT_EQ(chamadas[1].itens[0].link, "https://www.amazon.com.br/dp/B0LG000055");
  EXPECT_TRUE(chamadas[1].itens[0].id.has_value());
  EXPECT_EQ(chamadas[1].itens[1].link, "https://www.pelando.com.br/d/55");
  EXPECT_EQ(chamadas[2].carga, "plim");
  EXPECT_EQ(chamadas[3].carga, "2");
  EXPECT_EQ(chamadas[4].carga, "2");
  EXPECT_EQ(chamadas[5].carga, "0");
  EXPECT_FALSE(chamadas[6].rodando());
  EXPECT_EQ(chamadas[6].campo("novos_na_ultima").como_u64(), 2u);
  EXPECT_EQ(chamadas[6].campo("canais_ok").como_u64(), 2u);
  EXPECT_EQ(chamadas[6].texto("ultima"), texto_instante_fracao(W0));
  EXPECT_EQ(chamadas[6].texto("busca_ultima"), texto_instante_fracao(W0));

  // The same pages again: only repeats of the store search, nothing announced.
  relogio_.avancar(40min);
  rodar();
  const auto segunda = app_.chamadas();
  ASSERT_EQ(segunda.size(), 11u);
  EXPECT_EQ(segunda[7].tipo, "status");
  EXPECT_EQ(segunda[8].tipo, "contador");
  EXPECT_EQ(segunda[8].carga, "2");
  EXPECT_EQ(segunda[10].campo("novos_na_ultima").como_u64(), 0u);
  EXPECT_EQ(status().resumo,
            "canais ok 2/2 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0) || "
            "canais ok 1/1 | falhas [] | descansando [] | posts novos 1 | achados 1 (novos 0)");
}

TEST_F(Ciclo, ResumoEFalhasDasDuasFases) {
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10), {11, "Cafeteira por R$ 199,00", W0 - 2min, {}}});
  ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) { return inserir_canal(t, "muitopedido"); }));
  srv_.responder("/s/muitopedido", testes::Resposta("calma", 429));
  ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) { return inserir_canal(t, "abc"); }));
  srv_.responder("/busca/televisor", testes::Resposta("erro", 500));

  rodar();
  const Status s = status();
  EXPECT_EQ(s.resumo,
            "canais ok 1/3 | falhas [(\"abc\", \"\\\"abc\\\" não é um canal público do Telegram "
            "(use t.me/nome ou @nome)\"), (\"muitopedido\", \"HTTP 429 em "
            "https://t.me/s/muitopedido\")] | descansando [] | posts novos 2 | achados 1 (novos 1)"
            " || canais ok 0/1 | falhas [(\"pelando:televisor\", \"HTTP 500 em "
            "https://www.pelando.com.br/busca/televisor\")] | descansando [] | posts novos 0 | "
            "achados 0 (novos 0)");
  using Falha = std::pair<std::string, std::string>;
  EXPECT_EQ(s.falhas,
            (std::vector<Falha>{
                {"abc", "\"abc\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
                {"muitopedido", "HTTP 429 em https://t.me/s/muitopedido"},
                {"pelando:televisor", "HTTP 500 em https://www.pelando.com.br/busca/televisor"}}));
  EXPECT_EQ(s.canais_ok, 1u);
  EXPECT_EQ(s.novos_na_ultima, 1u);
  EXPECT_FALSE(s.rodando);
}

// A "re:" term that could not be read on a post is a failure the user sees in the status line,
// naming the monitor and the term, once however many posts of either phase; the posts it kept
// from an alert raise none. A repeat of 30 words fits the search's budget on a short post and
// blocks it as it should.
TEST_F(Ciclo, TermoQuePassaDoLimiteApareceNoStatusUmaVez) {
  MonitorCfg fone = testes::monitor_produto("Fone", {"fone"});
  fone.casamento.nenhum = {"re:(a+)+b"};
  testes::gravar(banco(), fone);
  MonitorCfg iphone = testes::monitor_produto("iPhone", {"iphone"}, 300000);
  iphone.casamento.nenhum = {"re:(\\w+ ?){1,30}usado"};
  iphone.buscar_lojas = false;
  testes::gravar(banco(), iphone);
  const std::string pesado = std::string(1'000, 'a') + "xaab";
  canal("ofertas", {{10, pesado + " fone por R$ 150,00", W0 - 1min, {}},
                    {11, pesado + " fone bluetooth por R$ 90,00", W0 - 1min, {}},
                    {12,
                     "Aproveite: produto com desconto de ate metade do preco por tempo limitado\n"
                     "iPhone 13 usado R$ 1.999",
                     W0 - 1min,
                     {}}});
  busca("fone", {{"77", pesado + " fone", "R$ 120,00", "Amazon", "1 h"}});

  rodar();
  const Status s = status();
  const std::pair<std::string, std::string> falha{
      "monitor Fone",
      "a busca do termo \"re:(a+)+b\" passou do limite num post, que ficou sem alerta"};
  EXPECT_EQ(s.falhas, (std::vector<std::pair<std::string, std::string>>{falha}));
  EXPECT_EQ(s.resumo,
            "canais ok 1/1 | falhas [] | descansando [] | posts novos 3 | achados 0 (novos 0) || "
            "canais ok 1/1 | falhas [] | descansando [] | posts novos 1 | achados 0 (novos 0) || "
            "monitor Fone: a busca do termo \"re:(a+)+b\" passou do limite num post, que ficou "
            "sem alerta");
  EXPECT_EQ(s.novos_na_ultima, 0u);
  EXPECT_EQ(app_.contar("popup"), 0u);
  EXPECT_TRUE(ler_alertas(banco(), 10)->empty());
  // The status event the page reads carries it too.
  const auto chamadas = app_.chamadas();
  ASSERT_FALSE(chamadas.empty());
  EXPECT_NE(chamadas.back().carga.find("\"monitor Fone\""), std::string::npos)
      << chamadas.back().carga;
}

TEST_F(Ciclo, SemCanaisESemBuscaDizNenhumCanalCadastrado) {
  ASSERT_TRUE(
      em_transacao(banco(), [&](Transacao& t) { return gravar_config(t, "busca_lojas", "0"); }));
  rodar(true);
  const Status s = status();
  EXPECT_EQ(s.resumo, "nenhum canal cadastrado");
  EXPECT_TRUE(s.falhas.empty());
  EXPECT_EQ(s.canais_ok, 0u);
  EXPECT_FALSE(s.busca_ativa);
  EXPECT_EQ(s.busca_ultima, std::nullopt);
  EXPECT_EQ(app_.contar("contador"), 1u);
  EXPECT_EQ(app_.chamadas()[1].carga, "0");
}

TEST_F(Ciclo, SemCanaisComBuscaSoALinhaDaBusca) {
  rodar();
  EXPECT_EQ(status().resumo, LINHA_VAZIA);
  EXPECT_TRUE(status().busca_ativa);
  EXPECT_EQ(status().busca_ultima, W0);
}

TEST_F(Ciclo, CanaisTodosInativosAindaRodamAFase) {
  ASSERT_TRUE(
      em_transacao(banco(), [&](Transacao& t) { return gravar_config(t, "busca_lojas", "0"); }));
  ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) { return inserir_canal(t, "desligado"); }));
  ASSERT_TRUE(em_transacao(
      banco(), [&](Transacao& t) { return definir_canal_ativo(t, "desligado", false); }));
  rodar();
  EXPECT_EQ(status().resumo, LINHA_VAZIA);
}

// The channel list cannot be read: that is a database failure, not "no channel".
TEST_F(Ciclo, ListaDeCanaisIlegivelViraLinhaDeErroDoBanco) {
  ASSERT_TRUE(
      em_transacao(banco(), [&](Transacao& t) { return gravar_config(t, "busca_lojas", "0"); }));
  ASSERT_TRUE(
      em_transacao(banco(), [&](Transacao& t) { return inserir_canal(t, "canalqualquer"); }));
  sql("UPDATE canais SET ativo = 'sim'");
  auto erro = ler_canais(banco());
  ASSERT_FALSE(erro);
  rodar();
  EXPECT_EQ(status().resumo, "erro no banco: " + erro.error().mensagem());
  EXPECT_EQ(status().canais_ok, 0u);
  using Falha = std::pair<std::string, std::string>;
  EXPECT_EQ(status().falhas, (std::vector<Falha>{{"banco", erro.error().mensagem()}}));
}

// The second alert of the Telegram phase cannot be stored: nothing of that channel stays, and
// nothing is announced; the store search still runs.
TEST_F(Ciclo, FaseTelegramFalhaEABuscaSegue) {
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10),
                      {11,
                       "Televisor Sony 65 polegadas\nPor R$ 4.999,00 no Pix",
                       W0 - 1min,
                       {"https://www.amazon.com.br/dp/B0SONY0065"}}});
  busca("televisor", {});
  sql("CREATE TRIGGER sem_telegram BEFORE INSERT ON alertas WHEN NEW.origem LIKE '@%' "
      "AND (SELECT COUNT(*) FROM alertas) >= 1 BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  rodar();
  const Status s = status();
  EXPECT_EQ(s.canais_ok, 0u);
  const std::string linha_busca =
      "canais ok 1/1 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0)";
  ASSERT_TRUE(s.resumo.starts_with(linha_busca + " || erro no banco: ")) << s.resumo;
  EXPECT_NE(s.resumo.find("disco cheio"), std::string::npos) << s.resumo;
  EXPECT_EQ(ler_alertas(banco(), 10)->size(), 0u);
  EXPECT_EQ(app_.contar("popup"), 0u);
  EXPECT_EQ(app_.contar("som"), 0u);
  EXPECT_EQ(app_.contar("alertas-novos"), 0u);
  EXPECT_EQ(s.novos_na_ultima, 0u);
  const auto chamadas = app_.chamadas();
  ASSERT_EQ(chamadas.size(), 4u);
  EXPECT_EQ(chamadas[1].tipo, "contador");
  EXPECT_EQ(chamadas[1].carga, "0");
  EXPECT_EQ(chamadas[2].tipo, "falha_banco");
  EXPECT_EQ(chamadas[2].carga, "1");
}

// A database error in any phase leaves a failure the status line counts and the tray's title
// shows, for as long as it lasts: the same error in both phases is one failure, and the first
// cycle without it clears both.
TEST_F(Ciclo, ErroDoBancoEmQualquerFaseEUmaFalhaVisivelEnquantoDura) {
  struct Caso {
    const char* nome;
    const char* quebra;
    const char* conserto;
    std::size_t linhas_erro;
  };
  const Caso casos[] = {
      {"lista de canais", "UPDATE canais SET ativo = 'sim'", "UPDATE canais SET ativo = 1", 1},
      {"fase do Telegram",
       "CREATE TRIGGER quebra BEFORE INSERT ON alertas WHEN NEW.origem LIKE '@%' "
       "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END",
       "DROP TRIGGER quebra", 1},
      {"busca nas lojas",
       "CREATE TRIGGER quebra BEFORE INSERT ON alertas WHEN NEW.origem LIKE 'Pelando %' "
       "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END",
       "DROP TRIGGER quebra", 1},
      {"as duas fases",
       "CREATE TRIGGER quebra BEFORE INSERT ON alertas "
       "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END",
       "DROP TRIGGER quebra", 2},
  };
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  std::int64_t post = 10;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    sql("DELETE FROM alertas");
    sql("DELETE FROM canais");
    canal("ofertastv", {post_tv(post++)});
    busca("televisor",
          {{std::to_string(post++), "Televisor Philips 50", "R$ 1.999,00", "Magalu", "2 h"}});
    sql(c.quebra);
    rodar(true);
    const Status s = status();
    ASSERT_EQ(s.falhas.size(), 1u) << s.resumo;
    EXPECT_EQ(s.falhas[0].first, "banco");
    std::size_t linhas = 0;
    for (std::size_t i = s.resumo.find("erro no banco: "); i != std::string::npos;
         i = s.resumo.find("erro no banco: ", i + 1)) {
      EXPECT_NE(s.resumo.find(s.falhas[0].second, i), std::string::npos) << s.resumo;
      ++linhas;
    }
    EXPECT_EQ(linhas, c.linhas_erro) << s.resumo;
    // What the page reads: the event's list of failures.
    const auto fim = app_.fins_de_ciclo().back();
    ASSERT_TRUE(fim.campo("falhas").como_lista());
    EXPECT_EQ(fim.campo("falhas").como_lista()->size(), 1u) << fim.carga;
    auto chamadas = app_.chamadas();
    ASSERT_GE(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[chamadas.size() - 2].tipo, "falha_banco");
    EXPECT_EQ(chamadas[chamadas.size() - 2].carga, "1");

    sql(c.conserto);
    rodar(true);
    EXPECT_TRUE(status().falhas.empty()) << status().resumo;
    chamadas = app_.chamadas();
    EXPECT_EQ(chamadas[chamadas.size() - 2].carga, "0") << "the tray's title clears";
  }
}

// A stored monitor that this version no longer compiles (a product monitor without terms,
// written by another version, say) and one whose document does not read are left out, each named
// once in the status however many phases met it; the other monitor still raises its alerts in
// both phases.
TEST_F(Ciclo, MonitorQueNaoCompilaFicaDeForaComONomeNoStatusEOsOutrosRodam) {
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  MonitorCfg velho = testes::monitor_produto("Velho", {"fone"});
  velho.id = testes::gravar(banco(), velho);
  velho.casamento = {};
  sql("UPDATE monitores SET cfg = '" + json_do_monitor(velho) +
      "' WHERE id = " + std::to_string(velho.id));
  const std::string documento = "{\"nome\": ";
  sql("INSERT INTO monitores (id, cfg, criado_em, atualizado_em) VALUES (9, '" + documento +
      "', 'x', 'x')");
  canal("ofertastv", {post_tv(10)});
  busca("televisor", {{"55", "Televisor Philips 50", "R$ 1.999,00", "Magalu", "2 h"}});

  rodar();
  EXPECT_EQ(status().novos_na_ultima, 2u);
  EXPECT_EQ(app_.contar("alertas-novos"), 1u);
  using Falha = std::pair<std::string, std::string>;
  const Falha falha_velho{"monitor Velho",
                          "fica fora dos ciclos: " + compilar_monitor(velho).error().mensagem()};
  const Falha falha_9{"monitor #9", "fica fora dos ciclos: gravado com JSON inválido: " +
                                        monitor_do_json(documento).error()};
  EXPECT_EQ(status().falhas, (std::vector<Falha>{falha_velho, falha_9}));
  EXPECT_TRUE(status().resumo.ends_with("achados 1 (novos 1) || " + falha_velho.first + ": " +
                                        falha_velho.second + " || " + falha_9.first + ": " +
                                        falha_9.second))
      << status().resumo;
  EXPECT_EQ(status().resumo.find("erro no banco"), std::string::npos) << status().resumo;
}

TEST_F(Ciclo, BuscaEmDescansoContaComoRodada) {
  ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) {
    return gravar_config(t, "descanso_pelando", texto_instante_completo(W0 + 10min));
  }));
  rodar();
  EXPECT_EQ(status().resumo,
            "canais ok 0/1 | falhas [] | descansando [\"pelando\"] | posts novos 0 | achados 0 "
            "(novos 0)");
  EXPECT_EQ(status().busca_ultima, W0);
}

TEST_F(Ciclo, BuscaSoQuandoDevida) {
  rodar();  // the first: searches
  EXPECT_EQ(status().busca_ultima, W0);
  relogio_.avancar(10min);
  ASSERT_TRUE(em_transacao(
      banco(), [&](Transacao& t) { return gravar_config(t, "busca_intervalo_min", "15"); }));
  rodar();
  EXPECT_EQ(status().busca_ultima, W0) << "10 minutes after a search with a 15-minute interval";
  EXPECT_EQ(status().resumo, "nenhum canal cadastrado");
  rodar(true);
  EXPECT_EQ(status().busca_ultima, W0 + 10min) << "a forced cycle searches";
  relogio_.avancar(10min);
  rodar();
  EXPECT_EQ(status().busca_ultima, W0 + 10min)
      << "20 minutes after the first search, but the forced one restarted the interval";
  relogio_.avancar(5min);
  rodar();
  EXPECT_EQ(status().busca_ultima, W0 + 25min);
}

TEST_F(Ciclo, SomDoAlerta) {
  struct Caso {
    std::optional<const char*> valor;
    std::optional<std::string> som;
  };
  for (const Caso& c : {Caso{std::nullopt, "plim"}, Caso{"plim", "plim"}, Caso{"sino", "sino"},
                        Caso{"Sino", "plim"}, Caso{"", "plim"}, Caso{"nenhum", std::nullopt}}) {
    if (c.valor) {
      ASSERT_TRUE(em_transacao(
          banco(), [&](Transacao& t) { return gravar_config(t, "som_alerta", *c.valor); }));
    }
    EXPECT_EQ(ler_som_alerta(banco()), c.som) << c.valor.value_or("(sem valor)");
  }
  // "nenhum": the alerts are announced without a sound.
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10)});
  ASSERT_TRUE(
      em_transacao(banco(), [&](Transacao& t) { return gravar_config(t, "busca_lojas", "0"); }));
  rodar();
  EXPECT_EQ(app_.contar("popup"), 1u);
  EXPECT_EQ(app_.contar("som"), 0u);
  EXPECT_EQ(app_.contar("alertas-novos"), 1u);
}

TEST_F(Ciclo, StatusEnvenenadoSoSuprimeAsAtualizacoesDoStatus) {
  std::thread t([this] {
    try {
      auto g = status_->travar();
      throw std::runtime_error("pane segurando o status");
    } catch (const std::exception&) {
    }
  });
  t.join();
  ASSERT_TRUE(status_->envenenada());
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10)});
  rodar();
  EXPECT_EQ(app_.contar("status"), 0u);
  EXPECT_EQ(app_.contar("popup"), 1u);
  EXPECT_EQ(app_.contar("contador"), 1u);
}

// The watcher's connection was opened while the file could not be written (here: opened
// read-only outright), and the file can be written now: the cycle writes through a new
// connection instead of failing until the next start.
TEST_F(Ciclo, ConexaoSomenteLeituraEReabertaQuandoOArquivoVoltaAAceitarEscrita) {
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10)});
  auto so_leitura = sql::Conexao::abrir(tmp_.caminho().string(), SQLITE_OPEN_READONLY, nullptr);
  ASSERT_TRUE(so_leitura.has_value());
  banco_.emplace(std::move(*so_leitura));
  ASSERT_EQ(sqlite3_db_readonly(testes::nativo(banco()), "main"), 1);

  rodar();
  EXPECT_EQ(app_.contar("alertas-novos"), 1u);
  EXPECT_TRUE(status().resumo.starts_with(
      "canais ok 1/1 | falhas [] | descansando [] | posts novos 1 | achados 1 (novos 1)"))
      << status().resumo;
  EXPECT_EQ(status().resumo.find("erro no banco"), std::string::npos) << status().resumo;
  EXPECT_EQ(sqlite3_db_readonly(testes::nativo(banco()), "main"), 0);
}

// The database file is swapped for another file, or deleted, between two cycles. Alerts written
// then would go into a file that no one opens again: the cycle writes nothing, announces
// nothing, and says why; once the path leads to the open file again, the next cycle goes on.
class CicloArquivoTrocado : public Ciclo, public ::testing::WithParamInterface<bool> {};

TEST_P(CicloArquivoTrocado, NadaEGravadoNemAnunciadoEOMotivoApareceNoResumo) {
  const bool apagar = GetParam();
  const std::filesystem::path caminho = tmp_.caminho();
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10)});
  rodar();
  ASSERT_EQ(app_.contar("alertas-novos"), 1u);

  // A second name for the open file, to put it back later.
  const std::filesystem::path guardado = caminho.string() + ".guardado";
  std::filesystem::create_hard_link(caminho, guardado);
  if (apagar) {
    std::filesystem::remove(caminho);
  } else {
    const std::filesystem::path lixo = caminho.string() + ".lixo";
    { std::ofstream(lixo) << "isto não é um banco"; }
    std::filesystem::rename(lixo, caminho);
  }
  const testes::PostFalso outra_tv{11,
                                   "Televisor Samsung 50 polegadas\nPor R$ 1.999,00 no Pix",
                                   W0,
                                   {"https://www.amazon.com.br/dp/B0SS000050"}};
  srv_.responder("/s/ofertastv",
                 testes::Resposta(testes::pagina_telegram("ofertastv", {post_tv(10), outra_tv})));
  relogio_.avancar(3min);
  rodar();
  EXPECT_EQ(app_.contar("popup"), 1u);
  EXPECT_EQ(app_.contar("alertas-novos"), 1u);
  EXPECT_EQ(status().novos_na_ultima, 0u);
  const std::string motivo = apagar ? "foi apagado" : "foi trocado por outro";
  ASSERT_EQ(status().falhas.size(), 1u);
  EXPECT_EQ(status().falhas[0].first, "banco");
  EXPECT_EQ(status().resumo,
            fmt::format("erro no banco: o arquivo do banco {} {} com o Zelvo aberto; nada foi "
                        "gravado neste ciclo (feche e abra o Zelvo de novo)",
                        caminho.string(), motivo));
  if (!apagar) {
    EXPECT_EQ(testes::ler_arquivo(caminho), "isto não é um banco");
  }
  EXPECT_EQ(testes::linhas(testes::nativo(banco()), "SELECT ultimo_post FROM canais"),
            std::vector<std::string>{"10"});

  // The file is back at its path: the post held back is read and announced now.
  std::filesystem::rename(guardado, caminho);
  relogio_.avancar(3min);
  rodar();
  EXPECT_EQ(app_.contar("alertas-novos"), 2u);
  EXPECT_EQ(status().novos_na_ultima, 1u);
  auto depois = abrir_banco(caminho);
  ASSERT_TRUE(depois.has_value());
  EXPECT_EQ(testes::linhas(testes::nativo(*depois), "SELECT count(*) FROM alertas"),
            std::vector<std::string>{"2"});
}

INSTANTIATE_TEST_SUITE_P(TrocadoOuApagado, CicloArquivoTrocado, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Apagado" : "Trocado"; });

// The file is damaged under the watcher's open connection: here the page of the channel list,
// which the next cycle reads first once a write of the commands' connection has made it read
// the file again. The store search would still have stored its alert at the end of the file.
// Nothing more is written, through either connection; the status and the tray's title say which
// file and that it is damaged, and so does every later cycle, even one that no longer meets the
// damaged page.
TEST_F(Ciclo, ArquivoDanificadoComOZelvoAbertoNomeiaOArquivoENadaMaisEGravado) {
  const std::filesystem::path caminho = tmp_.caminho();
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  canal("ofertastv", {post_tv(10)});
  busca("televisor", {{"55", "Televisor Philips 50", "R$ 1.999,00", "Magalu", "2 h"}});
  rodar();
  ASSERT_EQ(status().novos_na_ultima, 2u);

  sql("PRAGMA wal_checkpoint(TRUNCATE)");
  const auto original = testes::ler_bytes(caminho);
  ASSERT_TRUE(testes::danificar_tabela(testes::nativo(banco()), caminho, "canais"));
  Banco comandos = tmp_.abrir();
  ASSERT_TRUE(
      em_transacao(comandos, [](Transacao& t) { return gravar_config(t, "som_alerta", "sino"); }));

  const std::string linha = fmt::format(
      "banco: {}: o arquivo do banco está danificado (database disk image is malformed); nada "
      "mais é gravado nele até o Zelvo ser aberto de novo",
      caminho.string());
  const auto alertas = [&] {
    return testes::linhas(testes::nativo(comandos), "SELECT count(*) FROM alertas");
  };
  const auto verificar_ciclo = [&](const std::string& oferta) {
    busca("televisor", {{oferta, "Televisor Philips " + oferta, "R$ 1.999,00", "Magalu", "2 h"}});
    relogio_.avancar(3min);
    rodar(true);
    EXPECT_EQ(status().resumo, "erro no banco: " + linha);
    EXPECT_EQ(status().falhas,
              (std::vector<std::pair<std::string, std::string>>{{"banco", linha}}));
    EXPECT_EQ(alertas(), std::vector<std::string>{"2"});
    EXPECT_EQ(app_.contar("alertas-novos"), 1u);
    const auto chamadas = app_.chamadas();
    ASSERT_GE(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[chamadas.size() - 2].tipo, "falha_banco");
    EXPECT_EQ(chamadas[chamadas.size() - 2].carga, "1");
  };
  {
    SCOPED_TRACE("o ciclo que encontra o dano");
    verificar_ciclo("56");
  }
  {
    SCOPED_TRACE("um ciclo depois, com a página lida de novo sem dano");
    {
      std::ofstream f(caminho, std::ios::binary | std::ios::in | std::ios::out);
      f.write(reinterpret_cast<const char*>(original.data()),
              static_cast<std::streamsize>(original.size()));
    }
    // The damage is the file's now: the commands' connection writes nothing either. Another
    // program's write makes the watcher read the mended page.
    const auto recusada =
        em_transacao(comandos, [](Transacao& t) { return gravar_config(t, "som_alerta", "plim"); });
    ASSERT_FALSE(recusada.has_value());
    EXPECT_EQ(recusada.error().mensagem(), linha);
    ASSERT_EQ(sqlite3_exec(testes::nativo(comandos),
                           "UPDATE config SET valor = 'plim' WHERE chave = 'som_alerta'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    verificar_ciclo("57");
  }
}

}  // namespace
}  // namespace zelvo
