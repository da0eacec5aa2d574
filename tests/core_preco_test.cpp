#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/core/preco.hpp"

namespace zelvo {
namespace {

constexpr std::optional<std::int64_t> NADA = std::nullopt;

// Declared first so that it is the first use of the fixed patterns in this process: eight threads
// build them at once and all must see the same, complete patterns.
TEST(Preco, PrimeiroUsoConcorrenteDosPadroes) {
  const std::string texto = "De R$ 299,90 por R$ 199,90 ou 10x de R$ 19,99 + frete R$ 10";
  std::vector<PrecoExtraido> resultados(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] { resultados[t] = extrair_preco(texto); });
  }
  for (auto& th : threads) th.join();
  for (const auto& r : resultados) EXPECT_EQ(r, (PrecoExtraido{19990, 29990}));
}

TEST(Preco, LerValor) {
  struct Caso {
    std::string texto;
    std::optional<std::int64_t> esperado;
  };
  const Caso casos[] = {
      {"1.234,56", 123456},
      {"1.234", 123400},
      {"1.23", 123},
      {"12.50", 1250},
      {"1,5", 150},
      {"10.", 1000},
      {"0,99", 99},
      {"1.234.567", 123456700},
      {"1.234.56", 123456},
      {"1.2.3,45", 12345},
      {"1.299", 129900},
      {"1.29", 129},
      {"0", 0},
      {"007,50", 750},
      {" 25 ", 2500},
      {"\u00A0\t25\u2003", 2500},
      {"10,", 1000},
      {"10,.", 1000},
      {"92233720368547758,07", std::numeric_limits<std::int64_t>::max()},
      {"1234.567", NADA},  // a group of four before a three-digit tail
      {".123", NADA},      // an empty group before a three-digit tail
      {"1..234", NADA},
      {"1.2345", NADA},    // four decimals
      {"1,234", NADA},     // three decimals after a comma: no rounding
      {"1,234,56", NADA},  // second comma
      {",50", NADA},
      {".50", NADA},
      {".", NADA},
      {",,", NADA},
      {"", NADA},
      {"   ", NADA},
      {"R$ 10", NADA},
      {"-5", NADA},
      {"+5", NADA},
      {"1 234", NADA},
      {"12a", NADA},
      {"\u0663", NADA},  // a digit of another script
      {"1,5a", NADA},
      {"1,.5", NADA},
      {"92233720368547758,08", NADA},  // one centavo past the range
      {"92233720368547759", NADA},
      {"99999999999999999999999", NADA},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ler_valor(c.texto), c.esperado) << '"' << c.texto << '"';
  }
}

TEST(Preco, FormatarReais) {
  struct Caso {
    std::int64_t centavos;
    std::string esperado;
  };
  const Caso casos[] = {
      {123456, "R$ 1.234,56"},
      {5, "R$ 0,05"},
      {0, "R$ 0,00"},
      {100, "R$ 1,00"},
      {99999, "R$ 999,99"},
      {100000, "R$ 1.000,00"},
      {100000000, "R$ 1.000.000,00"},
      {-1999, "-R$ 19,99"},
      {-5, "-R$ 0,05"},
      {std::numeric_limits<std::int64_t>::max(), "R$ 92.233.720.368.547.758,07"},
      {std::numeric_limits<std::int64_t>::min(), "-R$ 92.233.720.368.547.758,08"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(formatar_reais(c.centavos), c.esperado);
    EXPECT_EQ(fmt::format("{}", Reais{c.centavos}), c.esperado);
  }
  EXPECT_EQ(fmt::format("abaixo de {} (era {})", Reais{19990}, Reais{29990}),
            "abaixo de R$ 199,90 (era R$ 299,90)");
  std::string s = "preço: ";
  anexar_reais(s, 4990);
  EXPECT_EQ(s, "preço: R$ 49,90");
}

TEST(Preco, LimparContexto) {
  struct Caso {
    std::string texto, esperado;
  };
  const Caso casos[] = {
      // The amount off leaves "off", so the threshold after it goes too.
      {"R$ 20 OFF em compras acima de R$ 150", "  "},
      {"R$ 89,90 + frete R$ 15", "R$ 89,90 +  "},
      {"frete por R$ 9", " "},
      {"frete grátis acima de R$ 99", "frete grátis  "},
      {"R$ 1.299 em 10x de R$ 129,90", "R$ 1.299 em  "},
      {"Sem contexto R$ 10", "Sem contexto R$ 10"},
      {"cashback de R$ 30 e limite de R$ 50", "  e  "},
      {"R$ 20 em R$ 100", " off "},
      {"desconto máximo de R$ 40", " "},
      // Every context of the non-price amounts, one row each.
      {"Em 3x de R$ 33,30", "Em  "},
      {"parcelas de R$ 50", " "},
      {"Parcela R$ 50", " "},
      {"compras a partir de R$ 99", " "},
      {"compra de R$ 300", " "},
      {"ao comprar R$ 200", " "},
      {"comprar R$ 200", " "},
      {"menos de R$ 10", " "},
      {"Máx.: R$ 50", " "},
      {"max R$ 50", " "},
      {"maximo: R$ 50", " "},
      {"compras até R$ 300", " "},
      {"compra mínima: R$ 80", " "},
      {"mínimo de R$ 80", " "},
      {"Mínima: R$ 80", " "},
      {"cashback: R$ 15", " "},
      {"Economize R$ 40", " "},
      {"economia de R$ 40", " "},
      {"limitada em R$ 60", " "},
      {"limite: R$ 60", " "},
      {"teto de R$ 25", " "},
      {"teto: R$ 25", " "},
      {"valor máxima R$ 70", " "},
      // Amounts off, and the purchase threshold that follows "off" or "desconto".
      {"R$ 15 de desconto", " off "},
      {"R$ 15 desc. hoje", " off  hoje"},
      {"R$ 30 de volta", " off "},
      {"R$ 30 reais off", " off "},
      {"R$ 30 em cashback", " off "},
      {"R$ 10 off!", " off !"},
      {"R$ 10 offline", "R$ 10 offline"},  // "off" is a whole word
      {"OFF – acima de R$ 300", " "},
      {"desconto: nas compras de R$ 200", " "},
      {"off a partir de R$ 99", " "},
      {"off em R$ 99", " "},
      // Shipping: up to four words before the amount, on the same line.
      {"frete: R$ 9,90", " "},
      {"frete = R$ 9,90", " "},
      {"frete p/ SP R$ 12", " "},
      {"frete para todo o Brasil R$ 9", " "},
      {"frete para todo o Brasil hoje R$ 9", "frete para todo o Brasil hoje R$ 9"},
      {"frete\nR$ 9", "frete\nR$ 9"},
      {"frete gratuito acima de R$ 79", "frete gratuito  "},
      {"frete incluso R$ 12", "frete incluso R$ 12"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(limpar_contexto(c.texto), c.esperado) << c.texto;
  }
}

TEST(Preco, ExtrairPreco) {
  struct Caso {
    std::string texto;
    std::optional<std::int64_t> preco, de;
  };
  const Caso casos[] = {
      {"De R$ 299,90 por R$ 199,90", 19990, 29990},
      {"R$ 1.299 em 10x de R$ 129,90", 129900, NADA},
      {"R$ 89,90 + frete R$ 15", 8990, NADA},
      {"R$ 49,90 com cupom de R$ 10 OFF", 4990, NADA},
      {"Antes R$ 249, agora R$ 199", 19900, 24900},
      {"R$ 50 (caixa com 20 sai R$ 1.000)", 5000, NADA},
      {"de R$ 80 por R$ 100", 10000, NADA},
      {"R$ 0,99", NADA, NADA},
      {"Notebook sem preço nenhum", NADA, NADA},
      {"R$ 1,00", 100, NADA},
      {"R$ 12.50", 1200, NADA},
      {"de R$ 100 por R$ 0,50", 10000, NADA},
      {"De: ~R$ 299~ Por: *R$ 199", 19900, 29900},
      {"De R$ 300 por R$ 250\nDe R$ 90 por R$ 80", 25000, 30000},
      {"de R$ 500 " + std::string(41, '.') + " por R$ 400", 40000, 50000},  // list decides
      {"de R$ 900 " + std::string(41, '.') + " por R$ 50", 5000, NADA},
      {"R$ 50 ou R$ 600", 5000, NADA},
      {"R$ 100 e R$ 100", 10000, NADA},
      {"R$ 100 e R$ 1.000", 10000, 100000},  // exactly ten times
      {"Em 12x de R$ 50 sem juros, total R$ 599", 59900, NADA},
      {"Compra mínima R$ 200. Por R$ 150", 15000, NADA},
      {"Cashback: R$ 30. Fone R$ 120", 12000, NADA},
      {"Limitado a R$ 50. Produto R$ 300", 30000, NADA},
      {"frete grátis acima de R$ 99. Fone R$ 79,90", 7990, NADA},
      {"R$ \u0663\u0664\u0665", NADA, NADA},  // Unicode digits are not an amount
      // 10 × the smaller amount does not fit in 64 bits: the comparison must still be exact.
      {"R$ 10000000000000000 ou R$ 90000000000000000", 1000000000000000000, 9000000000000000000},
      {"R$ 10000000000000000 ou R$ 92233720368547758,07", 1000000000000000000,
       std::numeric_limits<std::int64_t>::max()},
      {"R$ 1000 ou R$ 92233720368547758,07", 100000, NADA},
  };
  for (const Caso& c : casos) {
    const PrecoExtraido r = extrair_preco(c.texto);
    EXPECT_EQ(r.preco, c.preco) << c.texto;
    EXPECT_EQ(r.de, c.de) << c.texto;
  }
}

}  // namespace
}  // namespace zelvo
