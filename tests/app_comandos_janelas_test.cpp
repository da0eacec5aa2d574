// The pop-up and window commands through the command door.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;
using testes::Chamada;

// Compared byte for byte, so a change in the order of the keys, the spacing of the price or the
// text of the alert breaks these tests.
const std::string ITEM_DE_TESTE =
    R"({"id":null,"titulo":"Alerta de teste: é assim que um alerta aparece",)"
    R"("preco":"R$ 229,90","detalhe":"preço efetivo ≤ R$ 240,00 · Amazon","link":""})";

// Pushes what the commands show into the queue, as the shell does.
void ligar_fila(AmbienteComandos& amb) {
  // The callback keeps a reference to `amb`, which must therefore outlive the calls. Without this
  // hook a pop-up is only recorded and the queue stays empty. Calls of other types are ignored,
  // and a queue that cannot be locked gets nothing.
  amb.app().ao_chamar = [&amb](const Chamada& c) {
    if (c.tipo != "popup") return;
    if (auto fila = amb.fila().travar()) empurrar_no_popup(**fila, c.itens);
  };
}

std::vector<std::string> tipos(AmbienteComandos& amb) {
  std::vector<std::string> t;
  for (const Chamada& c : amb.app().chamadas()) t.push_back(c.tipo);
  return t;
}

// The queue shows three items at most and counts the rest: after four equal alerts, three are
// listed and `mais` is 1. Equal alerts are not merged.
TEST(TestarAlerta, QuatroChamadasDeixamTresItensEMaisUm) {
  AmbienteComandos amb;
  ligar_fila(amb);
  EXPECT_EQ(amb.chamar("conteudo_popup"), R"({"itens":[],"mais":0})");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(amb.chamar("testar_alerta"), "null");
  EXPECT_EQ(amb.chamar("conteudo_popup"), R"({"itens":[)" + ITEM_DE_TESTE + "," + ITEM_DE_TESTE +
                                              "," + ITEM_DE_TESTE + R"(],"mais":1})");
}

// The sound is read under the lock, then the pop-up and the sound go out with it free, off the
// calling thread.
TEST(TestarAlerta, SomDoAjusteDepoisDoPopup) {
  struct Caso {
    std::optional<std::string> gravado;
    std::optional<std::string> tocado;
  };
  // A missing or unknown value falls back to "plim", and the match is case-sensitive: "nenhum"
  // silences the alert, while "Nenhum" is just another unknown name and still plays.
  const std::vector<Caso> casos = {
      {std::nullopt, "plim"},   {"plim", "plim"},   {"sino", "sino"},
      {"nenhum", std::nullopt}, {"Nenhum", "plim"}, {"buzina", "plim"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.gravado.value_or("<nada>"));
    AmbienteComandos amb;
    if (caso.gravado) {
      ASSERT_TRUE(em_transacao(amb.lateral(), [&](Transacao& t) {
                    return gravar_config(t, "som_alerta", *caso.gravado);
                  }).has_value());
    }
    EXPECT_EQ(amb.chamar("testar_alerta"), "null");
    const auto chamadas = amb.app().chamadas();
    // Stops the test when the count is wrong, because the lines below index the list directly.
    ASSERT_EQ(chamadas.size(), caso.tocado ? 2u : 1u);
    EXPECT_EQ(chamadas[0].tipo, "popup");
    ASSERT_EQ(chamadas[0].itens.size(), 1u);
    EXPECT_EQ(json_item_popup(chamadas[0].itens[0]), ITEM_DE_TESTE);
    if (caso.tocado) {
      EXPECT_EQ(chamadas[1].tipo, "som");
      EXPECT_EQ(chamadas[1].carga, *caso.tocado);
    }
    for (const Chamada& c : chamadas) {
      EXPECT_TRUE(c.conexao_livre) << c.tipo;
      EXPECT_NE(c.thread, std::this_thread::get_id()) << c.tipo;
    }
  }
}

TEST(TestarAlerta, BancoEnvenenadoNemMostraNemToca) {
  AmbienteComandos amb;
  amb.envenenar_conexao();
  // The sound setting is read before anything is shown, so a database failure ends the command
  // with no pop-up at all, not with a silent one.
  EXPECT_EQ(amb.chamar("testar_alerta"), std::unexpected(std::string("banco indisponível")));
  EXPECT_TRUE(amb.app().chamadas().empty());
}

TEST(ConteudoPopup, FilaEnvenenadaRespondeVazia) {
  AmbienteComandos amb;
  ligar_fila(amb);
  EXPECT_EQ(amb.chamar("testar_alerta"), "null");
  // The exception unwinds while `fila` still holds the lock, and that is what poisons the queue.
  // It is caught inside the thread because one that escaped would end the program, and join()
  // makes sure the poisoning is done before the read. The item queued earlier is then not shown:
  // the reply is empty, not an error.
  std::thread([&] {
    try {
      auto fila = amb.fila().travar();
      throw std::runtime_error("falha simulada");
    } catch (const std::runtime_error&) {
    }
  }).join();
  EXPECT_EQ(amb.chamar("conteudo_popup"), R"({"itens":[],"mais":0})");
}

TEST(Janelas, ChamamOShellEResponderNulo) {
  AmbienteComandos amb;
  EXPECT_EQ(amb.chamar("posicionar_popup", R"({"altura":300})"), "null");
  EXPECT_EQ(amb.chamar("posicionar_popup", R"({"altura":2000.5})"), "null");
  EXPECT_EQ(amb.chamar("fechar_popup"), "null");
  EXPECT_EQ(amb.chamar("mostrar_janela"), "null");
  // Four commands leave five entries, since mostrar_janela makes two calls: the event to the page,
  // then the window.
  EXPECT_EQ(tipos(amb),
            (std::vector<std::string>{"posicionar_popup", "posicionar_popup", "fechar_popup",
                                      "ver-alertas", "mostrar_principal"}));
  const auto chamadas = amb.app().chamadas();
  // The height travels as a floating-point number, so the whole 300 is recorded as "300.000000".
  // The 2000.5 shows that the command neither rounds nor limits it.
  EXPECT_EQ(chamadas[0].carga, std::to_string(300.0));
  EXPECT_EQ(chamadas[1].carga, std::to_string(2000.5));
  // The shell's error text becomes the command's error with nothing added.
  amb.app().falha_posicionar = "janela: monitor desconhecido";
  EXPECT_EQ(amb.chamar("posicionar_popup", R"({"altura":120})"),
            std::unexpected(std::string("janela: monitor desconhecido")));
}

// The pop-up's "ver todos" is its only caller: the main page turns to the alerts, and no other
// window hears of it.
TEST(Janelas, MostrarJanelaLevaAPrincipalAosAlertas) {
  AmbienteComandos amb;
  EXPECT_EQ(amb.chamar("mostrar_janela"), "null");
  const auto chamadas = amb.app().chamadas();
  ASSERT_EQ(chamadas.size(), 2u);
  // The event comes first, so the page is told to turn to the alerts before the window is brought
  // up.
  EXPECT_EQ(chamadas[0].tipo, "ver-alertas");
  EXPECT_EQ(chamadas[0].janela, "main");
  EXPECT_EQ(chamadas[0].carga, "null");
  EXPECT_EQ(chamadas[1].tipo, "mostrar_principal");
}

}  // namespace
}  // namespace zelvo
