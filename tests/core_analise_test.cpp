#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "corpus_posts.hpp"
#include "tempo_cpu.hpp"
#include "zelvo/core/analise.hpp"
#include "zelvo/core/utf8.hpp"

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

// Long runs of white space where the price, coupon and context patterns read them. The reference
// is the same post with a run of 45 characters: longer than any count in the patterns, so the
// result cannot depend on the length, and short enough to be searched as it is, far below any
// limit of the engine.
std::string repetir(std::u32string_view unidade, std::size_t vezes) {
  std::string saida;
  for (std::size_t k = 0; k < vezes; ++k) {
    for (const char32_t cp : unidade) anexar_utf8(saida, cp);
  }
  return saida;
}

std::string com_corrida(std::string_view modelo, const std::string& corrida) {
  std::string s(modelo);
  for (std::size_t p; (p = s.find('~')) != std::string::npos;) s.replace(p, 1, corrida);
  return s;
}

TEST(AnaliseTest, CorridaLongaDeBrancosLidaComoUmaCurta) {
  const std::u32string_view corridas[] = {U" ",  U"\u180E",    U"\u00A0", U"\t",
                                          U"\n", U" \u180E\t", U" \n"};
  // "~" marks where the run goes.
  const std::string_view modelos[] = {
      "limite~x\nlimite de R$ 40\nfrete R$ 15\nR$ 100\nacima de R$ 300",
      "limite~de~:~R$ 40 no cupom DESC10\nR$ 100",
      "frete~x\nfrete R$ 15\nR$ 100",
      "frete~:~R$ 15\nR$ 100",
      "m\u00ednimo~:\nm\u00ednimo de R$ 50\ncupom DESC10 R$ 20 off\nR$ 199,90",
      "compra m\u00ednima~:~R$ 80 cupom ABC10 10% off\nR$ 150",
      "acima de~R$ 300\nR$ 20 off cupom XYZ20\nR$ 400",
      "12x~sem~juros~de~R$ 50\nR$ 600",
      "parcelas~de~R$ 10\nR$ 99,90",
      "cashback~:~de~R$ 5\nR$ 70",
      "R$~100 \u00e0 vista",
      "R$ 30~off use o cupom BLACK30",
      "de R$ 200~por R$ 150",
      "de~:~R$ 200 por~:~R$ 150",
      "cupom~:~ABC123 10% off",
      "Use o cupom: CUPOM10~\nR$ 20 off",
      "10% off no cupom~CODIGO20~",
      "cupom~\n~SUPER15~\n~15%~off",
      "cupom LIBERA10 \u00e0s~10~h~R$ 10 off",
      "~R$ 100~",
      "cart\u00e3o~nubank cupom NU10 10~%~off",
  };
  for (const std::u32string_view unidade : corridas) {
    const std::string curta = repetir(unidade, 45 / unidade.size() + 1);
    const std::string longa = repetir(unidade, 3000 / unidade.size());
    for (const std::string_view modelo : modelos) {
      const Analise esperado = analisar(com_corrida(modelo, curta), {});
      EXPECT_EQ(analisar(com_corrida(modelo, longa), {}), esperado)
          << modelo << " / U+" << std::hex << static_cast<std::uint32_t>(unidade[0]);
    }
  }
}

TEST(AnaliseTest, CorridaLongaNaoEscondeOQueVemDepois) {
  // 3,000 U+180E after "limite" once stalled the analysis for half a minute, and the search that
  // gave up hid the cap, the shipping and the price after it.
  const std::string texto = "limite" + repetir(U"\u180E", 3000) +
                            "x\nlimite de R$ 40\nfrete R$ 15\nR$ 100\nacima de R$ 300";
  const Analise r = analisar(texto, {});
  EXPECT_EQ(r.preco, 10000);
  EXPECT_EQ(r.de, std::nullopt);
  EXPECT_EQ(r.cupom.limite, 4000);
  // A post of a megabyte of white space in every place at once reads as its short form.
  const std::string modelo =
      "limite~de~R$ 40\nfrete~R$ 15\nR$~100\nm\u00ednimo~R$ 300 cupom~GRANDE10~10%~off~";
  const Analise g = analisar(com_corrida(modelo, repetir(U" \u180E\u00A0\t\n", 1 << 14)), {});
  EXPECT_EQ(g, analisar(com_corrida(modelo, repetir(U" \u180E\u00A0\t\n", 10)), {}));
  EXPECT_EQ(g.cupom.limite, 4000);
  EXPECT_EQ(g.cupom.codigos, std::vector<std::string>{"GRANDE10"});
}

// Runs of white space short enough to be kept whole (99 characters), each after a word that opens
// an amount's context, repeated: once a million backtracking steps per run, seconds per post.
std::string post_de_corridas(std::string_view palavra, std::u32string_view branco,
                             std::size_t corrida, std::size_t bytes, std::string_view fim) {
  const std::string bloco = std::string(palavra) + repetir(branco, corrida) + "x ";
  std::string s;
  while (s.size() < bytes) s += bloco;
  return s + std::string(fim);
}

std::chrono::milliseconds cpu_de_analisar(const std::string& texto, Analise& saida) {
  // Hostile and ordinary posts are timed alike; the bound is only the last resort.
  constexpr auto LIMITE = std::chrono::milliseconds(20'000);
  return testes::melhor_tempo_cpu(LIMITE, [&] { saida = analisar(texto, {}); });
}

TEST(AnaliseTest, CorridasCurtasRepetidasCustamComoUmPostComum) {
  // A price, a cap, a coupon and a from-to pair after the runs, so that the patterns cannot rule
  // the post out before searching it, and the result shows that nothing was given up.
  constexpr std::string_view FIM =
      "\nlimite de R$ 40 cupom GRANDE10 10% off\nfrete R$ 15\nde R$ 200 por R$ 150";
  const std::u32string_view palavras[] = {
      U"limite", U"limitado", U"teto",        U"m\u00ednimo", U"compra m\u00ednima",
      U"frete",  U"de",       U"c\u00f3digo", U"off",         U"valor m\u00e1ximo"};
  const std::u32string_view brancos[] = {U" ", U"\t", U"\u180E", U" \u00A0"};
  for (const std::u32string_view palavra : palavras) {
    for (const std::u32string_view branco : brancos) {
      const std::size_t corrida = 99 / branco.size();
      SCOPED_TRACE(repetir(palavra, 1) + " / U+" +
                   std::to_string(static_cast<std::uint32_t>(branco[0])));
      // Everything the ending says, and the title: the first line's first 140 characters, each
      // run one space (U+180E is no space of a title, and goes).
      Analise esperada;
      esperada.preco = 15'000;
      esperada.de = 20'000;
      esperada.cupom.limite = 4'000;
      esperada.cupom.codigos = {"GRANDE10"};
      esperada.cupom.pct = 10;
      esperada.cupom.menciona_cupom = true;
      std::u32string titulo;
      while (titulo.size() < 140) {
        titulo += palavra;
        titulo += branco[0] == U'\u180E' ? U"x " : U" x ";
      }
      titulo.resize(140);
      esperada.titulo = repetir(titulo, 1);
      Analise hostil, comum;
      const auto t_hostil = cpu_de_analisar(
          post_de_corridas(repetir(palavra, 1), branco, corrida, 1 << 16, FIM), hostil);
      // The same words and bytes with runs of one character: what a post of this size costs.
      const auto t_comum =
          cpu_de_analisar(post_de_corridas(repetir(palavra, 1), branco, 1, 1 << 16, FIM), comum);
      EXPECT_EQ(corpus::descrever(hostil), corpus::descrever(esperada));
      EXPECT_LE(t_hostil, 10 * t_comum + std::chrono::milliseconds(20))
          << t_hostil.count() << " ms, comum " << t_comum.count() << " ms";
    }
  }
}

TEST(AnaliseTest, MegabyteDeCorridasCurtasCresceComOTamanho) {
  // Without any amount the patterns' own shortcut (a required "R$" missing) skips them only on
  // texts below half a megabyte; above it every run was searched again (4.8 s here against
  // 30 ms for a quarter of it). n and 4n bytes, so that the bound is on growth, whatever the
  // machine's load; the slack is for caches, which a megabyte and its copies outgrow.
  for (const std::u32string_view branco : {U" ", U"\u180E"}) {
    const std::size_t corrida = 99 / branco.size();
    Analise pequeno, grande;
    const auto t_n =
        cpu_de_analisar(post_de_corridas("limite", branco, corrida, 1 << 18, ""), pequeno);
    const auto t_4n =
        cpu_de_analisar(post_de_corridas("limite", branco, corrida, 1 << 20, ""), grande);
    EXPECT_EQ(grande, pequeno);
    EXPECT_EQ(grande.preco, std::nullopt);
    EXPECT_LE(t_4n, 20 * t_n + std::chrono::milliseconds(100))
        << t_4n.count() << " ms, n: " << t_n.count() << " ms";
  }
}

// What every post of the corpus reads as, one line per post in posts_corpus_analises.txt: a
// change of any pattern, scan or shortcut shows here as the posts it reads differently.
TEST(AnaliseTest, OCorpusLeComoGuardado) {
  const std::vector<corpus::Post> posts = corpus::ler_posts(ZELVO_FIXTURES "/posts_corpus.txt");
  const std::vector<std::string> esperadas =
      corpus::ler_linhas(ZELVO_FIXTURES "/posts_corpus_analises.txt");
  ASSERT_GE(posts.size(), 200u);
  ASSERT_EQ(esperadas.size(), posts.size());
  std::size_t com_horario = 0, com_de = 0, com_codigo = 0;
  for (std::size_t k = 0; k < posts.size(); ++k) {
    const Analise a = analisar(posts[k].texto, posts[k].links);
    EXPECT_EQ(corpus::descrever(a), esperadas[k]) << "post " << k << ": " << posts[k].texto;
    com_horario += a.cupom.horario_marcado;
    com_de += a.de.has_value();
    com_codigo += !a.cupom.codigos.empty();
  }
  // The file covers the forms that matter: scheduled times, from-to prices and codes.
  EXPECT_GT(com_horario, 0u);
  EXPECT_GT(com_de, 0u);
  EXPECT_GT(com_codigo, 0u);
}

}  // namespace
}  // namespace zelvo
