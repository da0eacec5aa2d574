// The dispatcher: selection, the one answer of every call, a body that throws, and the task
// runtime with its lanes.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/app/comandos.hpp"
#include "zelvo/testes/comandos.hpp"
#include "zelvo/testes/porta_ia_roteirizada.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;
using testes::AmbienteComandos;

TEST(Comandos, NomeForaDaTabelaNaoETratado) {
  AmbienteComandos amb;
  for (const char* nome : {"Lojas", "LOJAS", "loja", "lojas ", " lojas", "", "x",
                           "pesquisar_preco_agora_", "definir_inicio_windows_"}) {
    EXPECT_FALSE(amb.iniciar(nome).has_value()) << nome;
  }
  EXPECT_FALSE(amb.iniciar(std::string("status\0", 7)).has_value());
  EXPECT_EQ(texto_comando_inexistente("Lojas"), "Command Lojas not found");
  EXPECT_EQ(amb.chamar("Lojas").error(), "Command Lojas not found");
  // A huge name comes back by its start only.
  EXPECT_EQ(texto_comando_inexistente(std::string(1 << 20, 'x')),
            "Command " + std::string(100, 'x') + "… not found");
  // The longest and the shortest names of the table are found.
  EXPECT_TRUE(amb.iniciar("definir_inicio_windows", R"({"ligado":false})").has_value());
  EXPECT_TRUE(amb.iniciar("lojas").has_value());
}

// The shell answers a name that selects nothing itself, with its own text: the dispatcher must
// neither answer it nor consume the responder that carries that answer.
TEST(Comandos, NomeForaDaTabelaDeixaORespondedorSemUso) {
  AmbienteComandos amb;
  const std::string nomes[] = {
      "LOJAS",
      "Lojas",
      "Status",
      "definir_inicio_windows_",  // 23 bytes: one past the longest name of the table
      "lojas_",
      "",
      std::string("lojas\0", 6),
  };
  for (const auto& nome : nomes) {
    std::vector<ResultadoComando> respostas;
    Respondedor r([&](ResultadoComando x) { respostas.push_back(std::move(x)); });
    EXPECT_FALSE(tratar_comando(ChamadaComando{nome, "{}"}, amb.app_compartilhado(), amb.estados(),
                                std::move(r)))
        << nome;
    EXPECT_TRUE(respostas.empty()) << nome;
    EXPECT_FALSE(r.respondido()) << nome;
    r.responder(std::unexpected(texto_comando_inexistente(nome)));
    ASSERT_EQ(respostas.size(), 1u) << nome;
    EXPECT_EQ(respostas[0], ResultadoComando(std::unexpected("Command " + nome + " not found")));
  }
  // A known name takes it and answers once.
  std::vector<ResultadoComando> respostas;
  Respondedor r([&](ResultadoComando x) { respostas.push_back(std::move(x)); });
  EXPECT_TRUE(tratar_comando(ChamadaComando{"lojas", "{}"}, amb.app_compartilhado(), amb.estados(),
                             std::move(r)));
  EXPECT_EQ(respostas.size(), 1u);
  EXPECT_TRUE(r.respondido());
}

TEST(Comandos, LojasSemArgumentos) {
  AmbienteComandos amb;
  for (const char* args : {"", "  ", "{}", "null", "[1]", R"({"x":1})"}) {
    auto r = amb.chamar("lojas", args);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->starts_with(R"([{"slug":"amazon","nome":"Amazon"},)")) << *r;
  }
}

TEST(Respondedor, UmaRespostaSo) {
  std::vector<ResultadoComando> recebidas;
  {
    Respondedor r([&](ResultadoComando x) { recebidas.push_back(std::move(x)); });
    EXPECT_FALSE(r.respondido());
    r.responder(std::string("1"));
    r.responder(std::string("2"));
    EXPECT_TRUE(r.respondido());
  }
  ASSERT_EQ(recebidas.size(), 1u);
  EXPECT_EQ(recebidas[0], ResultadoComando("1"));

  recebidas.clear();
  {
    Respondedor abandonado([&](ResultadoComando x) { recebidas.push_back(std::move(x)); });
    Respondedor movido(std::move(abandonado));
    Respondedor destino([&](ResultadoComando x) { recebidas.push_back(std::move(x)); });
    destino = std::move(movido);  // the one it held is given up, so it answers now
    EXPECT_EQ(recebidas.size(), 1u);
  }
  // The moved-from one answers nothing; the last holder answers once when it goes.
  ASSERT_EQ(recebidas.size(), 2u);
  for (const auto& r : recebidas) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "o comando terminou sem responder");
  }
}

TEST(Comandos, CorpoQueLancaRespondeComErroInterno) {
  AmbienteComandos amb;
  amb.app().ao_chamar = [](const testes::Chamada&) { throw std::runtime_error("falha simulada"); };
  auto janela = amb.chamar("mostrar_janela");
  ASSERT_FALSE(janela);
  EXPECT_EQ(janela.error(), "erro interno: falha simulada");
  // The same on a worker thread; the worker survives it.
  for (int k = 0; k < 3; ++k) {
    auto tarefa = amb.chamar("testar_alerta");
    ASSERT_FALSE(tarefa);
    EXPECT_EQ(tarefa.error(), "erro interno: falha simulada");
  }
  amb.app().ao_chamar = [](const testes::Chamada&) { throw 42; };
  EXPECT_EQ(amb.chamar("fechar_popup").error(), "erro interno: exceção desconhecida");
  amb.app().ao_chamar = nullptr;
  EXPECT_TRUE(amb.chamar("testar_alerta"));
  // The lock was not held at the shell call, so it is not poisoned.
  EXPECT_TRUE(amb.chamar("listar_monitores"));
}

// A research the tool answers with a valid target.
ResultadoPesquisa pesquisa_valida() {
  ResultadoPesquisa r;
  r.pesquisa.produto = "Fone XYZ";
  r.pesquisa.preco_alvo = 19990;
  r.pesquisa.justificativa = "visto em duas lojas";
  r.pesquisa.fontes = {Fonte{"https://loja.example/fone", "Loja", 19990, {}}};
  r.custo_usd = 0.0123;
  r.resposta = "{}";
  return r;
}

class Tarefas : public ::testing::Test {
 protected:
  void SetUp() override {
    porta_ = std::make_shared<testes::PortaIaRoteirizada>();
    porta_->situacao_dada = testes::situacao_logada();
    porta_->pesquisa_dada = pesquisa_valida();
    amb_.estado().ia = porta_;
    amb_.executar_sql("INSERT INTO config (chave, valor) VALUES ('ia_ativa', '1')");
  }

  static bool pronto(std::future<ResultadoComando>& f,
                     std::chrono::milliseconds espera = std::chrono::milliseconds(0)) {
    return f.wait_for(espera) == std::future_status::ready;
  }

  AmbienteComandos amb_;
  std::shared_ptr<testes::PortaIaRoteirizada> porta_;
};

constexpr const char* PESQUISA = R"({"produto":"Fone XYZ","detalhes":"","monitorId":null})";

TEST_F(Tarefas, PesquisasLentasNaoSeguramAsOutrasTarefas) {
  porta_->segurar();
  std::vector<std::future<ResultadoComando>> pesquisas;
  for (int k = 0; k < 3; ++k) pesquisas.push_back(*amb_.iniciar("pesquisar_preco", PESQUISA));
  const auto limite = std::chrono::steady_clock::now() + 20s;
  while (porta_->pesquisas() < 2 && std::chrono::steady_clock::now() < limite) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(porta_->pesquisas(), 2);
  // Every worker of the research lane is busy and one research waits; the other kinds run.
  auto desligar = *amb_.iniciar("ia_definir_ativa", R"({"ativa":false})");
  auto teste = *amb_.iniciar("testar_alerta");
  ASSERT_TRUE(pronto(desligar, 20s));
  EXPECT_EQ(desligar.get(), ResultadoComando("false"));
  ASSERT_TRUE(pronto(teste, 20s));
  EXPECT_EQ(teste.get(), ResultadoComando("null"));
  for (auto& p : pesquisas) EXPECT_FALSE(pronto(p));
  // The research still waiting for a worker checks the switch when it starts.
  amb_.executar_sql("UPDATE config SET valor = '1' WHERE chave = 'ia_ativa'");

  porta_->liberar();
  for (auto& p : pesquisas) {
    ASSERT_TRUE(pronto(p, 20s));
    auto r = p.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->find(R"("produto":"Fone XYZ","preco_alvo":19990,)") != std::string::npos) << *r;
  }
  EXPECT_EQ(porta_->pesquisas(), 3);
  EXPECT_EQ(amb_.linhas("SELECT count(*) FROM pesquisas_preco"), std::vector<std::string>{"3"});
}

TEST_F(Tarefas, MilComandosComTarefasEmCurso) {
  porta_->segurar();
  auto pesquisa = *amb_.iniciar("pesquisar_preco", PESQUISA);
  auto status_ia = *amb_.iniciar("ia_status");
  std::vector<std::future<ResultadoComando>> testes_alerta;
  for (int k = 0; k < 20; ++k) testes_alerta.push_back(*amb_.iniciar("testar_alerta"));

  const std::pair<const char*, std::string> sincronos[] = {
      {"lojas", "{}"},
      {"listar_monitores", "{}"},
      {"status", "{}"},
      {"conteudo_popup", "{}"},
      {"alertas", R"({"limite":5})"},
      {"listar_canais", "{}"},
      {"pesquisas", "{}"},
      {"previa_busca", R"({"form":{"nome":"TV","tipo":"produto","ativo":true,)"
                       R"("avisar_horario_marcado":true,"algum":"tv"}})"},
      {"adicionar_canal", R"({"nome":"canal_um"})"},
      {"ativar_monitor", R"({"id":1,"ativo":true})"},  // fails: there is no monitor 1
  };
  for (int k = 0; k < 1000; ++k) {
    const auto& [nome, args] = sincronos[k % std::size(sincronos)];
    auto f = amb_.iniciar(nome, args);
    ASSERT_TRUE(f.has_value()) << nome;
    // Answered at once on the calling thread, or soon from the commands' lane.
    ASSERT_TRUE(pronto(*f, 20s)) << nome;
    auto r = f->get();
    if (std::string_view(nome) == "ativar_monitor") {
      EXPECT_EQ(r, ResultadoComando(std::unexpected(std::string("monitor #1 não existe"))));
    } else {
      EXPECT_TRUE(r) << nome << ": " << r.error();
    }
  }
  for (auto& t : testes_alerta) {
    ASSERT_TRUE(pronto(t, 20s));
    EXPECT_EQ(t.get(), ResultadoComando("null"));
  }
  EXPECT_FALSE(pronto(pesquisa));
  EXPECT_FALSE(pronto(status_ia));

  porta_->liberar();
  ASSERT_TRUE(pronto(pesquisa, 20s));
  auto p = pesquisa.get();
  ASSERT_TRUE(p) << p.error();
  ASSERT_TRUE(pronto(status_ia, 20s));
  EXPECT_EQ(status_ia.get(),
            ResultadoComando(R"({"instalado":true,"logado":true,"metodo":"claude.ai",)"
                             R"("plano":"max","conta":"ana@exemplo.com.br","erro":null,)"
                             R"("ativa":true})"));
  EXPECT_EQ(amb_.app().contar("popup"), 20u);
}

}  // namespace
}  // namespace zelvo
