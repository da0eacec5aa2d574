// The task commands run beside the synchronous ones: a research and a status query held by the
// tool, and a test alert, stay in flight while the main thread serves a thousand calls; every
// call is answered exactly once.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/comandos.hpp"
#include "zelvo/testes/porta_ia_roteirizada.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;
using testes::PortaIaRoteirizada;

// The product is the one both tests ask for, and the first test looks for it in the answer to the
// command.
ResultadoPesquisa resultado() {
  PesquisaPreco p;
  p.produto = "Air Fryer";
  p.preco_alvo = 29990;
  p.justificativa = "Boa época.";
  p.fontes = {Fonte{"https://zoom.com.br/p", "Zoom", 28990, std::nullopt}};
  return ResultadoPesquisa{p, std::nullopt, ""};
}

TEST(Concorrencia, TarefasEmVooEnquantoMilComandosSincronosRodam) {
  AmbienteComandos amb;
  auto porta = std::make_shared<PortaIaRoteirizada>();
  porta->situacao_dada = testes::situacao_logada();
  porta->pesquisa_dada = resultado();
  // The hold must be in place before any task starts; otherwise the research and the status could
  // finish early and the timeout checks below would fail.
  porta->segurar();
  amb.estado().ia = porta;
  // The final check on `ia_status` expects `"ativa":true`, which comes from this setting.
  ASSERT_TRUE(em_transacao(amb.lateral(), [&](Transacao& t) {
                return gravar_config(t, "ia_ativa", "1");
              }).has_value());
  ASSERT_TRUE(amb.lateral()
                  .conexao()
                  .executar("INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, "
                            "link, origem, texto, criado_em) VALUES (1, 'k', 100, 't', 'm', "
                            "'amazon', 'l', 'o', 'x', '2026-06-01T12:00:00Z')")
                  .has_value());

  auto pesquisa = amb.iniciar("pesquisar_preco", R"({"produto":"Air Fryer","detalhes":""})");
  auto situacao = amb.iniciar("ia_status");
  auto teste = amb.iniciar("testar_alerta");
  // A future in hand means only that the command was accepted; its answer may still be pending.
  ASSERT_TRUE(pesquisa && situacao && teste);

  const std::vector<std::pair<std::string, std::string>> sincronos = {
      {"alertas", R"({"limite":10})"},
      {"status", "{}"},
      {"conteudo_popup", "{}"},
      {"lojas", "{}"},
      {"definir_som", R"({"som":"sino"})"},
      {"marcar_visto", R"({"id":1})"},
      {"pesquisas", "{}"},
      {"listar_canais", "{}"},
      {"definir_intervalo", R"({"minutos":5})"},
      {"escanear_agora", "{}"},
      {"abrir_link", R"({"url":"https://x.com"})"},
      {"definir_busca_lojas", R"({"ligada":true,"intervaloMin":30})"},
  };
  // Twelve commands over 1000 turns make 83 full rounds and four more calls. The three that send
  // to the watcher are not among those first four, so each runs 83 times and the count ends at
  // 249.
  std::size_t envios = 0;
  for (int i = 0; i < 1000; ++i) {
    const auto& [comando, argumentos] = sincronos[static_cast<std::size_t>(i) % sincronos.size()];
    // The comparison yields a bool, which adds 1 for a sending command and 0 for the others.
    envios += comando == "definir_intervalo" || comando == "escanear_agora" ||
              comando == "definir_busca_lojas";
    auto futuro = amb.iniciar(comando, argumentos);
    ASSERT_TRUE(futuro.has_value()) << comando;
    // Answered at once on the calling thread, or soon from the commands' lane.
    ASSERT_EQ(futuro->wait_for(std::chrono::seconds(30)), std::future_status::ready) << comando;
    // `get` may be called only once on a future, so the result is kept for both checks.
    const ResultadoComando r = futuro->get();
    ASSERT_TRUE(r.has_value()) << comando << ": " << r.error();
  }
  // One message for each sending call: none is lost, merged or sent twice, even while tasks are in
  // flight.
  EXPECT_EQ(amb.mensagens_vigia().size(), envios);

  // The tool still holds both; the test alert was not held back by them.
  EXPECT_EQ(teste->wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(teste->get(), "null");
  // A wait of zero seconds only polls: a timeout shows that the call has not been answered yet.
  EXPECT_EQ(pesquisa->wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(situacao->wait_for(std::chrono::seconds(0)), std::future_status::timeout);

  // The release must come before the waits below, since both tasks depend on the held tool.
  porta->liberar();
  ASSERT_EQ(pesquisa->wait_for(std::chrono::seconds(30)), std::future_status::ready);
  ASSERT_EQ(situacao->wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const ResultadoComando r = pesquisa->get();
  ASSERT_TRUE(r.has_value()) << r.error();
  // Id 1 shows that this is the first research stored, and the null monitor that it was made on
  // its own.
  EXPECT_TRUE(r->starts_with(R"({"id":1,"monitor_id":null,"produto":"Air Fryer",)")) << *r;
  const ResultadoComando s = situacao->get();
  ASSERT_TRUE(s.has_value()) << s.error();
  EXPECT_TRUE(s->ends_with(R"("ativa":true})")) << *s;
}

// Many tasks of every kind at once, with the main thread busy too.
TEST(Concorrencia, MuitasTarefasCadaUmaRespondidaUmaVez) {
  // The tool is not held in this test, so tasks finish in whatever order they can while new ones
  // are started.
  AmbienteComandos amb;
  auto porta = std::make_shared<PortaIaRoteirizada>();
  porta->situacao_dada = testes::situacao_logada();
  porta->pesquisa_dada = resultado();
  amb.estado().ia = porta;
  ASSERT_TRUE(em_transacao(amb.lateral(), [&](Transacao& t) {
                return gravar_config(t, "ia_ativa", "1");
              }).has_value());
  std::vector<std::future<ResultadoComando>> futuros;
  const std::vector<std::pair<std::string, std::string>> tarefas = {
      {"pesquisar_preco", R"({"produto":"Air Fryer","detalhes":""})"},
      {"ia_status", "{}"},
      {"ia_definir_ativa", R"({"ativa":true})"},
      {"testar_alerta", "{}"},
  };
  // 200 rounds of four tasks leave 800 futures, with one synchronous `alertas` call after each
  // round.
  for (int i = 0; i < 200; ++i) {
    for (const auto& [comando, argumentos] : tarefas) {
      auto f = amb.iniciar(comando, argumentos);
      ASSERT_TRUE(f.has_value());
      // A future cannot be copied, so it is moved out of its holder.
      futuros.push_back(std::move(*f));
    }
    EXPECT_TRUE(amb.chamar("alertas").has_value());
  }
  // Every task must be answered before the counts below are read, or they could come up short. The
  // 60 seconds apply to each future, not to the whole loop.
  for (auto& f : futuros) {
    ASSERT_EQ(f.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const ResultadoComando r = f.get();
    EXPECT_TRUE(r.has_value()) << r.error();
  }
  EXPECT_EQ(porta->pesquisas(), 200);
  // The limit of 1000 is well above the 200 expected, so a research stored twice would show
  // instead of being cut off. Equal requests are not merged: each leaves its own row.
  auto todas = ler_pesquisas(amb.lateral(), std::nullopt, 1000);
  ASSERT_TRUE(todas.has_value());
  EXPECT_EQ(todas->size(), 200u);
  // One popup for each `testar_alerta`.
  EXPECT_EQ(amb.app().contar("popup"), 200u);
}

}  // namespace
}  // namespace zelvo
