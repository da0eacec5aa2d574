// The order of the clicks on the store: a command that reads what an earlier click writes comes
// after that write, whatever lane it runs on and however long the earlier one waits (for the AI
// tool, for another program's lock, for the shell); and the answers come in that order.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "zelvo/store/config.hpp"
#include "zelvo/testes/comandos.hpp"
#include "zelvo/testes/porta_ia_roteirizada.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;
using testes::PortaIaRoteirizada;

// A moment for a call that does not keep its place to answer before the one ahead of it: it
// cannot here, so its answer is never waited for, and the test's outcome never hangs on it.
void dar_um_momento(std::optional<std::future<ResultadoComando>>& futuro) {
  if (futuro) (void)futuro->wait_for(std::chrono::milliseconds(200));
}

ResultadoComando esperar(std::optional<std::future<ResultadoComando>>& futuro) {
  if (!futuro) return std::unexpected(std::string("<sem comando>"));
  if (futuro->wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "sem resposta";
    return std::unexpected(std::string("<sem resposta>"));
  }
  return futuro->get();
}

// The scripted tool in the state, holding every query and research until the test lets them go;
// `consultada` is ready once the first of them has begun.
struct IaSegura {
  explicit IaSegura(AmbienteComandos& amb) {
    porta->situacao_dada = testes::situacao_logada();
    PesquisaPreco p;
    p.produto = "Air Fryer";
    p.preco_alvo = 29990;
    p.justificativa = "Boa época.";
    porta->pesquisa_dada = ResultadoPesquisa{p, std::nullopt, ""};
    porta->durante = [this] {
      if (!sinalizou.exchange(true)) sinal.set_value();
    };
    porta->segurar();
    amb.estado().ia = porta;
  }
  void esperar_consulta() { consultada.wait(); }

  std::shared_ptr<PortaIaRoteirizada> porta = std::make_shared<PortaIaRoteirizada>();
  std::atomic<bool> sinalizou{false};
  std::promise<void> sinal;
  std::shared_future<void> consultada = sinal.get_future().share();
};

TEST(OrdemDosCliques, IaLigadaComAFerramentaLentaEDesligadaTerminaDesligada) {
  AmbienteComandos amb;
  IaSegura ia(amb);
  auto ligar = amb.iniciar("ia_definir_ativa", R"({"ativa":true})");
  ia.esperar_consulta();  // the switching on waits for the tool
  auto desligar = amb.iniciar("ia_definir_ativa", R"({"ativa":false})");
  dar_um_momento(desligar);
  ia.porta->liberar();

  EXPECT_EQ(esperar(ligar), "true");
  EXPECT_EQ(esperar(desligar), "false");
  std::vector<std::string> ordem;
  for (const auto& r : amb.respostas()) ordem.push_back(r.argumentos);
  EXPECT_EQ(ordem, (std::vector<std::string>{R"({"ativa":true})", R"({"ativa":false})"}));
  EXPECT_EQ(amb.linhas("SELECT valor FROM config WHERE chave = 'ia_ativa'"),
            std::vector<std::string>{"0"});
}

TEST(OrdemDosCliques, PesquisaLogoDepoisDeLigarLeAIaLigada) {
  AmbienteComandos amb;
  IaSegura ia(amb);
  auto ligar = amb.iniciar("ia_definir_ativa", R"({"ativa":true})");
  ia.esperar_consulta();
  auto pesquisa = amb.iniciar("pesquisar_preco", R"({"produto":"Air Fryer","detalhes":""})");
  dar_um_momento(pesquisa);
  ia.porta->liberar();

  EXPECT_EQ(esperar(ligar), "true");
  const ResultadoComando r = esperar(pesquisa);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->starts_with(R"({"id":1,)")) << *r;
  EXPECT_EQ(ia.porta->pesquisas(), 1);
}

// The sound chosen waits on the store's lane behind a mark-all-read that is held, either by the
// shell or by another program's lock; the test asked for after it plays the new sound.
TEST(OrdemDosCliques, TesteDeSomDepoisDaEscolhaTocaOSomEscolhido) {
  for (const bool outro_programa : {false, true}) {
    SCOPED_TRACE(outro_programa ? "outro programa com o arquivo" : "o shell ocupado");
    AmbienteComandos amb;
    ASSERT_TRUE(amb.chamar("definir_som", R"({"som":"plim"})").has_value());

    std::promise<void> soltar;
    std::shared_future<void> solto = soltar.get_future().share();
    std::promise<void> segurando;
    std::atomic<bool> segurou{false};
    if (outro_programa) {
      amb.executar_sql("BEGIN IMMEDIATE; INSERT INTO config VALUES ('de_fora', '1');");
    } else {
      amb.app().ao_chamar = [&](const testes::Chamada& c) {
        if (c.tipo == "contador" && !segurou.exchange(true)) {
          segurando.set_value();
          solto.wait();
        }
      };
    }
    auto antes = amb.iniciar("marcar_vistos");
    if (!outro_programa) segurando.get_future().wait();  // the store's lane is busy with it
    auto escolha = amb.iniciar("definir_som", R"({"som":"sino"})");
    auto teste = amb.iniciar("testar_alerta");
    dar_um_momento(teste);
    if (outro_programa) {
      amb.executar_sql("COMMIT");
    } else {
      soltar.set_value();
    }

    EXPECT_TRUE(esperar(antes).has_value());
    EXPECT_EQ(esperar(escolha), "null");
    EXPECT_EQ(esperar(teste), "null");
    EXPECT_EQ(
        amb.ordem_das_respostas(),
        (std::vector<std::string>{"definir_som", "marcar_vistos", "definir_som", "testar_alerta"}));
    std::vector<std::string> sons;
    for (const testes::Chamada& c : amb.app().chamadas()) {
      if (c.tipo == "som") sons.push_back(c.carga);
    }
    EXPECT_EQ(sons, std::vector<std::string>{"sino"});
  }
}

}  // namespace
}  // namespace zelvo
