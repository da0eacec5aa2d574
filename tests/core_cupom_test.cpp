/*
 * Exercises the extraction of coupon facts from post text, from the test of a single code up to a
 * complete post. extrair_cupom drops links first and then reads codes, amounts, percentage, card
 * and timing from what remains, leaving a field empty when nothing readable is found. chave_cupom
 * then turns those facts into a key. Amounts are held in cents, so R$ 30 is 3000.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/core/cupom.hpp"

namespace zelvo {
namespace {

using Codigos = std::vector<std::string>;

TEST(CupomTest, CodigoValido) {
  struct Caso {
    std::string codigo;
    bool valido;
  };
  // The accepted length runs from 4 to 22 characters, drawn from ASCII capitals, digits, "_" and
  // "-", with at least one letter. Generic words such as DESCONTO are refused, and so is a number
  // followed by a unit: 128GB fails, while GB128 passes because the unit comes first.
  const Caso casos[] = {
      {"ABC123", true},
      {"ABCD", true},
      {"ABC", false},  // too short
      {std::string(22, 'A'), true},
      {std::string(23, 'A'), false},
      {"abc123", false},
      {"ABÇ12", false},
      {"AB C12", false},
      {"12345", false},
      {"12_34-5", false},  // no letter
      {"A_B-C", true},
      {"DESCONTO", false},
      {"ACHADINHOS", false},
      {"desconto", false},
      {"128GB", false},  // number with unit
      {"500ML", false},
      {"10ABCD", true},
      {"GB128", true},
  };
  for (const Caso& c : casos) EXPECT_EQ(codigo_valido(c.codigo), c.valido) << c.codigo;
}

TEST(CupomTest, Codigos) {
  struct Caso {
    std::string texto;
    Codigos codigos;
  };
  // A repeated code is listed once, and a candidate after the coupon word must still pass the
  // rules of codigo_valido, which is why "cupom 12345" gives nothing.
  const Caso casos[] = {
      {"Use o cupom: abc123", {}},
      {"Cupom: ABC123", {"ABC123"}},
      {"cupom DESCONTO", {}},
      {"CUPOM: 128GB", {}},
      {"cupom 12345", {}},
      {"Cupom `BEMVINDO10` e depois cupom BEMVINDO10 de novo", {"BEMVINDO10"}},
      // A code without a coupon word is never read.
      {"Use PROMO10 no carrinho\nXYZ10", {}},
      // Codes in the order of their first position, whichever rule found them.
      {"🔥 R$ 20 OFF\nZELVO20\nUse o cupom: PRIMEIRA5", {"ZELVO20", "PRIMEIRA5"}},
      {"Código QUERO15 ou CUPOM TESTE99!", {"QUERO15", "TESTE99"}},
      // Line end with a discount context, and line start followed by a dash.
      {"Cupom válido hoje\n10% OFF com ATE50", {"ATE50"}},
      {"cupom liberado\nGANHE30 - R$ 30 de desconto", {"GANHE30"}},
      // A code that only stands inside a link is gone with the link.
      {"Cupom na página https://loja.com/?cupom=LINK2024X", {}},
  };
  for (const Caso& c : casos) EXPECT_EQ(extrair_cupom(c.texto).codigos, c.codigos) << c.texto;
}

TEST(CupomTest, FimDeLinhaComCrNaoDaCodigo) {
  // The token and whole-line rules do not see these lowercase-context lines; only the
  // line-end rule could, and "\r" keeps its "$" from matching.
  EXPECT_EQ(extrair_cupom("cupom de hoje:\r\ncom 10% off use ESSE10\r\n").codigos, Codigos{});
  // The same lines without "\r" do yield the code, so the carriage return alone makes the
  // difference above.
  EXPECT_EQ(extrair_cupom("cupom de hoje:\ncom 10% off use ESSE10\n").codigos, Codigos{"ESSE10"});
}

TEST(CupomTest, Valores) {
  struct Caso {
    std::string texto;
    std::optional<std::int64_t> valor, minimo, limite;
    std::optional<std::uint8_t> pct;
    bool menciona;
  };
  // Expected values come in the order valor, minimo, limite, pct, menciona. Repeated facts are
  // resolved differently: the largest discount wins (10 and 20 give 2000), as does the largest
  // percentage (10 and 15 give 15), but the minimum comes from its first phrase (100 and 300 give
  // 10000). Percentages of 0 and 100 are dropped, and so is an amount with three decimals.
  const Caso casos[] = {
      {"R$ 30 OFF acima de R$ 200", 3000, 20000, std::nullopt, std::nullopt, false},
      {"Cupom: 10% OFF e 15% de desconto", std::nullopt, std::nullopt, std::nullopt, 15, true},
      {"0% off", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"R$ 10 OFF ou R$ 20 OFF", 2000, std::nullopt, std::nullopt, std::nullopt, false},
      {"R$ 1.234,567 OFF", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
      {"acima de R$ 100 e compras de R$ 300", std::nullopt, 10000, std::nullopt, std::nullopt,
       false},
      {"limitado a R$ 50, desconto máximo de R$ 30", std::nullopt, std::nullopt, 5000, std::nullopt,
       false},
      {"15% OFF limite R$ 40 no cupom", std::nullopt, std::nullopt, 4000, 15, true},
      {"R$ 15 de desconto mínimo R$ 99", 1500, 9900, std::nullopt, std::nullopt, false},
      // An amount too large for ler_valor is skipped; the others still count.
      {"R$ 99999999999999999999 OFF e R$ 10 OFF", 1000, std::nullopt, std::nullopt, std::nullopt,
       false},
      {"limite R$ 99999999999999999999 e teto de R$ 25", std::nullopt, std::nullopt, 2500,
       std::nullopt, false},
      // Only the first minimum phrase is read, even when its amount is unreadable.
      {"acima de R$ 99999999999999999999 e compras de R$ 300", std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, false},
      {"100% OFF no cupom", std::nullopt, std::nullopt, std::nullopt, std::nullopt, true},
  };
  for (const Caso& c : casos) {
    const CupomInfo i = extrair_cupom(c.texto);
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(i.valor, c.valor);
    EXPECT_EQ(i.minimo, c.minimo);
    EXPECT_EQ(i.limite, c.limite);
    EXPECT_EQ(i.pct, c.pct);
    EXPECT_EQ(i.menciona_cupom, c.menciona);
  }
}

TEST(CupomTest, PorcentagemComDigitosNaoAsciiEIgnorada) {
  // Unicode \d lets Arabic-Indic and full-width digits into the pattern; they are not read.
  EXPECT_EQ(maior_pct("cupom ٣٠% OFF"), std::nullopt);
  EXPECT_EQ(maior_pct("cupom １５% OFF"), std::nullopt);
  // An unreadable percentage does not end the search: the later 12 is still found.
  EXPECT_EQ(maior_pct("cupom ٣٠% OFF ou 12% OFF"), 12);
  EXPECT_EQ(extrair_cupom("Cupom ٩٩% de desconto").pct, std::nullopt);
}

TEST(CupomTest, LinksRemovidosAntesDeTudo) {
  // The link runs up to the first space and holds a coupon word, an amount, a percentage and a
  // card name, none of which may leak into the result. The minimum after it survives, so R$ 50
  // gives 5000.
  const CupomInfo i = extrair_cupom(
      "https://loja.com/cupom?v=R$10off&p=20%25off&h=20:00&cartao+nubank acima de R$ 50");
  EXPECT_FALSE(i.menciona_cupom);
  EXPECT_EQ(i.valor, std::nullopt);
  EXPECT_EQ(i.pct, std::nullopt);
  EXPECT_EQ(i.cartao, std::nullopt);
  EXPECT_EQ(i.minimo, 5000);
}

TEST(CupomTest, HorarioMarcadoECartao) {
  struct Caso {
    std::string texto;
    bool horario;
    std::optional<std::string> cartao;
  };
  // A time counts only next to a coupon word. The card name is lowercased, accented letters
  // included, but its inner spacing stays as written, so two spaces remain two.
  const Caso casos[] = {
      {"Cupom liberado às 20h", true, std::nullopt},
      {"cupom à meia-noite", true, std::nullopt},
      {"novo cupom hoje 10:00", true, std::nullopt},
      {"Oferta às 20h", false, std::nullopt},  // no coupon word
      {"cupom no cartão Nubank", false, "nubank"},
      {"cupom com Cartão ITAÚ", false, "itaú"},
      {"cartao mercado  pago", false, "mercado  pago"},
  };
  for (const Caso& c : casos) {
    const CupomInfo i = extrair_cupom(c.texto);
    EXPECT_EQ(i.horario_marcado, c.horario) << c.texto;
    EXPECT_EQ(i.cartao, c.cartao) << c.texto;
  }
}

TEST(CupomTest, SemFatos) {
  EXPECT_EQ(extrair_cupom(""), CupomInfo{});
  EXPECT_EQ(extrair_cupom("Smart TV 50 polegadas"), CupomInfo{});
  CupomInfo so_palavra;
  // Comparing with a whole CupomInfo also catches any other field that gets filled by accident.
  so_palavra.menciona_cupom = true;
  EXPECT_EQ(extrair_cupom("cupom\n\n\xff"), so_palavra);  // broken byte repaired, no crash
}

TEST(CupomTest, ChaveCupom) {
  CupomInfo com_codigos;
  com_codigos.codigos = {"XYZ10", "ABC20", "ABC2"};
  com_codigos.valor = 2000;
  // With codes present the key is built from them alone, sorted and joined, so the order in a post
  // does not change it. Store and amount are left out, and ABC2 sorts before ABC20 as its prefix.
  EXPECT_EQ(chave_cupom(com_codigos, "shopee"), "cupom:ABC2|ABC20|XYZ10");
  EXPECT_EQ(com_codigos.codigos, (Codigos{"XYZ10", "ABC20", "ABC2"}));  // order kept

  CupomInfo sem;
  sem.valor = 2000;
  sem.minimo = 10000;
  // Without codes the key is store, value, percentage and minimum, with 0 for an absent number and
  // "?" for an absent store. The absent percentage is the middle 0 here.
  EXPECT_EQ(chave_cupom(sem, "shopee"), "cupom:shopee:2000:0:10000");
  sem.pct = 15;
  EXPECT_EQ(chave_cupom(sem, std::nullopt), "cupom:?:2000:15:10000");
  EXPECT_EQ(chave_cupom(CupomInfo{}, std::nullopt), "cupom:?:0:0:0");
}

TEST(CupomTest, PostCompleto) {
  // The discount and the limit are both R$ 40 but come from separate phrases. RELÂMPAGO follows a
  // coupon word yet cannot be a code because of its accented letter, and OUTRO99 disappears with
  // the link.
  const CupomInfo i = extrair_cupom(
      "🚨 CUPOM RELÂMPAGO\n"
      "R$ 40 OFF em compras acima de R$ 299\n"
      "Cupom: MEGA40\n"
      "Limitado a R$ 40 | válido só no cartão Inter\n"
      "https://www.magazineluiza.com.br/p/123?cupom=OUTRO99\n");
  EXPECT_EQ(i.codigos, Codigos{"MEGA40"});
  EXPECT_EQ(i.valor, 4000);
  EXPECT_EQ(i.minimo, 29900);
  EXPECT_EQ(i.limite, 4000);
  EXPECT_EQ(i.cartao, "inter");
  EXPECT_TRUE(i.menciona_cupom);
  EXPECT_FALSE(i.horario_marcado);
}

}  // namespace
}  // namespace zelvo
