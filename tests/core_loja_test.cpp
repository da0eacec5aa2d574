#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "zelvo/core/loja.hpp"

namespace zelvo {
namespace {

constexpr std::optional<Loja> NENHUMA = std::nullopt;

TEST(Loja, ChavesENomesNaOrdemDasLojas) {
  struct Caso {
    Loja loja;
    std::string_view chave, nome;
    std::size_t dominios;
  };
  const Caso casos[] = {
      {Loja::amazon, "amazon", "Amazon", 6},
      {Loja::mercadolivre, "mercadolivre", "Mercado Livre", 4},
      {Loja::shopee, "shopee", "Shopee", 3},
      {Loja::aliexpress, "aliexpress", "AliExpress", 2},
      {Loja::magalu, "magalu", "Magalu", 4},
      {Loja::kabum, "kabum", "KaBuM!", 1},
      {Loja::casasbahia, "casasbahia", "Casas Bahia", 1},
      {Loja::americanas, "americanas", "Americanas", 1},
      {Loja::carrefour, "carrefour", "Carrefour", 1},
      {Loja::fastshop, "fastshop", "Fast Shop", 1},
      {Loja::decathlon, "decathlon", "Decathlon", 1},
      {Loja::netshoes, "netshoes", "Netshoes", 1},
      {Loja::centauro, "centauro", "Centauro", 1},
      {Loja::nike, "nike", "Nike", 1},
  };
  ASSERT_EQ(std::size(casos), TODAS_AS_LOJAS.size());
  std::set<std::string_view> todos_os_dominios;
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    EXPECT_EQ(TODAS_AS_LOJAS[i], c.loja);
    EXPECT_EQ(static_cast<std::size_t>(c.loja), i);
    EXPECT_EQ(chave_da_loja(c.loja), c.chave);
    EXPECT_EQ(nome_da_loja(c.loja), c.nome);
    EXPECT_EQ(loja_da_chave(c.chave), c.loja);
    ASSERT_EQ(dominios_da_loja(c.loja).size(), c.dominios) << c.chave;
    for (std::string_view d : dominios_da_loja(c.loja)) {
      EXPECT_FALSE(d.starts_with("www.")) << d;
      EXPECT_TRUE(todos_os_dominios.insert(d).second) << "repetido: " << d;
      // Every domain leads to its own store.
      EXPECT_EQ(loja_da_url("https://" + std::string(d) + "/x"), c.loja) << d;
    }
  }
  for (std::string_view k : {"Amazon", " amazon", "amazon ", "", "mercado livre", "ml"}) {
    EXPECT_EQ(loja_da_chave(k), NENHUMA) << '"' << k << '"';
  }
}

TEST(Loja, HostDaUrl) {
  struct Caso {
    std::string url;
    std::optional<std::string> host;
  };
  const Caso casos[] = {
      {"https://www.amazon.com.br/dp/B0ABC12345", "amazon.com.br"},
      {"http://kabum.com.br", "kabum.com.br"},
      {"  https://Shopee.COM.br?x=1 \n", "shopee.com.br"},
      {"https://user:senha@www.magazineluiza.com.br:8443/p#a", "magazineluiza.com.br"},
      {"https://a@b@loja.com.br/", "loja.com.br"},
      {"https://www.www.x.com", "www.x.com"},  // "www." dropped once
      {"https://WWW.X.com", "x.com"},
      {"https://ÇÃO.com.br/", "ÇÃo.com.br"},  // only ASCII is lowered
      {"https://amazon.com.br./x", "amazon.com.br."},
      {"https://www.", std::nullopt},
      {"https://", std::nullopt},
      {"https:///caminho", std::nullopt},
      {"https://:80/", std::nullopt},
      {"HTTPS://amazon.com.br", std::nullopt},
      {"ftp://amazon.com.br", std::nullopt},
      {"amazon.com.br/dp/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(host_da_url(c.url), c.host) << c.url;
  }
}

TEST(Loja, LojaDaUrl) {
  struct Caso {
    std::string url;
    std::optional<Loja> loja;
  };
  const Caso casos[] = {
      {"https://www.amazon.com.br/dp/B0ABC12345", Loja::amazon},
      {"https://amzn.to/3xYz", Loja::amazon},
      {"https://produto.mercadolivre.com.br/MLB-123", Loja::mercadolivre},
      {"https://s.shopee.com.br/abc", Loja::shopee},
      {"https://pt.aliexpress.com/item/1.html", Loja::aliexpress},
      {"http://www.kabum.com.br/produto/1", Loja::kabum},
      {"https://www.nike.com.br/tenis", Loja::nike},
      {"https://fakeamazon.com.br/dp/B0ABC12345", NENHUMA},  // letters straight before a domain
      {"https://amazon.com.br.golpe.com/", NENHUMA},
      {"https://www./", NENHUMA},
      {"HTTP://amazon.com.br", NENHUMA},
      {"www.amazon.com.br", NENHUMA},
      {"https://exemplo.com/", NENHUMA},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(loja_da_url(c.url), c.loja) << c.url;
  }
  EXPECT_TRUE(dominio_cobre("amazon.com.br", "amazon.com.br"));
  EXPECT_TRUE(dominio_cobre("amazon.com.br", "m.amazon.com.br"));
  EXPECT_FALSE(dominio_cobre("amazon.com.br", "xamazon.com.br"));
  EXPECT_FALSE(dominio_cobre("amazon.com.br", "com.br"));
}

TEST(Loja, LojaDoTexto) {
  struct Caso {
    std::string texto;
    std::optional<Loja> loja;
  };
  const Caso casos[] = {
      {"compre na Magalu ou na Amazon", Loja::magalu},
      {"Fone Amazonas", Loja::amazon},
      {"AmazonBasics cabo", Loja::amazon},
      {"Oferta no Mercado Livre!", Loja::mercadolivre},
      {"Oferta no MercadoLivre", Loja::mercadolivre},
      {"achei no ML hoje", Loja::mercadolivre},
      {"corre no meli", Loja::mercadolivre},
      {"página html da Melissa", NENHUMA},  // " ml " and " meli " are whole words only
      {"Magazine Luiza tem", Loja::magalu},
      {"KaBuM! de novo", Loja::kabum},
      {"CASAS BAHIA", Loja::casasbahia},
      {"Fast Shop e Fastshop", Loja::fastshop},
      {"tênis Nike Air", Loja::nike},
      {"tênis Nikes", NENHUMA},  // " nike " is a whole word
      {"link amazon.com.br/dp/x", Loja::amazon},
      {"Carrefour antes de Centauro", Loja::carrefour},
      {"Decathlon, Netshoes", Loja::decathlon},
      {"Netshoes, Decathlon", Loja::netshoes},
      {"NENHUMA loja aqui", NENHUMA},
      {"", NENHUMA},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(loja_do_texto(c.texto), c.loja) << c.texto;
  }
  // Same offset: the earlier table entry wins (" mercado livre " before " ml ").
  EXPECT_EQ(loja_do_texto_normalizado(" mercado livre "), Loja::mercadolivre);
  EXPECT_EQ(loja_do_texto_normalizado(" ml"), NENHUMA);  // not word text: no final space
  EXPECT_EQ(loja_do_texto_normalizado("x amazon"), Loja::amazon);
  EXPECT_EQ(loja_do_texto_normalizado(""), NENHUMA);
}

TEST(Loja, IdProduto) {
  struct Caso {
    std::string url;
    std::optional<std::string> id;
  };
  const Caso casos[] = {
      {"https://www.amazon.com.br/dp/b0abc12345?tag=x", "amazon:B0ABC12345"},
      {"https://www.amazon.com.br/Fone-JBL/dp/B0ABC12345/ref=x", "amazon:B0ABC12345"},
      {"https://amazon.com.br/gp/product/B0ABC12345", "amazon:B0ABC12345"},
      {"https://amazon.com.br/product/B0ABC12345#x", "amazon:B0ABC12345"},
      {"https://amazon.com.br/dp/B0ABC12345", "amazon:B0ABC12345"},
      {"https://amazon.com.br/dp/B0ABC123456", std::nullopt},  // eleven characters
      {"https://amzn.to/3abcDEF", std::nullopt},
      {"https://produto.mercadolivre.com.br/MLB-1234567890-fone-_JM", "mercadolivre:MLB1234567890"},
      {"https://www.mercadolivre.com.br/p/mlb12345678", "mercadolivre:MLB12345678"},
      {"https://mercadolivre.com.br/MLB-123456789012345678", "mercadolivre:MLB12345678901234"},
      {"https://mercadolivre.com.br/MLB-123456", std::nullopt},  // fewer than 7 digits
      {"https://mercadolivre.com.br/XMLB-1234567", std::nullopt},
      {"https://shopee.com.br/Fone-i.123.456789", "shopee:456789"},
      {"https://shopee.com.br/product/123/456789", "shopee:456789"},
      {"https://shopee.com.br/x-i.11.22/product/3/4", "shopee:22"},  // leftmost match
      {"https://shopee.com.br/loja-xyz", std::nullopt},
      {"https://pt.aliexpress.com/item/1005006123456789.html", "aliexpress:1005006123456789"},
      {"https://pt.aliexpress.com/item/1005006123456789", std::nullopt},
      {"https://www.kabum.com.br/produto/123/dp/B0ABC12345", std::nullopt},
      {"https://exemplo.com/dp/B0ABC12345", std::nullopt},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(id_produto(c.url), c.id) << c.url;
  }
}

TEST(Loja, TabelaDePalavras) {
  ASSERT_EQ(PALAVRAS_LOJA.size(), 19u);
  EXPECT_EQ(PALAVRAS_LOJA[0].palavra, " amazon");
  EXPECT_EQ(PALAVRAS_LOJA[4].palavra, " ml ");
  EXPECT_EQ(PALAVRAS_LOJA[18].palavra, " nike ");
  for (const PalavraLoja& p : PALAVRAS_LOJA) EXPECT_TRUE(p.palavra.starts_with(' '));
}

}  // namespace
}  // namespace zelvo
