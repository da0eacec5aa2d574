/*
 * Checks the quoted, escaped form of a text: control and invisible characters become escapes,
 * printable Unicode stays, and a broken byte becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "zelvo/core/citacao.hpp"

namespace {

using zelvo::OpcoesCitacao;
using zelvo::texto_citado;

TEST(Citacao, FormaCitadaConformeAsOpcoes) {
  struct Caso {
    std::string entrada;
    OpcoesCitacao opcoes;
    std::string esperado;
  };
  const OpcoesCitacao padrao{};
  const OpcoesCitacao nul_longo{.nul_abreviado = false};
  const OpcoesCitacao marcas{.escapar_marcas = true};
  // Texts with an embedded NUL pass their length, 3, because building a string from the bare
  // literal would stop at the NUL and test only "a".
  const Caso casos[] = {
      {"", padrao, "\"\""},
      {"promoção 🔥", padrao, "\"promoção 🔥\""},
      {"a\"b\\c", padrao, "\"a\\\"b\\\\c\""},
      {"l1\nl2\r\tx", padrao, "\"l1\\nl2\\r\\tx\""},
      {std::string("a\0b", 3), padrao, "\"a\\0b\""},
      {std::string("a\0b", 3), nul_longo, "\"a\\u{0}b\""},
      {"\x1b", padrao, "\"\\u{1b}\""},
      {"\u00a0\u200b\u2028", padrao, "\"\\u{a0}\\u{200b}\\u{2028}\""},
      {"e\u0301", padrao, "\"e\u0301\""},
      {"e\u0301", marcas, "\"e\\u{301}\""},
      {"a\xff", padrao, "\"a\xef\xbf\xbd\""},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_citado(c.entrada, c.opcoes), c.esperado) << c.entrada;
}

}  // namespace
