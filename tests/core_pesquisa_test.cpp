/*
 * Checks how raw price research, with amounts as doubles in reais, becomes a result in whole
 * centavos or an error whose text is compared. The helper tests cover link validation, text
 * cutting and source filtering alone; the others run validar_pesquisa and see those steps
 * combined. A case usually starts from a plausible research built by the two helpers and changes
 * the fields under test. Later checks work on corrected data: the coherence rules, for instance,
 * see a lowest price that may have been taken from the sources.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "zelvo/core/pesquisa.hpp"

namespace zelvo {
namespace {

// Without a price the source still counts as a link, but it can neither back a lowest price nor
// support high confidence.
FonteBruta fonte(std::string url, std::optional<double> preco = std::nullopt) {
  return FonteBruta{std::move(url), "loja", preco, std::nullopt};
}

// Medium confidence passes unchanged even with no priced source, so the justification gets no note
// unless a test causes one.
PesquisaBruta bruta(double alvo, std::vector<FonteBruta> fontes) {
  PesquisaBruta b;
  b.produto = "Fone JBL Tune 510BT";
  b.preco_alvo = alvo;
  b.confianca = Confianca::media;
  b.justificativa = "histórico de preços";
  b.fontes = std::move(fontes);
  return b;
}

// Rounding to centavos comes before the R$ 1,00 minimum: 0.995 becomes 100 centavos and passes,
// while 0.99 becomes 99 and is refused. At the top, 9999999999999.99 passes and 1e13 does not.
TEST(PesquisaTest, PrecoAlvoUtilizavel) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    double alvo;
    std::optional<std::int64_t> centavos;  // none: refused
    // Compared only on refusal. The number is written out in plain decimals, never with an
    // exponent: 1e13 appears as 10000000000000.
    const char* payload;
  };
  const Caso casos[] = {
      {0.99, std::nullopt, "preco_alvo = 0.99"},
      {0.995, 100, ""},
      {1.0, 100, ""},
      {199.9, 19990, ""},
      {-5.0, std::nullopt, "preco_alvo = -5"},
      {inf, std::nullopt, "preco_alvo = inf"},
      {-inf, std::nullopt, "preco_alvo = -inf"},
      {nan, std::nullopt, "preco_alvo = NaN"},
      {1e13, std::nullopt, "preco_alvo = 10000000000000"},
      {9999999999999.99, 999999999999999, ""},
      {0.0000001, std::nullopt, "preco_alvo = 0.0000001"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.alvo);
    // The one source has a valid link and no price, so only the target can cause a refusal: there
    // is no lowest price to be incoherent with.
    auto r = validar_pesquisa(bruta(c.alvo, {fonte("https://www.loja.com.br/p")}));
    if (c.centavos) {
      ASSERT_TRUE(r.has_value()) << r.error().mensagem();
      EXPECT_EQ(r->preco_alvo, *c.centavos);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().mensagem(), std::string("preço-alvo inválido: ") + c.payload);
    }
  }
}

TEST(PesquisaTest, OutrosPrecosInvalidosNomeiamOCampo) {
  auto b = bruta(100, {fonte("https://a.com/x")});
  b.menor_preco_visto = 0.5;
  EXPECT_EQ(validar_pesquisa(b).error().mensagem(), "preço-alvo inválido: menor_preco_visto = 0.5");
  // Cleared so that the typical price is the only bad field left.
  b.menor_preco_visto = std::nullopt;
  b.preco_tipico = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(validar_pesquisa(b).error().mensagem(), "preço-alvo inválido: preco_tipico = NaN");
  // The target is checked before the sources.
  EXPECT_TRUE(std::holds_alternative<ErroPesquisa::PrecoInvalido>(
      validar_pesquisa(bruta(0.5, {})).error().erro));
}

// The scheme must be lowercase http or https, the host needs a dot, and whitespace or control
// characters are refused anywhere.
TEST(PesquisaTest, UrlValida) {
  struct Caso {
    std::string url;
    bool valida;
  };
  const Caso casos[] = {
      {"https://www.amazon.com.br/dp/B0ABC12345", true},
      {"http://loja.com", true},
      {"https://loja.com.br", true},
      {"ftp://loja.com/x", false},
      {"HTTPS://loja.com/x", false},
      {"loja.com/x", false},
      {"https://localhost/x", false},
      {"https://host/a.b", false},  // the dot must be in the host part
      {"https://a.b://c/d", true},  // host part ends at the next "://"
      {"https://x://a.b/", false},
      {"https://loja.com/a b", false},
      {"https://loja.com/a\tb", false},
      {"https://loja.com/a\nb", false},
      {"https://loja.com/a\u00a0b", false},  // no-break space is White_Space
      {"https://loja.com/a\x7f", false},
      {"https://loja.com/" + std::string(1983, 'a'), true},  // 2000 bytes
      {"https://loja.com/" + std::string(1984, 'a'), false},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(url_valida(c.url), c.valida) << c.url.substr(0, 60);
  }
}

TEST(PesquisaTest, Truncar) {
  EXPECT_EQ(truncar("  abc  ", 200), "abc");
  // The literal is split because a hex escape takes every hex digit that follows: "\x01b" would be
  // one character, 0x1b.
  EXPECT_EQ(truncar("a\x01"
                    "b\tc\nd",
                    200),
            "abc\nd");                     // tab is a control character
  EXPECT_EQ(truncar("ação", 2), "aç");     // characters, not bytes
  EXPECT_EQ(truncar("ab   cd", 4), "ab");  // cut, then trimmed
  EXPECT_EQ(truncar("\x01\x02", 40), "");
  // The byte 0xff cannot occur in UTF-8; it turns into U+FFFD, which is the three bytes ef bf bd.
  EXPECT_EQ(truncar("a\xff"
                    "b",
                    40),
            "a\xef\xbf\xbd"
            "b");  // broken UTF-8 is repaired
}

// A bad link drops the whole source, whereas a bad price drops only the price. The limit of ten
// applies to the survivors, so rejected entries use up no place.
TEST(PesquisaTest, FiltrarFontes) {
  std::vector<FonteBruta> brutas;
  brutas.push_back(fonte("  https://a.com/1  ", 0.50));  // trimmed; price too low dropped
  brutas.push_back(fonte("ftp://a.com/2", 10));
  brutas.push_back(fonte("https://semponto/3", 10));
  brutas.push_back(fonte("https://a.com/ 4", 10));
  for (int i = 5; i <= 15; ++i) brutas.push_back(fonte("https://a.com/" + std::to_string(i), i));
  brutas[0].quando = " \x01 ";
  brutas[4].quando = std::string(50, 'x');
  brutas[4].descricao = std::string(300, 'd');

  const std::vector<Fonte> f = filtrar_fontes(brutas);
  // Twelve of the fifteen have valid links: number 1 and numbers 5 to 15. The first ten end at
  // number 13.
  ASSERT_EQ(f.size(), 10u);
  EXPECT_EQ(f[0].url, "https://a.com/1");
  EXPECT_EQ(f[0].preco, std::nullopt);
  EXPECT_EQ(f[0].quando, std::nullopt);  // empty after cleaning
  EXPECT_EQ(f[1].url, "https://a.com/5");
  EXPECT_EQ(f[1].preco, 500);
  EXPECT_EQ(f[1].quando, std::string(40, 'x'));
  EXPECT_EQ(f[1].descricao, std::string(200, 'd'));
  EXPECT_EQ(f[9].url, "https://a.com/13");
}

// Sources are given, but neither link survives the filter, which counts the same as having none.
TEST(PesquisaTest, SemFonteComLink) {
  auto r = validar_pesquisa(bruta(100, {fonte("sem link"), fonte("https://semponto")}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().mensagem(),
            "a IA não citou nenhuma fonte com link: sem fonte, o alvo não é gravado");
}

TEST(PesquisaTest, MenorVistoPrecisaDeFonte) {
  // Backed by a source within R$ 1,00: kept without a warning.
  auto b = bruta(140, {fonte("https://a.com/1", 149.50), fonte("https://b.com/2", 200.0)});
  b.menor_preco_visto = 150.0;
  auto r = validar_pesquisa(b);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  // The quoted price itself is kept, not the 149.50 that backs it.
  EXPECT_EQ(r->menor_visto, 15000);
  EXPECT_EQ(r->justificativa, "histórico de preços");

  // Not backed: replaced by the lowest source price, with the warning.
  b.fontes = {fonte("https://a.com/1", 148.90), fonte("https://b.com/2", 200.0)};
  // The nearest source is now 148.90, R$ 1,10 away from the quoted 150.00, so it no longer backs
  // it.
  r = validar_pesquisa(b);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  EXPECT_EQ(r->menor_visto, 14890);
  EXPECT_EQ(r->justificativa,
            "histórico de preços [verificação: menor preço citado (R$ 150,00) sem fonte foi "
            "descartado]");

  // Absent, and no priced source: none.
  b.menor_preco_visto = std::nullopt;
  b.fontes = {fonte("https://a.com/1")};
  r = validar_pesquisa(b);
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(r->menor_visto, std::nullopt);
}

// High confidence needs two priced sources and otherwise falls to medium; lower levels are never
// raised, however many prices there are.
TEST(PesquisaTest, Confianca) {
  struct Caso {
    Confianca dada;
    int fontes_com_preco;
    Confianca esperada;
    bool aviso;
  };
  const Caso casos[] = {
      {Confianca::alta, 0, Confianca::media, true},
      {Confianca::alta, 1, Confianca::media, true},
      {Confianca::alta, 2, Confianca::alta, false},
      {Confianca::media, 0, Confianca::media, false},
      {Confianca::baixa, 3, Confianca::baixa, false},
  };
  for (const Caso& c : casos) {
    // This unpriced link keeps the zero-price rows from failing for lack of a source.
    std::vector<FonteBruta> fontes = {fonte("https://sem.preco/x")};
    for (int i = 0; i < c.fontes_com_preco; ++i) {
      fontes.push_back(fonte("https://a.com/" + std::to_string(i), 100 + i));
    }
    auto b = bruta(100, fontes);
    b.confianca = c.dada;
    auto r = validar_pesquisa(b);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->confianca, c.esperada);
    EXPECT_EQ(r->justificativa.ends_with(
                  " [verificação: confiança reduzida: menos de duas fontes com preço]"),
              c.aviso);
  }
}

// The text is cut to 1500 characters before the note is added, so a long justification cannot push
// the warnings out. Both warnings share one bracket, and the final text may exceed 1500.
TEST(PesquisaTest, AvisosNaOrdemEJustificativaCortadaAntesDaNota) {
  auto b = bruta(100, {fonte("https://a.com/1", 120)});
  b.menor_preco_visto = 90;
  b.confianca = Confianca::alta;
  b.justificativa = std::string(1600, 'j');
  auto r = validar_pesquisa(b);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  EXPECT_EQ(r->justificativa,
            std::string(1500, 'j') +
                " [verificação: menor preço citado (R$ 90,00) sem fonte foi descartado; "
                "confiança reduzida: menos de duas fontes com preço]");
  EXPECT_EQ(r->menor_visto, 12000);
}

// Equality is accepted: 125 is exactly half of 250, and a target of 150 may match a typical price
// of 150. In the third row the target, 100, is exactly half of 200, so only the typical price rule
// fails.
TEST(PesquisaTest, Coerencia) {
  struct Caso {
    double alvo;
    std::optional<double> tipico;
    double fonte;      // the only source price, hence menor_visto
    const char* erro;  // nullptr: accepted
  };
  const Caso casos[] = {
      {100, std::nullopt, 250,
       "valores incoerentes: alvo R$ 100,00 menos da metade do menor "
       "visto R$ 250,00"},
      {125, std::nullopt, 250, nullptr},
      {100, 150, 200, "valores incoerentes: menor visto R$ 200,00 acima do típico R$ 150,00"},
      {160, 150, 120, "valores incoerentes: alvo R$ 160,00 acima do preço típico R$ 150,00"},
      {150, 150, 120, nullptr},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.alvo);
    auto b = bruta(c.alvo, {fonte("https://a.com/1", c.fonte)});
    b.preco_tipico = c.tipico;
    b.confianca = Confianca::alta;
    auto r = validar_pesquisa(b);
    if (c.erro) {
      ASSERT_FALSE(r.has_value());
      EXPECT_TRUE(std::holds_alternative<ErroPesquisa::Incoerente>(r.error().erro));
      EXPECT_EQ(r.error().mensagem(), c.erro);
    } else {
      EXPECT_TRUE(r.has_value()) << r.error().mensagem();
    }
  }
}

TEST(PesquisaTest, ResultadoCompleto) {
  auto b = bruta(180, {fonte("https://a.com/1", 199.9), fonte("https://b.com/2", 210)});
  b.produto = "  " + std::string(250, 'p');
  b.preco_tipico = 220;
  b.fontes[0].quando = "ontem";
  auto r = validar_pesquisa(b);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  EXPECT_EQ(r->produto, std::string(198, 'p'));  // 200 characters kept, then trimmed
  EXPECT_EQ(r->preco_alvo, 18000);
  // No lowest price was quoted, so the cheaper source supplies it, without a warning.
  EXPECT_EQ(r->menor_visto, 19990);
  EXPECT_EQ(r->preco_tipico, 22000);
  EXPECT_EQ(r->confianca, Confianca::media);
  ASSERT_EQ(r->fontes.size(), 2u);
  // The extra parentheses are needed: the preprocessor would otherwise split the macro's arguments
  // at the commas inside the braces.
  EXPECT_EQ(r->fontes[0], (Fonte{"https://a.com/1", "loja", 19990, "ontem"}));
}

}  // namespace
}  // namespace zelvo
