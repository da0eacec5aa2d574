/*
 * Checks the popup from content to placement: a find becomes an item, items join a short queue,
 * the queue becomes JSON, and the window gets a height and a position. The functions under test
 * are called with plain values, so no window or screen is needed. achado_de, linha and titulos
 * build the input and reduce the output to what a case compares.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "zelvo/app/popup.hpp"

namespace zelvo {
namespace {

// The reason text is fixed and names a price even when preco is empty, so a test can tell which of
// the two fields a result came from. A find with no saved row is marked as repeated.
Achado achado_de(std::optional<std::int64_t> preco, std::optional<Loja> loja, bool gravado) {
  Achado a;
  a.candidato.preco = preco;
  a.candidato.titulo = "Smart TV 50\" 4K";
  a.candidato.motivo = "R$ 2.199,00 ≤ R$ 2.500,00";
  a.candidato.loja = loja;
  a.candidato.monitor_id = 3;
  if (gravado) {
    AlertaGravado g;
    g.id = 42;
    a.gravado = g;
  }
  a.repetido = !gravado;
  a.link = "https://www.amazon.com.br/dp/B0TESTE";
  return a;
}

TEST(ItemDoAlerta, PrecoFormatadoELojaNoDetalhe) {
  // Prices are whole cents: 219900 becomes R$ 2.199,00. The id comes from the saved alert, 42, and
  // not from the monitor, 3.
  const ItemPopup item = item_do_alerta(achado_de(219900, Loja::kabum, true));
  EXPECT_EQ(item.id, 42);
  EXPECT_EQ(item.titulo, "Smart TV 50\" 4K");
  EXPECT_EQ(item.preco, "R$ 2.199,00");
  EXPECT_EQ(item.detalhe, "R$ 2.199,00 ≤ R$ 2.500,00 \u00b7 KaBuM!");
  EXPECT_EQ(item.link, "https://www.amazon.com.br/dp/B0TESTE");
}

TEST(ItemDoAlerta, SemLojaSemPrecoESemLinhaGravada) {
  const ItemPopup item = item_do_alerta(achado_de(std::nullopt, std::nullopt, false));
  EXPECT_EQ(item.id, std::nullopt);
  EXPECT_EQ(item.preco, std::nullopt);
  EXPECT_EQ(item.detalhe, "R$ 2.199,00 ≤ R$ 2.500,00");  // no " · " without a store
}

TEST(JsonPopup, ItemComNulosEConteudo) {
  // Absent values are written as null, while an empty link stays an empty string.
  ItemPopup teste{std::nullopt, "Alerta de teste", std::nullopt, "cupom \u00b7 Amazon", ""};
  EXPECT_EQ(json_item_popup(teste),
            "{\"id\":null,\"titulo\":\"Alerta de teste\",\"preco\":null,"
            "\"detalhe\":\"cupom \u00b7 Amazon\",\"link\":\"\"}");
  ItemPopup cheio{7, "TV \"4K\"", "R$ 1.299,90", "abaixo do teto", "https://x.com.br/a?b=1&c=2"};
  EXPECT_EQ(json_conteudo_popup(ConteudoPopup{{cheio, teste}, 2}),
            "{\"itens\":[{\"id\":7,\"titulo\":\"TV \\\"4K\\\"\",\"preco\":\"R$ 1.299,90\","
            "\"detalhe\":\"abaixo do teto\",\"link\":\"https://x.com.br/a?b=1&c=2\"},"
            "{\"id\":null,\"titulo\":\"Alerta de teste\",\"preco\":null,"
            "\"detalhe\":\"cupom \u00b7 Amazon\",\"link\":\"\"}],\"mais\":2}");
  EXPECT_EQ(json_conteudo_popup(ConteudoPopup{}), "{\"itens\":[],\"mais\":0}");
}

ItemPopup linha(const char* titulo) {
  return ItemPopup{std::nullopt, titulo, std::nullopt, "", ""};
}

std::vector<std::string> titulos(const ConteudoPopup& c) {
  std::vector<std::string> r;
  for (const ItemPopup& i : c.itens) r.push_back(i.titulo);
  return r;
}

// New lines go in front in their own order, three stay, and the number cut is added to mais. With
// two old lines, mais at 5 and two new ones, four lines lose one: mais becomes 6.
TEST(EmpurrarNoPopup, NovasPrimeiroTresNoMaximoEOResto_emMais) {
  using Titulos = std::vector<std::string>;
  struct Caso {
    const char* nome;
    std::vector<const char*> fila;
    std::uint64_t mais;
    std::vector<const char*> novos;
    Titulos itens_esperados;
    std::uint64_t mais_esperado;
  };
  const Caso casos[] = {
      {"uma linha numa fila vazia", {}, 0, {"A"}, {"A"}, 0},
      {"cheia mais duas", {"A", "B", "C"}, 0, {"D", "E"}, {"D", "E", "A"}, 2},
      {"cinco numa fila vazia", {}, 0, {"A", "B", "C", "D", "E"}, {"A", "B", "C"}, 2},
      {"nada cortado, mais mantido", {"A"}, 4, {"B"}, {"B", "A"}, 4},
      {"cortes somam ao mais anterior", {"A", "B"}, 5, {"C", "D"}, {"C", "D", "A"}, 6},
      {"empurrão vazio não muda nada", {"A", "B"}, 1, {}, {"A", "B"}, 1},
  };
  for (const auto& c : casos) {
    ConteudoPopup fila;
    for (const char* t : c.fila) fila.itens.push_back(linha(t));
    fila.mais = c.mais;
    std::vector<ItemPopup> novos;
    for (const char* t : c.novos) novos.push_back(linha(t));
    // The queue is changed in place, and the returned content must equal it.
    const ConteudoPopup enviado = empurrar_no_popup(fila, std::move(novos));
    EXPECT_EQ(titulos(fila), c.itens_esperados) << c.nome;
    EXPECT_EQ(fila.mais, c.mais_esperado) << c.nome;
    EXPECT_EQ(enviado, fila) << c.nome;
  }
}

TEST(AlturaPopup, LimitadaEntre80E720) {
  EXPECT_EQ(altura_popup(50), 80);
  EXPECT_EQ(altura_popup(80), 80);
  EXPECT_EQ(altura_popup(200.5), 200.5);
  EXPECT_EQ(altura_popup(720), 720);
  EXPECT_EQ(altura_popup(1000), 720);
  EXPECT_EQ(altura_popup(-1), 80);
  // NaN compares false with both limits, so a clamp made of plain comparisons would let it
  // through.
  EXPECT_EQ(altura_popup(std::nan("")), 80);
}

TEST(PosicaoPopup, CantoDaAreaDeTrabalhoMenos14) {
  struct Caso {
    const char* nome;
    AreaTela area;
    double escala;
    PontoTela externa, interna;
    double altura;
    PontoTela esperado;
  };
  // At scale 1 the window starts 394 left of the area's right edge, 1920 - 394 = 1526, and its
  // height plus 14 above the bottom, 1040 - 214 = 826. The scale multiplies both distances, and
  // the area's own origin is added: 40 + 1040 - 94 = 986.
  const AreaTela full_hd{0, 0, 1920, 1040};
  const Caso casos[] = {
      {"sem moldura, escala 1", full_hd, 1.0, {500, 300}, {500, 300}, 200, {1526, 826}},
      // dx 591, dy 321
      {"sem moldura, escala 1,5", full_hd, 1.5, {0, 0}, {0, 0}, 200, {1329, 719}},
      // The frame's offset is added back, so the client area keeps its place.
      {"moldura de 1 e título de 30", full_hd, 1.0, {100, 100}, {101, 130}, 200, {1525, 796}},
      {"área deslocada por um painel", {0, 40, 1920, 1040}, 1.0, {0, 0}, {0, 0}, 80, {1526, 986}},
      // 394 × 1.25 = 492.5 and 94 × 1.25 = 117.5: fractions dropped.
      {"escala 1,25 trunca", {1920, 0, 1280, 984}, 1.25, {0, 0}, {0, 0}, 80, {2708, 867}},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(posicao_popup(c.area, c.escala, c.externa, c.interna, c.altura), c.esperado)
        << c.nome;
  }
}

TEST(PosicaoPopup, ValoresForaDaFaixaFicamNasPontas) {
  const PontoTela p = posicao_popup({0, 0, 100, 100}, 1e12, {0, 0}, {0, 0}, 80);
  // dx and dy held at the 32-bit maximum, then the sum held as well.
  EXPECT_EQ(p.x, 100 - 2147483647);
  EXPECT_EQ(p.y, 100 - 2147483647);
  // The right edge is 2147485000, and less 394 it is still above the 32-bit maximum, so x stops
  // there instead of wrapping to a negative number.
  const PontoTela q = posicao_popup({2147483000, 0, 2000, 100}, 1.0, {0, 0}, {0, 0}, 80);
  EXPECT_EQ(q.x, 2147483647);
}

}  // namespace
}  // namespace zelvo
