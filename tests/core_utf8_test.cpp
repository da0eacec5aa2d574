#include <gtest/gtest.h>

#include <string>
#include <string_view>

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
    EXPECT_EQ(zelvo::ler_cp_valido(s, i), cp);
    EXPECT_EQ(i, s.size());
  }
}

TEST(Utf8, ValidoAceitaOMesmoEmQualquerAlinhamento) {
  // The check reads eight ASCII bytes at a time: every sequence must be judged alike wherever it
  // falls against those words, including cut off at the end of the text.
  struct Caso {
    std::string_view bytes;
    bool valido;
  };
  const Caso casos[] = {
      {"a", true},
      {"\x7F", true},
      {"\xC2\x80", true},          // lowest two-byte
      {"\xDF\xBF", true},          // highest two-byte
      {"\xE0\xA0\x80", true},      // lowest three-byte
      {"\xED\x9F\xBF", true},      // just below the surrogates
      {"\xEE\x80\x80", true},      // just above them
      {"\xEF\xBF\xBF", true},      // U+FFFF
      {"\xF0\x90\x80\x80", true},  // lowest four-byte
      {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
      {"\x80", false},             // stray continuation
      {"\xBF", false},
      {"\xC0\x80", false},          // overlong NUL
      {"\xC1\xBF", false},          // overlong two-byte
      {"\xE0\x9F\xBF", false},      // overlong three-byte
      {"\xF0\x8F\xBF\xBF", false},  // overlong four-byte
      {"\xED\xA0\x80", false},      // first surrogate
      {"\xED\xBF\xBF", false},      // last surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xC3", false},          // truncated two-byte
      {"\xE2\x82", false},      // truncated three-byte
      {"\xF0\x9F\x94", false},  // truncated four-byte
      {"\xC3x", false},         // continuation replaced by ASCII
      {"\xE2\x82x", false},
      {"\xC3\xA7\xC3", false},  // good, then cut
  };
  for (const Caso& c : casos) {
    for (std::size_t antes = 0; antes <= 17; ++antes) {
      for (const std::string_view depois : {"", "b", "bbbbbbbbbbbbbbbb"}) {
        const std::string s = std::string(antes, 'a') + std::string(c.bytes) + std::string(depois);
        EXPECT_EQ(zelvo::utf8_valido(s), c.valido)
            << "caso " << (&c - casos) << " antes " << antes << " depois " << depois.size();
      }
    }
  }
}

}  // namespace
