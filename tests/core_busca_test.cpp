/*
 * Pins down how a monitor configuration turns into search text. The lower-level tests cover the
 * filter for a single term and the replacement of punctuation by spaces; the later ones run both
 * through consulta_busca. There a non-blank busca wins, then the match lists are tried, then the
 * name, and nullopt means that there is nothing to search.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/core/busca.hpp"

namespace zelvo {
namespace {

// Leaves the type, the active flag and store searching at their defaults, which consulta_busca
// accepts as they are.
MonitorCfg produto(std::string nome = "Monitor") {
  MonitorCfg m;
  m.nome = std::move(nome);
  m.preco_max = 100000;
  return m;
}

TEST(BuscaTest, TermoParaBusca) {
  EXPECT_EQ(termo_para_busca("re:max|plus"), std::nullopt);
  EXPECT_EQ(termo_para_busca("re:"), std::nullopt);
  EXPECT_EQ(termo_para_busca("RE:x"), "RE:x");
  EXPECT_EQ(termo_para_busca("re"), "re");
  EXPECT_EQ(termo_para_busca("iphone 15!!"), "iphone 15");
  // An empty string is not nullopt: the term counts as present, which in TextoDaBusca stops the
  // fallback to the name.
  EXPECT_EQ(termo_para_busca("!"), "");
  EXPECT_EQ(termo_para_busca(" a! "), " a! ");  // not trimmed first
}

TEST(BuscaTest, LimparBusca) {
  EXPECT_EQ(limpar_busca("Câmera 4K+ (nova)_x-y"), "Câmera 4K   nova  x-y");
  EXPECT_EQ(limpar_busca("½ 🔥"), "½  ");  // one space per character, not per byte
}

TEST(BuscaTest, SoMonitoresDeProdutoAtivosComBusca) {
  MonitorCfg m = produto();
  m.busca = "fone";
  EXPECT_EQ(consulta_busca(m), "fone");
  // Each copy breaks one condition while busca stays usable, so nullopt can only come from that
  // condition.
  MonitorCfg cupom = m;
  cupom.tipo = TipoMonitor::cupom;
  MonitorCfg inativo = m;
  inativo.ativo = false;
  MonitorCfg sem_busca = m;
  sem_busca.buscar_lojas = false;
  for (const MonitorCfg& x : {cupom, inativo, sem_busca})
    EXPECT_EQ(consulta_busca(x), std::nullopt);
}

TEST(BuscaTest, TextoDaBusca) {
  struct Caso {
    std::string nome;
    std::string busca;
    std::vector<std::string> todos;
    std::vector<std::string> algum;
    std::optional<std::string> esperado;
  };
  const Caso casos[] = {
      {"M", "  Galaxy S24 Ultra 256GB!  ", {}, {}, "Galaxy S24 Ultra 256GB"},
      {"M",
       " \t ",
       {"iphone 15!", "pro"},
       {"re:max|plus", "256GB", "512GB"},
       "iphone 15 pro 256GB"},
      {"Air fryer (cozinha)", "", {"re:x"}, {"re:y"}, "Air fryer cozinha"},
      {"M", "Câmera", {}, {}, "Câmera"},
      {"M", "Notebook 16GB+512GB", {}, {}, "Notebook 16GB 512GB"},
      {"M", "!!! ...", {}, {}, std::nullopt},
      {"???", "", {}, {}, std::nullopt},
      {"M", "", {}, {"!"}, std::nullopt},  // "!" yields an empty word: no fallback to the name
      {"M", "", {}, {"re:a", "tv", "monitor"}, "tv"},
  };
  for (const Caso& c : casos) {
    MonitorCfg m = produto(c.nome);
    m.busca = c.busca;
    m.casamento.todos = c.todos;
    m.casamento.algum = c.algum;
    EXPECT_EQ(consulta_busca(m), c.esperado) << c.nome << " / " << c.busca;
  }
}

TEST(BuscaTest, CortaEmCemCaracteres) {
  std::string base;
  for (int i = 0; i < 30; ++i) base += "ação ";  // 150 characters, 240 bytes
  MonitorCfg m = produto();
  m.busca = base;
  const auto q = consulta_busca(m);
  ASSERT_TRUE(q);
  // Twenty repetitions of five characters make 100; substr counts bytes, hence the multiplication
  // by the encoded size.
  EXPECT_EQ(*q, base.substr(0, 20 * std::string("ação ").size()));  // ends with its space
  // Counted after the clean-up: collapsed punctuation does not use up the budget.
  m.busca = std::string(200, '*') + "tv";
  EXPECT_EQ(consulta_busca(m), "tv");
}

}  // namespace
}  // namespace zelvo
