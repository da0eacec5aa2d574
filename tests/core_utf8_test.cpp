#include <gtest/gtest.h>

#include "zelvo/core/utf8.hpp"

namespace {

TEST(Utf8, ReparaSequenciasInvalidasComSubstituto) {
  struct Caso {
    std::string entrada, esperado;
  };
  const std::string rep = "\xEF\xBF\xBD";
  const Caso casos[] = {
      {"promoção", "promoção"},
      {"", ""},
      {"a\xFF"
       "b",
       "a" + rep + "b"},
      {"\xC3", rep},  // truncated at the end
      {"\xE2\x82"
       "x",
       rep + "x"},                                  // one maximal subpart
      {"\xC0\xAF", rep + rep},                      // overlong
      {"\xED\xA0\x80", rep + rep + rep},            // surrogate
      {"\xF4\x90\x80\x80", rep + rep + rep + rep},  // above U+10FFFF
      {"\xF0\x9F\x94\xA5 oferta", "\xF0\x9F\x94\xA5 oferta"},
  };
  for (const auto& c : casos) {
    const std::string r = zelvo::reparar_utf8(c.entrada);
    EXPECT_EQ(r, c.esperado) << c.entrada;
    EXPECT_TRUE(zelvo::utf8_valido(r));
  }
}

TEST(Utf8, DecodificaECodificaIdaEVolta) {
  for (char32_t cp : {U'a', U'ç', U'€', U'\U0001F525', U'\u007F', U'\u0800', U'\U0010FFFF'}) {
    std::string s;
    zelvo::anexar_utf8(s, cp);
    ASSERT_TRUE(zelvo::utf8_valido(s));
    std::size_t i = 0;
    EXPECT_EQ(zelvo::proximo_cp(s, i), cp);
    EXPECT_EQ(i, s.size());
  }
}

}  // namespace
