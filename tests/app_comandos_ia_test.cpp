// The AI commands through the command door: the research switch against a scripted tool, the
// research's checks, storage and read-back, and one research through a fake tool program.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/app/respostas.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/ia/testes/ferramenta_falsa.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/comandos.hpp"
#include "zelvo/testes/porta_ia_roteirizada.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testes::AmbienteComandos;
using testes::PortaIaRoteirizada;
using testes::situacao_logada;

constexpr std::string_view SEM_FERRAMENTA = "Claude Code não encontrado neste computador.";
constexpr std::string_view SEM_LOGIN = "Faça o login do Claude primeiro (botão Conectar).";
constexpr std::string_view DESLIGADA =
    "A pesquisa com IA está desligada: precisa da assinatura do Claude, conecte em Ajustes.";

// Wraps a text as the failure side of a command's reply, so a table can hold successes and errors
// in one ResultadoComando field and compare either with a single EXPECT_EQ.
std::unexpected<std::string> erro(std::string_view texto) {
  return std::unexpected(std::string(texto));
}

// The command environment with the scripted tool in the application state.
struct AmbienteIa {
  // Both members are declared below but already built when this body runs. The application state
  // and the test share one scripted port, so what a test sets through `porta` is what the next
  // command sees, and its counters tell what the command asked for.
  AmbienteIa() { amb.estado().ia = porta; }

  // A missing key and a failed read both come back as nullopt, but the failed read also marks the
  // test as failed, so an expected nullopt can only pass for a key that is not there.
  std::optional<std::string> config(std::string_view chave) {
    auto v = ler_config(amb.lateral(), chave);
    EXPECT_TRUE(v.has_value());
    return v ? *v : std::nullopt;
  }
  void gravar(std::string_view chave, std::string_view valor) {
    // ASSERT_TRUE leaves only this helper, not the calling test: after a failed write the test
    // goes on, already marked as failed.
    ASSERT_TRUE(em_transacao(amb.lateral(), [&](Transacao& t) {
                  return gravar_config(t, chave, valor);
                }).has_value());
  }
  std::int64_t monitor(TipoMonitor tipo = TipoMonitor::produto) {
    MonitorCfg cfg = testes::monitor_produto("Air fryer", {"air fryer"});
    cfg.tipo = tipo;
    return testes::gravar(amb.lateral(), cfg);
  }
  // Callers take front() as the newest row. The reading goes through lateral(), which still
  // answers after envenenar_conexao(), so a test can check that nothing was stored even when the
  // commands' own connection is unusable.
  std::vector<PesquisaGravada> gravadas() {
    auto v = ler_pesquisas(amb.lateral(), std::nullopt, 1000);
    EXPECT_TRUE(v.has_value());
    return v ? *v : std::vector<PesquisaGravada>{};
  }

  AmbienteComandos amb;
  std::shared_ptr<PortaIaRoteirizada> porta = std::make_shared<PortaIaRoteirizada>();
};

SituacaoIa sem_ferramenta() { return {}; }
SituacaoIa sem_login() {
  SituacaoIa s;
  s.instalado = true;
  return s;
}
// Differs from sem_login() only by the error text. That difference decides whether ia_status may
// turn the switch off: a failed query says nothing certain about the login.
SituacaoIa consulta_falhou() {
  SituacaoIa s = sem_login();
  s.erro = "não consegui rodar o Claude Code: tempo esgotado";
  return s;
}

// Prices are in cents, so 29990 stands for R$ 299,90. The optional fields not set here stay at
// their defaults, and the comparison after the read-back covers them too.
ResultadoPesquisa resultado_de_exemplo() {
  PesquisaPreco p;
  p.produto = "Air Fryer";
  p.preco_alvo = 29990;
  p.menor_visto = 28990;
  p.confianca = Confianca::media;
  p.justificativa = "Boa época.";
  p.fontes = {Fonte{"https://zoom.com.br/p", "Zoom", 28990, "jan"}};
  return ResultadoPesquisa{p, 0.0123, "{\"saida\":\"inteira\"}"};
}

// The rules held by the table: turning on costs one query and writes "1" only when logged in,
// while a refusal leaves the stored value alone; turning off writes "0" without a query; ia_status
// queries once and writes "0" only when the switch was "1" and the tool is installed, without a
// login and without an error.
TEST(IaAtiva, MaquinaDeEstados) {
  struct Caso {
    std::string nome;
    std::optional<std::string> antes;
    std::string comando;
    std::string argumentos;
    SituacaoIa situacao;
    ResultadoComando resposta;  // for ia_status, the `ativa` it reports
    // nullopt means that no row was created, which is different from a stored "0": a refused or
    // idle call must not leave a default behind.
    std::optional<std::string> depois;
    int consultas;
  };
  const std::vector<Caso> casos = {
      {"ligar logado", std::nullopt, "ia_definir_ativa", R"({"ativa":true})", situacao_logada(),
       "true", "1", 1},
      {"ligar sem ferramenta", "0", "ia_definir_ativa", R"({"ativa":true})", sem_ferramenta(),
       erro(SEM_FERRAMENTA), "0", 1},
      {"ligar sem login", std::nullopt, "ia_definir_ativa", R"({"ativa":true})", sem_login(),
       erro(SEM_LOGIN), std::nullopt, 1},
      {"ligar com a consulta falhando", std::nullopt, "ia_definir_ativa", R"({"ativa":true})",
       consulta_falhou(), erro(SEM_LOGIN), std::nullopt, 1},
      {"desligar nem consulta", "1", "ia_definir_ativa", R"({"ativa":false})", sem_ferramenta(),
       "false", "0", 0},
      {"status sem login desliga", "1", "ia_status", "{}", sem_login(), "false", "0", 1},
      {"status sem ferramenta mantém", "1", "ia_status", "{}", sem_ferramenta(), "true", "1", 1},
      {"status com falha mantém", "1", "ia_status", "{}", consulta_falhou(), "true", "1", 1},
      {"status logado", "1", "ia_status", "{}", situacao_logada(), "true", "1", 1},
      {"status desligado nada grava", std::nullopt, "ia_status", "{}", sem_login(), "false",
       std::nullopt, 1},
      {"só 1 é ligado", "sim", "ia_status", "{}", sem_login(), "false", "sim", 1},
      {"status com 0", "0", "ia_status", "{}", situacao_logada(), "false", "0", 1},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new environment for each case, so the query counter starts at zero and no stored switch
    // leaks from the case before.
    AmbienteIa ia;
    if (caso.antes) ia.gravar("ia_ativa", *caso.antes);
    ia.porta->situacao_dada = caso.situacao;
    auto r = ia.amb.chamar(caso.comando, caso.argumentos);
    if (caso.comando == "ia_status" && r) {
      // The expected reply is built from the scripted situation itself, so the test also proves
      // that its fields, error text included, reach the page unchanged and that only `ativa` comes
      // from the stored switch.
      const bool ativa = caso.resposta == "true";
      EXPECT_EQ(r, json_ia_status(IaStatus{caso.situacao, ativa}));
    } else {
      EXPECT_EQ(r, caso.resposta);
    }
    EXPECT_EQ(ia.config("ia_ativa"), caso.depois);
    EXPECT_EQ(ia.porta->consultas(), caso.consultas);
  }
}

TEST(IaStatus, RespostaInteiraEGravacaoQueFalha) {
  AmbienteIa ia;
  ia.gravar("ia_ativa", "1");
  ia.porta->situacao_dada = situacao_logada();
  EXPECT_EQ(ia.amb.chamar("ia_status"),
            R"({"instalado":true,"logado":true,"metodo":"claude.ai","plano":"max",)"
            R"("conta":"ana@exemplo.com.br","erro":null,"ativa":true})");
  // The switch cannot be turned off: the whole call fails, though the query went well.
  ASSERT_TRUE(ia.amb.lateral()
                  .conexao()
                  .executar("CREATE TRIGGER so_leitura BEFORE UPDATE ON config BEGIN "
                            "SELECT RAISE(FAIL, 'ajustes só de leitura'); END")
                  .has_value());
  // A stored "1" with the tool installed but not logged in is the case in which ia_status writes
  // "0". That write meets the trigger, and the reply becomes the database's text after the "banco:
  // " prefix instead of a status with a wrong `ativa`.
  ia.porta->situacao_dada = sem_login();
  EXPECT_EQ(ia.amb.chamar("ia_status"), erro("banco: ajustes só de leitura"));
  EXPECT_EQ(ia.config("ia_ativa"), "1");
}

// Only the exact text "1" opens the research: "true" and " 1" count as off. With the switch on, an
// unknown monitor is refused before the tool is started, so no long run is spent on a result that
// could not be stored.
TEST(PesquisarPreco, ChavesEMonitorAntesDeRodar) {
  struct Caso {
    std::optional<std::string> ia_ativa;
    std::string monitor_id;
    ResultadoComando esperado;
  };
  const std::vector<Caso> casos = {
      {std::nullopt, "null", erro(DESLIGADA)},     {"0", "null", erro(DESLIGADA)},
      {"true", "null", erro(DESLIGADA)},           {" 1", "null", erro(DESLIGADA)},
      {"1", "99", erro("monitor #99 não existe")},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.ia_ativa.value_or("<nada>") + " " + caso.monitor_id);
    AmbienteIa ia;
    if (caso.ia_ativa) ia.gravar("ia_ativa", *caso.ia_ativa);
    // A good result is scripted on purpose: if a check let the call through, a run would be
    // counted and a row stored, and the two expectations below would catch it.
    ia.porta->pesquisa_dada = resultado_de_exemplo();
    EXPECT_EQ(ia.amb.chamar("pesquisar_preco",
                            fmt::format(R"({{"produto":"Air Fryer","detalhes":"","monitorId":{}}})",
                                        caso.monitor_id)),
              caso.esperado);
    EXPECT_EQ(ia.porta->pesquisas(), 0);
    EXPECT_TRUE(ia.gravadas().empty());
  }
}

// Stored with the monitor given, or with none for an id of 0 or below, and answered with the row
// read back; the tool ran with the lock free and got the page's texts unchanged.
TEST(PesquisarPreco, GravaERelêSemTravaDuranteARodada) {
  AmbienteIa ia;
  ia.gravar("ia_ativa", "1");
  const std::int64_t monitor = ia.monitor();
  ia.porta->pesquisa_dada = resultado_de_exemplo();
  std::vector<bool> livre;
  // Runs inside the scripted research and notes whether the connection's lock is free at that
  // moment. If the command held it for the whole run, other commands would wait for the tool.
  ia.porta->durante = [&] { livre.push_back(!ia.amb.estado().conexao.ocupada()); };
  struct Caso {
    std::string monitor_id;
    std::optional<std::int64_t> gravado;
  };
  const std::vector<Caso> casos = {{"null", std::nullopt},
                                   {"0", std::nullopt},
                                   {"-3", std::nullopt},
                                   {std::to_string(monitor), monitor}};
  // In this raw string the backslashes are JSON escapes, so the command receives plain quotes
  // around XL. The outer spaces and the shell characters must arrive as they are, neither trimmed
  // nor escaped.
  const std::string produto = R"( Air Fryer \"XL\"; $(rm -rf ~) )";
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.monitor_id);
    auto r = ia.amb.chamar(
        "pesquisar_preco",
        fmt::format(R"({{"produto":"{}","detalhes":"4 litros\n`id`","monitorId":{}}})", produto,
                    caso.monitor_id));
    ASSERT_TRUE(r) << r.error();
    // Rows pile up over the four cases, so this comparison holds only because the newest comes
    // first.
    const auto gravadas = ia.gravadas();
    ASSERT_FALSE(gravadas.empty());
    EXPECT_EQ(*r, json_pesquisa_gravada(gravadas.front()));
    EXPECT_EQ(gravadas.front().monitor_id, caso.gravado);
    EXPECT_EQ(gravadas.front().pesquisa, resultado_de_exemplo().pesquisa);
    EXPECT_EQ(gravadas.front().custo_usd, 0.0123);
    EXPECT_NE(r->find(R"("custo_usd":0.0123,"aplicada":false,)"), std::string::npos) << *r;
  }
  EXPECT_EQ(ia.porta->produto_pedido(), R"( Air Fryer "XL"; $(rm -rf ~) )");
  EXPECT_EQ(ia.porta->detalhes_pedidos(), "4 litros\n`id`");
  EXPECT_EQ(ia.porta->modelo_pedido(), std::nullopt);
  // One entry for each of the four cases. This has to be checked before the fifth research below,
  // which adds another entry through the same callback.
  EXPECT_EQ(livre, std::vector<bool>(4, true));
  ia.gravar("ia_modelo", "opus");
  // Leaves monitorId out altogether, which is accepted like null. The model is read from the
  // settings at each call: nullopt while the key is absent, "opus" right after it is written.
  EXPECT_TRUE(ia.amb.chamar("pesquisar_preco", R"({"produto":"x","detalhes":""})"));
  EXPECT_EQ(ia.porta->modelo_pedido(), "opus");
}

// The steps share one environment and their order matters: the callback set in one step stays
// until replaced, the good result scripted for the second also serves the third, and the poisoning
// comes last because the command connection is unusable from then on.
TEST(PesquisarPreco, FalhasDaRodadaEDepoisDela) {
  AmbienteIa ia;
  ia.gravar("ia_ativa", "1");
  ia.porta->pesquisa_dada = std::unexpected(ErroIa{ErroIa::TempoEsgotado{}});
  EXPECT_EQ(ia.amb.chamar("pesquisar_preco", R"({"produto":"Air Fryer","detalhes":""})"),
            erro("a pesquisa passou de 10 minutos e foi interrompida"));
  EXPECT_TRUE(ia.gravadas().empty());
  // The monitor is removed while the tool runs: the research is lost with the store's text.
  const std::int64_t monitor = ia.monitor();
  ia.porta->pesquisa_dada = resultado_de_exemplo();
  // The monitor still exists when the command makes its first check, so the run starts. The
  // deletion goes through the other connection, and the error can then come only from the moment
  // of storing.
  ia.porta->durante = [&] {
    ASSERT_TRUE(
        em_transacao(ia.amb.lateral(), [&](Transacao& t) { return excluir_monitor(t, monitor); }));
  };
  EXPECT_EQ(ia.amb.chamar(
                "pesquisar_preco",
                fmt::format(R"({{"produto":"Air Fryer","detalhes":"","monitorId":{}}})", monitor)),
            erro(fmt::format("monitor #{} não existe", monitor)));
  EXPECT_TRUE(ia.gravadas().empty());
  // The database goes bad while the tool runs.
  ia.porta->durante = [&] { ia.amb.envenenar_conexao(); };
  EXPECT_EQ(ia.amb.chamar("pesquisar_preco", R"({"produto":"Air Fryer","detalhes":""})"),
            erro("banco indisponível"));
  EXPECT_TRUE(ia.gravadas().empty());
}

// The real tool port against a fake tool program: the page's texts travel on standard input
// only, and the research is stored and read back.
TEST(PesquisarPreco, UmaPesquisaPelaFerramentaFalsa) {
  testes::PastaDeTeste pasta;
  fs::create_directories(pasta / "run");
  fs::permissions(pasta / "run", fs::perms::owner_all);
  testes::AmbienteFixo ambiente;
  ambiente.variaveis["XDG_RUNTIME_DIR"] = (pasta / "run").string();
  // With only this folder in PATH, the fake program is the `claude` that is found. It is also why
  // the script below calls cat by its full path.
  ambiente.variaveis["PATH"] = (pasta / "bin").string();
  AmbienteIa ia;  // after the environment its tool port points to
  // The tool answers in reais, and the conversion to cents is part of what is tested: 299.9 must
  // become 29990 and 289.9 must become 28990.
  const std::string resposta =
      R"({"produto":"Air Fryer","preco_alvo":299.9,"menor_preco_visto":289.9,)"
      R"("preco_tipico":399,"confianca":"media","justificativa":"Boa época.",)"
      R"("fontes":[{"url":"https://zoom.com.br/p","descricao":"Zoom","preco":289.9,)"
      R"("quando":"jan"},{"url":"https://buscape.com.br/q","descricao":"Buscapé",)"
      R"("preco":310,"quando":null}]})";
  pasta.arquivo("saida", R"({"type":"result","subtype":"success","is_error":false,"result":"ok",)"
                         R"("structured_output":)" +
                             resposta + R"(,"total_cost_usd":1})");
  // The fake program writes its arguments one per line to `args`, copies its standard input to
  // `stdin`, then prints the prepared reply. The two files let the test see which way each text
  // travelled.
  pasta.script("bin/claude", fmt::format("printf '%s\\n' \"$@\" > {0}/args\n/bin/cat > {0}/stdin\n"
                                         "/bin/cat {0}/saida",
                                         pasta.caminho().string()));
  // Replaces the scripted port in the state; `ia.porta` still exists but no command reaches it any
  // more, so its counters mean nothing in this test.
  ia.amb.estado().ia = std::make_shared<PortaClaude>(ambiente);
  ia.gravar("ia_ativa", "1");
  const std::int64_t monitor = ia.monitor();

  auto r = ia.amb.chamar(
      "pesquisar_preco",
      fmt::format(R"j({{"produto":"Air Fryer'; touch {0}/pwned; '","detalhes":"$(touch {0}/x)",)j"
                  R"j("monitorId":{1}}})j",
                  pasta.caminho().string(), monitor));
  ASSERT_TRUE(r) << r.error();
  // The list must hold exactly the reply just given, byte for byte, so both commands have to write
  // a stored research in the same way.
  EXPECT_EQ(ia.amb.chamar("pesquisas", fmt::format(R"({{"monitorId":{}}})", monitor)),
            "[" + *r + "]");
  auto v = json::analisar(*r);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->membro("monitor_id")->como_i64(), monitor);
  EXPECT_EQ(v->membro("preco_alvo")->como_i64(), 29990);
  EXPECT_EQ(v->membro("menor_visto")->como_i64(), 28990);
  EXPECT_NE(r->find(R"("custo_usd":1.0,"aplicada":false,)"), std::string::npos) << *r;
  const std::string entrada = testes::ler_arquivo(pasta / "stdin");
  EXPECT_NE(entrada.find(fmt::format("Air Fryer'; touch {}/pwned; '", pasta.caminho().string())),
            std::string::npos);
  EXPECT_EQ(testes::ler_arquivo(pasta / "args").find("pwned"), std::string::npos);
  // Had a shell interpreted either text, one of the `touch` commands would have left its file
  // here.
  EXPECT_FALSE(fs::exists(pasta / "pwned"));
  EXPECT_FALSE(fs::exists(pasta / "x"));
}

TEST(Pesquisas, NovasPrimeiroAteDuzentasEIdNaoPositivoNaoViraNulo) {
  AmbienteIa ia;
  const std::int64_t monitor = ia.monitor();
  const PesquisaPreco p = resultado_de_exemplo().pesquisa;
  for (int i = 0; i < 205; ++i) {
    // Every fifth row belongs to the monitor: i = 0, 5, ..., 200 gives 41 of the 205 rows. The ids
    // run from 1 to 205, so the newest 200 go from 205 down to 6.
    const std::optional<std::int64_t> dono = i % 5 == 0 ? std::optional(monitor) : std::nullopt;
    ASSERT_TRUE(em_transacao(ia.amb.lateral(), [&](Transacao& t) {
      return gravar_pesquisa(t, p, dono, std::nullopt, std::chrono::system_clock::now());
    }));
  }
  auto todas = json::analisar(*ia.amb.chamar("pesquisas"));
  ASSERT_TRUE(todas && todas->como_lista());
  ASSERT_EQ(todas->como_lista()->size(), 200u);
  EXPECT_EQ(todas->como_lista()->front().membro("id")->como_i64(), 205);
  EXPECT_EQ(todas->como_lista()->back().membro("id")->como_i64(), 6);
  EXPECT_EQ(ia.amb.chamar("pesquisas", R"({"monitorId":null})"), ia.amb.chamar("pesquisas"));
  auto do_monitor =
      json::analisar(*ia.amb.chamar("pesquisas", fmt::format(R"({{"monitorId":{}}})", monitor)));
  ASSERT_TRUE(do_monitor && do_monitor->como_lista());
  EXPECT_EQ(do_monitor->como_lista()->size(), 41u);
  // Here an id of 0 or below is an ordinary filter that matches nothing. It must not turn into "no
  // monitor", as it does when a research is stored, or the page would get the whole list.
  for (const char* id : {"0", "-1"}) {
    EXPECT_EQ(ia.amb.chamar("pesquisas", fmt::format(R"({{"monitorId":{}}})", id)), "[]") << id;
  }
}

TEST(AplicarPesquisa, CopiaOAlvoParaOMonitor) {
  AmbienteIa ia;
  const std::int64_t produto = ia.monitor();
  const std::int64_t cupom = ia.monitor(TipoMonitor::cupom);
  auto pesquisa = em_transacao(ia.amb.lateral(), [&](Transacao& t) {
    return gravar_pesquisa(t, resultado_de_exemplo().pesquisa, std::nullopt, std::nullopt,
                           std::chrono::system_clock::now());
  });
  ASSERT_TRUE(pesquisa);
  const auto args = [](std::int64_t pesquisa_id, std::int64_t monitor_id) {
    return fmt::format(R"({{"pesquisaId":{},"monitorId":{}}})", pesquisa_id, monitor_id);
  };
  // The refused calls come first and use the same research and product monitor as the good one,
  // which shows that a refusal leaves both usable.
  EXPECT_EQ(ia.amb.chamar("aplicar_pesquisa", args(*pesquisa, cupom)),
            erro("preço-alvo só se aplica a monitor de produto"));
  EXPECT_EQ(ia.amb.chamar("aplicar_pesquisa", args(999, produto)),
            erro("pesquisa #999 não existe"));
  EXPECT_EQ(ia.amb.chamar("aplicar_pesquisa", args(*pesquisa, 77)), erro("monitor #77 não existe"));
  EXPECT_EQ(ia.amb.chamar("aplicar_pesquisa", args(*pesquisa, produto)), "null");
  EXPECT_EQ(ler_monitor(ia.amb.lateral(), produto)->preco_max, 29990);
  const auto gravada = ia.gravadas().front();
  EXPECT_TRUE(gravada.aplicada);
  // The research was stored without a monitor; applying it also ties it to the one that received
  // the price.
  EXPECT_EQ(gravada.monitor_id, produto);
}

TEST(IaConectar, SoIniciaOLoginSemBancoNemChave) {
  AmbienteIa ia;
  // No switch is stored and the connection is poisoned before the first call, so a login that read
  // any setting would fail here.
  ia.amb.envenenar_conexao();
  EXPECT_EQ(ia.amb.chamar("ia_conectar"), "null");
  ia.porta->login_dado = std::unexpected(ErroIa{ErroIa::NaoEncontrado{}});
  EXPECT_EQ(ia.amb.chamar("ia_conectar"),
            erro("Claude Code não encontrado: instale (npm i -g @anthropic-ai/claude-code) ou "
                 "defina ZELVO_CLAUDE"));
  // The failed attempt counts too. Starting the login does not ask for the tool's situation first.
  EXPECT_EQ(ia.porta->logins(), 2);
  EXPECT_EQ(ia.porta->consultas(), 0);
}

TEST(Ia, BancoEnvenenadoRecusaTudoMenosOLogin) {
  AmbienteIa ia;
  ia.porta->situacao_dada = situacao_logada();
  ia.porta->pesquisa_dada = resultado_de_exemplo();
  ia.amb.envenenar_conexao();
  const std::vector<std::pair<std::string, std::string>> chamadas = {
      {"ia_status", "{}"},
      {"ia_definir_ativa", R"({"ativa":true})"},
      {"ia_definir_ativa", R"({"ativa":false})"},
      {"pesquisar_preco", R"({"produto":"Air Fryer","detalhes":""})"},
      {"pesquisas", "{}"},
      {"aplicar_pesquisa", R"({"pesquisaId":1,"monitorId":1})"},
  };
  for (const auto& [comando, argumentos] : chamadas) {
    EXPECT_EQ(ia.amb.chamar(comando, argumentos), erro("banco indisponível")) << comando;
  }
  EXPECT_EQ(ia.porta->pesquisas(), 0);
}

}  // namespace
}  // namespace zelvo
