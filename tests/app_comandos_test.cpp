#include <gtest/gtest.h>

#include "zelvo/app/comandos.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

TEST(Comandos, NomeForaDaTabelaNaoETratado) {
  testes::AmbienteComandos amb;
  for (const char* nome : {"Lojas", "loja", "lojas ", "", "pesquisar_preco_agora_x"}) {
    EXPECT_FALSE(amb.iniciar(nome).has_value()) << nome;
  }
  EXPECT_EQ(texto_comando_inexistente("Lojas"), "Command Lojas not found");
}

TEST(Comandos, LojasSemArgumentos) {
  testes::AmbienteComandos amb;
  for (const char* args : {"", "{}", "null", "[1]"}) {
    auto r = amb.chamar("lojas", args);
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->starts_with(R"([{"slug":"amazon","nome":"Amazon"},)")) << *r;
  }
}

}  // namespace
}  // namespace zelvo
