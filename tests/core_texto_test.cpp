/*
 * Checks how text is reduced to comparable forms, by running tables of inputs against exact
 * results. Folding decomposes characters, drops marks and lower-cases, leaving punctuation and
 * spacing alone. Normalizing also turns each run of non-word characters into one space and puts a
 * space at both ends, while the title form has none at the ends. The other tests cover reused
 * output buffers, malformed UTF-8 and which characters count as part of a word.
 */
#include <gtest/gtest.h>

#include <string>

#include "zelvo/core/texto.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

struct Caso {
  std::string entrada, esperado;
};

TEST(Texto, Dobrar) {
  const Caso casos[] = {
      {"", ""},
      {"AÇÃO", "acao"},
      {"Ação", "acao"},
      {"acao", "acao"},
      {"Câmera Élan ôÔ ü", "camera elan oo u"},
      {"\u0130stanbul", "istanbul"},  // İ: the dot is a mark, dropped before lower-casing
      {"ǅ", "ǆ"},
      {"ΟΔΟΣ", "οδοσ"},                  // no final sigma
      {"Straße ẞ", "straße ß"},          // lower-casing, not case folding
      {"ﬁlme ² ① Ａ", "ﬁlme ² ① ａ"},    // compatibility forms stay
      {"가", "\u1100\u1161"},            // Hangul decomposed, nothing recomposed
      {"e\u0301\u20DD x\u0903", "e x"},  // every kind of mark goes, also spacing ones
      {"R$ 1.299,90 🔥!", "r$ 1.299,90 🔥!"},
      {"linha1\nLINHA2\t", "linha1\nlinha2\t"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(dobrar(c.entrada), c.esperado) << c.entrada;
  }
}

TEST(Texto, Normalizar) {
  // Separators collapse whatever their kind: in "Cabo USB-C / Pro+" the space, slash and space
  // become one space, while "-" and "+" stay as word characters. Text with no word characters
  // gives a single space, not two.
  const Caso casos[] = {
      {"Notebook  DELL i5!!!", " notebook dell i5 "},
      {"R$ 1.299,90", " r 1 299 90 "},
      {"Cabo USB-C / Pro+", " cabo usb-c pro+ "},
      {"Ação/Oferta", " acao oferta "},
      {"", " "},
      {"!!!", " "},
      {"!!! ...", " "},
      {"a - b", " a - b "},
      {"+", " + "},
      {"cupom_10", " cupom 10 "},
      {"½ copo 2²", " ½ copo 2² "},
      {"ﬁlme", " ﬁlme "},
      {"MAÇÃ", " maca "},
      {"maca", " maca "},
      {"ÉPICO", " epico "},
      {"🔥🔥 Smart\u00A0TV\t50\" 4K🔥", " smart tv 50 4k "},
      {"l'oréal it's", " l oreal it s "},
      {"\n\nlinha\r\nOutra\n", " linha outra "},
      {"中文 ª º", " 中文 ª º "},
      {"Ⅳ", " ⅳ "},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(normalizar(c.entrada), c.esperado) << c.entrada;
  }
  EXPECT_NE(normalizar("ﬁlme"), normalizar("filme"));
  EXPECT_EQ(normalizar("MAÇÃ"), normalizar("maca"));
}

TEST(Texto, NormalizarTitulo) {
  const Caso casos[] = {
      {"  Fone JBL — Tune 510BT!", "fone jbl tune 510bt"},
      {"", ""},
      {"!!!", ""},
      {"Smart TV 50\" — 4K", "smart tv 50 4k"},
      {"Ação", "acao"},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(normalizar_titulo(c.entrada), c.esperado) << c.entrada;
  }
  // Titles differing only in accents, case, punctuation and spacing give the same form.
  EXPECT_EQ(normalizar_titulo("Fone JBL Tune 510BT"), normalizar_titulo("fone  jbl, TUNE 510bt!"));
}

TEST(Texto, VersoesComBufferReaproveitadoDaoOMesmoResultado) {
  // Starts with junk so that appending to the old contents instead of replacing them fails the
  // test. Later rounds start from the previous result, of which the empty string must leave
  // nothing.
  std::string buffer = "lixo anterior que deve sumir";
  for (const std::string s : {"AÇÃO é Épica", "abc", "", "🔥 x"}) {
    dobrar_em(s, buffer);
    EXPECT_EQ(buffer, dobrar(s));
    normalizar_em(s, buffer);
    EXPECT_EQ(buffer, normalizar(s));
  }
}

TEST(Texto, Utf8InvalidoNaoQuebraEDaTextoValido) {
  // The first literal is split because a hex escape takes every hex digit after it: "\xFFb" would
  // be one escape.
  for (const std::string s : {"a\xFF"
                              "b",
                              "\xC3", "Ação \xE2\x82", "\xF0\x9F\x94"}) {
    EXPECT_TRUE(utf8_valido(dobrar(s)));
    EXPECT_TRUE(utf8_valido(normalizar(s)));
    EXPECT_TRUE(utf8_valido(normalizar_titulo(s)));
  }
  EXPECT_EQ(normalizar("a\xFF"
                       "b"),
            " a b ");
}

TEST(Texto, CaractereDePalavra) {
  struct CasoCp {
    char32_t cp;
    bool palavra;
  };
  // U+0301 is no word character by itself, yet "Ação" normalizes to " acao " with no break where
  // its marks were.
  const CasoCp casos[] = {{U'a', true},  {U'Z', true},      {U'5', true},       {U'-', true},
                          {U'+', true},  {U'_', false},     {U'.', false},      {U'$', false},
                          {U'ª', true},  {U'½', true},      {U'\u0301', false}, {U'🔥', false},
                          {U' ', false}, {U'\u00A0', false}};
  for (const CasoCp& c : casos) {
    EXPECT_EQ(eh_caractere_de_palavra(c.cp), c.palavra) << static_cast<uint32_t>(c.cp);
  }
}

}  // namespace
}  // namespace zelvo
