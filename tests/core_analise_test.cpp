#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/core/analise.hpp"

namespace zelvo {
namespace {

using Links = std::vector<std::string>;

TEST(AnaliseTest, LimparLinha) {
  EXPECT_EQ(limpar_linha("🔥 *Smart* _TV_ ~50\"~ #oferta @canal [4K]? a;b=c<d>"),
            " Smart TV 50\" oferta canal 4K abcd");
  EXPECT_EQ(limpar_linha(",.-/+()%$:!|&'\""), ",.-/+()%$:!|&'\"");
  EXPECT_EQ(limpar_linha("Ação ½ ²\tª"), "Ação ½ ²\tª");
}

TEST(AnaliseTest, ExtrairTitulo) {
  struct Caso {
    std::string texto;
    std::string titulo;
  };
  const Caso casos[] = {
      {"", ""},
      {"R$ 199", ""},                             // one letter only
      {"Compre aqui!\nConfira", "Compre aqui!"},  // every candidate has a skipped prefix
      {"🔥🔥 Smart TV 50 polegadas 4K 🔥", "Smart TV 50 polegadas 4K"},
      {"| Oferta relâmpago |", "Oferta relâmpago"},
      {"De R$ 299 por R$ 199\nFone JBL Tune 510BT\nCompre", "Fone JBL Tune 510BT"},
      {"https://amzn.to/x Fone Bluetooth\nCaixa de som", "Caixa de som"},
      {"Veja: http\nCaixa de som", "Caixa de som"},
      {"HTTPS://LOJA.COM Fone", "HTTPS://LOJA.COM Fone"},  // only "http" in lower case
      {"ABC\n123 45\nLivro bom", "Livro bom"},             // fewer than four letters
      {"- : Cafeteira  Expresso\t\tNova : -", "Cafeteira Expresso Nova"},
      {"USE O CUPOM ABC\nRESGATE já\nTeste grátis\nLink na bio\nAir Fryer", "Air Fryer"},
      {"Fone\r\nOutro", "Fone"},
      {"\n\n  Panela  \n", "Panela"},
  };
  for (const Caso& c : casos) EXPECT_EQ(extrair_titulo(c.texto), c.titulo) << c.texto;
  EXPECT_EQ(extrair_titulo("Fone JBL\r\nR$ 10"), extrair_titulo("Fone JBL\nR$ 10"));
}

TEST(AnaliseTest, TituloCortadoEmCaracteres) {
  std::string longo;
  for (int i = 0; i < 150; ++i) longo += "ã";  // two bytes each
  longo += " fim";
  const std::string t = extrair_titulo(longo);
  EXPECT_EQ(t.size(), 280u);
  EXPECT_EQ(t, longo.substr(0, 280));
  const std::string ascii = std::string(200, 'a');
  EXPECT_EQ(extrair_titulo(ascii), std::string(140, 'a'));
}

TEST(AnaliseTest, LojaDoLinkVenceOTexto) {
  struct Caso {
    Links links;
    std::string texto;
    std::optional<Loja> loja;
  };
  const Caso casos[] = {
      {{"https://amzn.to/3abc"}, "Oferta na Magalu", Loja::amazon},
      {{"https://t.me/canal", "https://shope.ee/xyz"}, "Amazon", Loja::shopee},
      {{"https://t.me/canal"}, "Compre na Magalu ou na Amazon", Loja::magalu},
      {{}, "Oferta em kabum.com.br", Loja::kabum},  // a link inside the text counts as words
      {{"https://t.me/canal"}, "Oferta do dia", std::nullopt},
  };
  for (const Caso& c : casos) EXPECT_EQ(analisar(c.texto, c.links).loja, c.loja) << c.texto;
}

TEST(AnaliseTest, IdsSemRepeticaoAdjacente) {
  const std::string a = "https://www.amazon.com.br/dp/B0ABC12345";
  const std::string b = "https://produto.mercadolivre.com.br/MLB-1234567890-fone-_JM";
  const Links links = {a, a, "https://t.me/x", b, a, "https://amzn.to/semid"};
  const Analise r = analisar("Fone", links);
  EXPECT_EQ(r.ids, (std::vector<std::string>{"amazon:B0ABC12345", "mercadolivre:MLB1234567890",
                                             "amazon:B0ABC12345"}));
  // Only the link list is read as links.
  EXPECT_TRUE(analisar("https://www.amazon.com.br/dp/B0ABC12345", {}).ids.empty());
}

TEST(AnaliseTest, PostCompleto) {
  const std::string texto =
      "🔥 Air Fryer Mondial 4L\n"
      "De R$ 399,90 por R$ 279,90\n"
      "Cupom: FRITA20 (R$ 20 OFF)\n"
      "https://www.magazineluiza.com.br/air-fryer/p/abc123/\n";
  const Analise r = analisar(texto, Links{"https://www.magazineluiza.com.br/air-fryer/p/abc123/"});
  EXPECT_EQ(r.loja, Loja::magalu);
  EXPECT_EQ(r.titulo, "Air Fryer Mondial 4L");
  EXPECT_EQ(r.preco, 27990);
  EXPECT_EQ(r.de, 39990);
  EXPECT_EQ(r.cupom.codigos, std::vector<std::string>{"FRITA20"});
  EXPECT_EQ(r.cupom.valor, 2000);
  EXPECT_TRUE(r.ids.empty());
}

TEST(AnaliseTest, TextoQuebradoNaoDerrubaOPost) {
  const Analise r = analisar("Fone \xff\xfe Bluetooth\nR$ 99,90", Links{"\xff"});
  EXPECT_EQ(r.titulo, "Fone Bluetooth");  // U+FFFD is dropped by the title clean-up
  EXPECT_EQ(r.preco, 9990);
}

}  // namespace
}  // namespace zelvo
