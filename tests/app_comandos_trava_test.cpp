// The write commands while another program holds the file's write lock: they run off the
// caller's thread, wait for the lock as long as the store does, and succeed once it is gone;
// what fails leaves nothing half written, and the tray's tick shows what is stored. And the same
// commands once the watcher or a list found the file damaged: each refused, the file untouched.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/app/ciclo.hpp"
#include "zelvo/app/pausa.hpp"
#include "zelvo/app/tarefas.hpp"
#include "zelvo/fontes/http.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;

constexpr const char* FORM =
    R"({"form":{"nome":"TV","tipo":"produto","ativo":true,"algum":"tv","desconto_min_pct":10,)"
    R"("avisar_horario_marcado":false,)"
    R"("buscar_lojas":false}})";

// Two monitors (#1, #2), one unread alert (#1), one channel and one research (#1) to act on.
void preparar(AmbienteComandos& amb) {
  ASSERT_TRUE(amb.chamar("salvar_monitor", FORM).has_value());
  ASSERT_TRUE(amb.chamar("salvar_monitor", FORM).has_value());
  amb.executar_sql(
      "INSERT INTO alertas (monitor_id, chave, titulo, motivo, link, origem, texto, criado_em) "
      "VALUES (1, 'k', 't', 'm', 'https://loja.exemplo/1', '@canal', 'x', "
      "'2026-06-01T12:00:00Z');"
      "INSERT INTO canais (nome) VALUES ('canal_velho');"
      "INSERT INTO pesquisas_preco (monitor_id, produto, preco_alvo, dados, criado_em) "
      "VALUES (1, 'TV', 150000, '{}', '2026-06-01T12:00:00Z');");
}

struct Escrita {
  const char* comando;
  const char* argumentos;
  const char* consulta;  // on the side connection, once the command answered
  const char* esperado;
};

// Every write command, none of them undoing what another one's check looks at: a check may run
// before or after the later commands.
const std::vector<Escrita> ESCRITAS = {
    {"salvar_monitor", FORM, "SELECT count(*) FROM monitores WHERE id = 3", "1"},
    {"ativar_monitor", R"({"id":3,"ativo":false})",
     "SELECT json_extract(cfg, '$.ativo') FROM monitores WHERE id = 3", "0"},
    {"aplicar_pesquisa", R"({"pesquisaId":1,"monitorId":1})",
     "SELECT aplicada FROM pesquisas_preco WHERE id = 1", "1"},
    {"remover_monitor", R"({"id":2})", "SELECT count(*) FROM monitores WHERE id = 2", "0"},
    {"adicionar_canal", R"({"nome":"canal_novo"})",
     "SELECT count(*) FROM canais WHERE nome = 'canal_novo'", "1"},
    {"ativar_canal", R"({"nome":"canal_novo","ativo":false})",
     "SELECT ativo FROM canais WHERE nome = 'canal_novo'", "0"},
    {"remover_canal", R"({"nome":"canal_velho"})",
     "SELECT count(*) FROM canais WHERE nome = 'canal_velho'", "0"},
    {"marcar_visto", R"({"id":1})", "SELECT visto FROM alertas WHERE id = 1", "1"},
    {"marcar_vistos", "{}", "SELECT count(*) FROM alertas WHERE visto = 0", "0"},
    {"definir_pausa", R"({"pausado":true})", "SELECT valor FROM config WHERE chave = 'pausado'",
     "1"},
    {"definir_intervalo", R"({"minutos":7})",
     "SELECT valor FROM config WHERE chave = 'intervalo_min'", "7"},
    {"definir_busca_lojas", R"({"ligada":false,"intervaloMin":45})",
     "SELECT group_concat(valor, ',') FROM (SELECT valor FROM config WHERE chave IN "
     "('busca_lojas', 'busca_intervalo_min') ORDER BY chave)",
     "45,0"},
    {"definir_som", R"({"som":"sino"})", "SELECT valor FROM config WHERE chave = 'som_alerta'",
     "sino"},
};

TEST(ComandosComOArquivoPreso, EsperamOutroProgramaSemSegurarQuemChamaETodosGravam) {
  AmbienteComandos amb;
  preparar(amb);

  // Another program writes for about 0.6 s, well inside the store's wait.
  std::atomic<bool> preso{true};
  std::promise<void> travado;
  std::thread outro([&] {
    testes::AmbienteComandos* a = &amb;
    a->executar_sql("BEGIN IMMEDIATE; INSERT INTO config VALUES ('de_fora', '1');");
    travado.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    preso = false;
    a->executar_sql("COMMIT");
  });
  travado.get_future().wait();

  std::vector<std::future<ResultadoComando>> respostas;
  std::vector<std::vector<std::string>> efeitos(ESCRITAS.size());
  std::size_t voltaram_com_o_arquivo_preso = 0;
  for (std::size_t i = 0; i < ESCRITAS.size(); ++i) {
    const Escrita& e = ESCRITAS[i];
    // Looked at as the command answers, before the lane's next write can change it, through a
    // connection of its own.
    auto futuro = amb.iniciar(e.comando, e.argumentos, {}, false, [&, i](const ResultadoComando&) {
      Banco banco = abrir_banco(amb.caminho()).value();
      efeitos[i] = testes::linhas(testes::nativo(banco), ESCRITAS[i].consulta);
    });
    ASSERT_TRUE(futuro.has_value()) << e.comando;
    // The call is handed over and the caller's loop goes on while the write waits.
    voltaram_com_o_arquivo_preso += preso.load();
    respostas.push_back(std::move(*futuro));
  }
  // The caller's own loop keeps turning while the lock is held: a timer of it fires.
  std::size_t voltas_do_laco = 0;
  while (preso.load()) {
    ++voltas_do_laco;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  outro.join();
  EXPECT_EQ(voltaram_com_o_arquivo_preso, ESCRITAS.size());
  EXPECT_GT(voltas_do_laco, 0u);

  for (std::size_t i = 0; i < ESCRITAS.size(); ++i) {
    const Escrita& e = ESCRITAS[i];
    ASSERT_EQ(respostas[i].wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << e.comando;
    const ResultadoComando r = respostas[i].get();
    EXPECT_TRUE(r.has_value()) << e.comando << ": " << r.error();
    EXPECT_EQ(efeitos[i], std::vector<std::string>{e.esperado}) << e.comando;
  }
  EXPECT_EQ(amb.linhas("SELECT valor FROM config WHERE chave = 'de_fora'"),
            std::vector<std::string>{"1"});
}

// A write of several statements that fails half-way keeps none of them: here the monitor's
// second statement (its id written into its document) is refused, and the user's retry must
// not find a first row left behind.
TEST(ComandosComOArquivoPreso, FalhaNoMeioDeUmaEscritaNaoDeixaNadaGravado) {
  AmbienteComandos amb;
  amb.executar_sql(
      "CREATE TRIGGER recusa BEFORE UPDATE ON monitores "
      "BEGIN SELECT RAISE(FAIL, 'recusado'); END;");
  const ResultadoComando r = amb.chamar("salvar_monitor", FORM);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM monitores"), std::vector<std::string>{"0"});

  // Both settings of the store search, or neither.
  amb.executar_sql(
      "CREATE TRIGGER recusa_intervalo BEFORE INSERT ON config WHEN NEW.chave = "
      "'busca_intervalo_min' BEGIN SELECT RAISE(FAIL, 'recusado'); END;");
  ASSERT_FALSE(amb.chamar("definir_busca_lojas", R"({"ligada":false,"intervaloMin":45})"));
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM config WHERE chave = 'busca_lojas'"),
            std::vector<std::string>{"0"});
}

// A lock held past the wait: the failure says in Portuguese that another program holds the file,
// and names it; nothing is written, and the same command goes through once the lock is gone.
TEST(ComandosComOArquivoPreso, PresoAlemDaEsperaFalhaEmPortuguesComOArquivo) {
  AmbienteComandos amb;
  {
    // The store's own wait, shortened for the test: what is shown is the same after 5 s.
    auto guarda = amb.estado().conexao.travar();
    ASSERT_TRUE(guarda);
    ASSERT_TRUE(definir_espera_ocupado(**guarda, std::chrono::milliseconds(200)));
  }
  amb.executar_sql("BEGIN IMMEDIATE; INSERT INTO config VALUES ('de_fora', '1');");
  const ResultadoComando r = amb.chamar("salvar_monitor", FORM);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("banco: " + amb.caminho().string() +
                                    ": o arquivo está em uso por outro programa; tente de novo"))
      << r.error();
  amb.executar_sql("COMMIT");
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM monitores"), std::vector<std::string>{"0"});
  EXPECT_TRUE(amb.chamar("salvar_monitor", FORM).has_value());
}

// A list and a second write asked for while a first write waits for another program: the list
// answers at once, on the commands' second connection, with what the page already saw saved; the
// second write waits the store's wait counted from its own click, not from the end of the first.
TEST(ComandosComOArquivoPreso, ListaNaoEsperaEscritaPresaESegundaEscritaContaDoSeuClique) {
  AmbienteComandos amb;
  ASSERT_TRUE(amb.chamar("salvar_monitor", FORM).has_value());
  amb.executar_sql("BEGIN IMMEDIATE; INSERT INTO config VALUES ('de_fora', '1');");
  auto primeira = amb.iniciar("definir_som", R"({"som":"sino"})");
  auto segunda = amb.iniciar("definir_intervalo", R"({"minutos":7})");
  auto lista = amb.iniciar("listar_monitores");
  ASSERT_TRUE(primeira && segunda && lista);

  ASSERT_EQ(lista->wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const ResultadoComando monitores = lista->get();
  ASSERT_TRUE(monitores.has_value()) << monitores.error();
  EXPECT_NE(monitores->find(R"("nome":"TV")"), std::string::npos) << *monitores;
  ASSERT_EQ(primeira->wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(segunda->wait_for(std::chrono::seconds(30)), std::future_status::ready);
  amb.executar_sql("COMMIT");

  const std::string ocupado =
      "banco: " + amb.caminho().string() + ": o arquivo está em uso por outro programa";
  for (auto* f : {&primeira, &segunda}) {
    const ResultadoComando r = (*f)->get();
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(ocupado)) << r.error();
  }
  EXPECT_EQ(amb.ordem_das_respostas(),
            (std::vector<std::string>{"salvar_monitor", "listar_monitores", "definir_som",
                                      "definir_intervalo"}));
  // The store's 5 s, with room for a loaded machine; waited one after the other they take 10.
  const std::vector<AmbienteComandos::Resposta> respostas = amb.respostas();
  ASSERT_EQ(respostas.size(), 4u);
  EXPECT_LT(respostas[2].demora().count(), 6.5);
  EXPECT_LT(respostas[3].demora().count(), 6.5);
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM config WHERE chave IN ('som_alerta', "
                       "'intervalo_min')"),
            std::vector<std::string>{"0"});
}

// The pause that could not be written: the tick is set back to what is stored, and the
// failure comes back, for the page's message or the tray's title.
TEST(ComandosComOArquivoPreso, PausaQueNaoGravaDeixaOItemComoEstaGuardado) {
  AmbienteComandos amb;
  amb.executar_sql(
      "CREATE TRIGGER recusa BEFORE INSERT ON config WHEN NEW.chave = 'pausado' "
      "BEGIN SELECT RAISE(FAIL, 'recusado'); END;");
  ASSERT_FALSE(amb.chamar("definir_pausa", R"({"pausado":true})").has_value());
  std::vector<std::string> ticks;
  for (const testes::Chamada& c : amb.app().chamadas()) {
    if (c.tipo == "item_pausa") ticks.push_back(c.carga);
  }
  EXPECT_EQ(ticks, std::vector<std::string>{"0"});
  EXPECT_TRUE(amb.mensagens_vigia().empty());

  // From the tray: the same, and the tray's title is marked.
  pausar_pela_bandeja(amb.app_compartilhado(), amb.estado(), true);
  ASSERT_TRUE(amb.app().aguardar("falha_banco", 1));
  ticks.clear();
  for (const testes::Chamada& c : amb.app().chamadas()) {
    if (c.tipo == "item_pausa") ticks.push_back(c.carga);
  }
  EXPECT_EQ(ticks, (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM config WHERE chave = 'pausado'"),
            std::vector<std::string>{"0"});
  // The shell is called with the connection free, on both roads.
  for (const testes::Chamada& c : amb.app().chamadas()) {
    if (c.tipo == "item_pausa") {
      EXPECT_TRUE(c.conexao_livre);
    }
  }
}

// A shell that throws while the tray's pause is set: the tray's task ends alone, saying why on
// standard error; the connection, already released, serves the next command.
TEST(ComandosComOArquivoPreso, ShellQueFalhaNaPausaDaBandejaNaoDerrubaNadaNemAConexao) {
  for (const bool grava : {true, false}) {
    SCOPED_TRACE(grava ? "a pausa gravada" : "a pausa recusada");
    AmbienteComandos amb;
    if (!grava) {
      amb.executar_sql(
          "CREATE TRIGGER recusa BEFORE INSERT ON config WHEN NEW.chave = 'pausado' "
          "BEGIN SELECT RAISE(FAIL, 'recusado'); END;");
    }
    std::promise<void> lancou;
    amb.app().ao_chamar = [&](const testes::Chamada& c) {
      if (c.tipo != "item_pausa") return;
      lancou.set_value();
      throw std::runtime_error("o shell caiu");
    };
    testing::internal::CaptureStderr();
    pausar_pela_bandeja(amb.app_compartilhado(), amb.estado(), true);
    lancou.get_future().wait();
    // The store's lane runs in order: once this answers, the pause's task has ended.
    const ResultadoComando depois = amb.chamar("definir_som", R"({"som":"sino"})");
    const std::string erros = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(depois.has_value()) << depois.error();
    EXPECT_NE(erros.find("o shell caiu"), std::string::npos) << erros;
    EXPECT_EQ(amb.linhas("SELECT count(*) FROM config WHERE chave = 'pausado'"),
              std::vector<std::string>{grava ? "1" : "0"});
  }
}

// The tray's "erro no banco de dados", from the watcher's cycle or a pause the tray could not
// store, goes with the user's next write that goes through, from the page or the tray; a read or a
// write that fails leaves it.
TEST(ComandosComOArquivoPreso, ProximaEscritaBemSucedidaLimpaAFalhaDaBandeja) {
  struct Caso {
    const char* nome;
    const char* comando;  // none: the tray's pause
    const char* argumentos;
    bool limpa;
  };
  const std::vector<Caso> casos = {
      {"escrita da página", "definir_som", R"({"som":"sino"})", true},
      {"pausa da página", "definir_pausa", R"({"pausado":true})", true},
      {"pausa da bandeja", nullptr, "", true},
      {"lista", "listar_canais", "{}", false},
      {"escrita recusada", "definir_intervalo", R"({"minutos":0})", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    AmbienteComandos amb;
    amb.app().marcar_falha_banco(true);  // as the watcher's cycle does
    if (caso.comando != nullptr) {
      (void)amb.chamar(caso.comando, caso.argumentos);
    } else {
      pausar_pela_bandeja(amb.app_compartilhado(), amb.estado(), true);
      // Behind the pause's task on the store's lane, and itself no write.
      EXPECT_TRUE(amb.chamar("testar_alerta").has_value());
    }
    EXPECT_EQ(amb.app().falha_banco_marcada(), !caso.limpa);
    EXPECT_EQ(amb.app().contar("falha_banco"), caso.limpa ? 2u : 1u);
  }
}

// The watcher's cycle meets a damaged page (the channel list's) on its own connection: from then
// on every write command, on the commands' connection, answers the watcher's own line naming the
// file, and neither the file nor its -wal changes by a byte; what still reads keeps reading.
TEST(ComandosComOArquivoDanificado, TodaEscritaRecusaComOArquivoEONadaMudaNele) {
  AmbienteComandos amb;
  preparar(amb);
  // The monitor #3 that the table's later rows act on.
  ASSERT_TRUE(amb.chamar("salvar_monitor", FORM).has_value());
  ASSERT_TRUE(testes::danificar_tabela(testes::nativo(amb.lateral()), amb.caminho(), "canais"));

  Banco vigia = abrir_banco(amb.caminho()).value();
  ConfigTurno config = ler_config_turno(vigia);
  config.busca_ativa = false;
  RelogioFalso relogio(std::chrono::system_clock::now());
  std::optional<UltimaBusca> ultima_busca;
  rodar_ciclo(amb.app(), *amb.estado().status_vigia, vigia,
              AgentesVigia{agente_navegador(), agente_identificado()}, config, true, ultima_busca,
              relogio);
  const std::string linha = fmt::format(
      "banco: {}: o arquivo do banco está danificado (database disk image is malformed); nada "
      "mais é gravado nele até o Zelvo ser aberto de novo",
      amb.caminho().string());
  ASSERT_EQ((**amb.estado().status_vigia->travar()).resumo, "erro no banco: " + linha);

  const std::filesystem::path wal = amb.caminho().string() + "-wal";
  const auto arquivo = testes::ler_bytes(amb.caminho());
  const auto diario = testes::ler_bytes(wal);
  std::vector<Escrita> escritas = ESCRITAS;
  escritas.push_back({"ia_definir_ativa", R"({"ativa":false})", "", ""});
  for (const Escrita& e : escritas) {
    const ResultadoComando r = amb.chamar(e.comando, e.argumentos);
    ASSERT_FALSE(r.has_value()) << e.comando;
    EXPECT_EQ(r.error(), linha) << e.comando;
  }
  EXPECT_EQ(testes::ler_bytes(amb.caminho()), arquivo);
  EXPECT_EQ(testes::ler_bytes(wal), diario);

  const ResultadoComando alertas = amb.chamar("alertas");
  ASSERT_TRUE(alertas.has_value()) << alertas.error();
  EXPECT_NE(alertas->find("https://loja.exemplo/1"), std::string::npos) << *alertas;
}

// A list is the first to meet the damage (the alerts' page, on the commands' second connection):
// it says so, and from then on every write, from the page or the tray and whichever table it
// writes, answers the one line naming the file, and neither the file nor its -wal changes by a
// byte.
TEST(ComandosComOArquivoDanificado, ListaQueEncontraODanoParaAsEscritasDeTodasAsConexoes) {
  AmbienteComandos amb;
  preparar(amb);
  ASSERT_TRUE(testes::danificar_tabela(testes::nativo(amb.lateral()), amb.caminho(), "alertas"));
  const std::string dano = fmt::format(
      "banco: {}: o arquivo do banco está danificado (database disk image is malformed)",
      amb.caminho().string());
  const ResultadoComando alertas = amb.chamar("alertas");
  ASSERT_FALSE(alertas.has_value()) << *alertas;
  ASSERT_EQ(alertas.error(), dano);

  // The tray's pause, as its item runs it on the store's lane; its failure marks the tray.
  const auto pausa_da_bandeja = [&]() -> std::expected<void, std::string> {
    std::promise<std::expected<void, std::string>> feita;
    comandos::lancar_tarefa(comandos::Raia::banco,
                            [&] { feita.set_value(aplicar_pausa(amb.app(), amb.estado(), true)); });
    return feita.get_future().get();
  };
  struct Escrita {
    const char* nome;
    std::function<std::expected<void, std::string>()> fazer;
  };
  const auto comando = [&](const char* nome, const char* argumentos) {
    return [&amb, nome, argumentos]() -> std::expected<void, std::string> {
      const ResultadoComando r = amb.chamar(nome, argumentos);
      if (!r) return std::unexpected(r.error());
      return {};
    };
  };
  const std::vector<Escrita> escritas = {
      {"um monitor salvo", comando("salvar_monitor", FORM)},
      {"um canal desligado", comando("ativar_canal", R"({"nome":"canal_velho","ativo":false})")},
      {"a pausa da bandeja", pausa_da_bandeja},
      {"todos marcados como lidos", comando("marcar_vistos", "{}")},
  };
  const std::filesystem::path wal = amb.caminho().string() + "-wal";
  const auto arquivo = testes::ler_bytes(amb.caminho());
  const auto diario = testes::ler_bytes(wal);
  const std::string linha = dano + "; nada mais é gravado nele até o Zelvo ser aberto de novo";
  for (const Escrita& e : escritas) {
    SCOPED_TRACE(e.nome);
    const auto r = e.fazer();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), linha);
  }
  pausar_pela_bandeja(amb.app_compartilhado(), amb.estado(), true);
  EXPECT_TRUE(amb.app().aguardar("falha_banco", 1));
  EXPECT_EQ(testes::ler_bytes(amb.caminho()), arquivo);
  EXPECT_EQ(testes::ler_bytes(wal), diario);
  // What does not lie on the damaged page still reads.
  const ResultadoComando canais = amb.chamar("listar_canais");
  ASSERT_TRUE(canais.has_value()) << canais.error();
  EXPECT_NE(canais->find("canal_velho"), std::string::npos) << *canais;
}

}  // namespace
}  // namespace zelvo
