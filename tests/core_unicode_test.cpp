#include <gtest/gtest.h>

#include <string>

#include "zelvo/core/unicode.hpp"

namespace zelvo {
namespace {

TEST(Unicode, PropriedadesDeCaractere) {
  struct Caso {
    char32_t cp;
    bool marca, alfabetica, numero, espaco, controle;
  };
  const Caso casos[] = {
      {U'a', false, true, false, false, false},
      {U'Z', false, true, false, false, false},
      {U'7', false, false, true, false, false},
      {U'\u00B2', false, false, true, false, false},  // ²
      {U'\u00BD', false, false, true, false, false},  // ½
      {U'\u2163', false, true, true, false, false},   // Ⅳ: Nl and Alphabetic
      {U'\u0663', false, false, true, false, false},  // Arabic-Indic three
      {U'\u00AA', false, true, false, false, false},  // ª
      {U'\u00DF', false, true, false, false, false},  // ß
      {U'\u4E2D', false, true, false, false, false},  // 中
      {U'\u0301', true, false, false, false, false},  // combining acute (Mn)
      {U'\u0903', true, true, false, false, false},   // Devanagari visarga (Mc, Alphabetic)
      {U'\u20DD', true, false, false, false, false},  // enclosing circle (Me)
      {U' ', false, false, false, true, false},
      {U'\t', false, false, false, true, true},
      {U'\n', false, false, false, true, true},
      {U'\u00A0', false, false, false, true, false},  // no-break space
      {U'\u2003', false, false, false, true, false},  // em space
      {U'\u0007', false, false, false, false, true},
      {U'_', false, false, false, false, false},
      {U'\U0001F525', false, false, false, false, false},  // 🔥
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(static_cast<uint32_t>(c.cp));
    EXPECT_EQ(eh_marca(c.cp), c.marca);
    EXPECT_EQ(eh_alfabetica(c.cp), c.alfabetica);
    EXPECT_EQ(eh_numero(c.cp), c.numero);
    EXPECT_EQ(eh_espaco_branco(c.cp), c.espaco);
    EXPECT_EQ(eh_controle(c.cp), c.controle);
  }
}

TEST(Unicode, MinusculasCaractereACaractereSemContexto) {
  struct Caso {
    std::string entrada, esperado;
  };
  const Caso casos[] = {
      {"ABC xyz 123", "abc xyz 123"},
      {"ÉPICO", "épico"},
      {"ΟΔΟΣ", "οδοσ"},  // no final sigma: Σ is always σ
      {"Σ", "σ"},
      {"ß", "ß"},  // lower-casing, not case folding
      {"ẞ", "ß"},
      {"\u0130", "i\u0307"},  // İ: full mapping, two characters
      {"ǅ", "ǆ"},
      {"Ⅳ", "ⅳ"},
      {"🔥ÇÃO", "🔥ção"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(minusculas(c.entrada), c.esperado) << c.entrada;
  }
}

TEST(Unicode, DecomposicaoCanonica) {
  struct Caso {
    std::string entrada, esperado;
  };
  const Caso casos[] = {
      {"", ""},
      {"abc", "abc"},
      {"é", "e\u0301"},
      {"Ç", "C\u0327"},
      {"ệ", "e\u0323\u0302"},              // marks in canonical order
      {"e\u0302\u0323", "e\u0323\u0302"},  // reordered
      {"가", "\u1100\u1161"},              // Hangul syllable into jamo
      {"ﬁ²①", "ﬁ²①"},                      // compatibility forms stay
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(decompor_nfd(c.entrada), c.esperado) << c.entrada;
  }
}

TEST(Unicode, AparaEspacosUnicodeNasPontas) {
  struct Caso {
    std::string entrada, esperado;
  };
  const Caso casos[] = {
      {"", ""},       {"   ", ""},      {" a b ", "a b"}, {"\u00A0\t25\u2003\n", "25"},
      {"ção", "ção"}, {"\xC3", "\xC3"},  // a truncated sequence is not white space and is never
                                         // overrun
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(aparar(c.entrada), c.esperado) << c.entrada;
  }
  EXPECT_EQ(aparar_inicio("  a  "), "a  ");
  EXPECT_EQ(aparar_fim("  a  "), "  a");
}

TEST(Unicode, LeituraDeCaractereToleraUtf8Invalido) {
  const std::string s = "a\xE2\x82";  // truncated three-byte sequence at the end
  std::size_t i = 0;
  EXPECT_EQ(ler_cp_qualquer(s, i), U'a');
  EXPECT_EQ(ler_cp_qualquer(s, i), U'\uFFFD');
  EXPECT_LE(i, s.size());
}

}  // namespace
}  // namespace zelvo
