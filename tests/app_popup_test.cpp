#include <gtest/gtest.h>

#include "zelvo/app/popup.hpp"

namespace zelvo {
namespace {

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

}  // namespace
}  // namespace zelvo
