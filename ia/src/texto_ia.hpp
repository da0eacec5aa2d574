#pragma once
// Small text helpers shared by the AI layer's sources.

#include <cstddef>
#include <string>
#include <string_view>

#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::ia_interno {

// The first `n` characters (Unicode scalar values), never cutting one in half.
inline std::string_view primeiros(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) ler_cp(s, i);
  return s.substr(0, i);
}

inline std::size_t contar_caracteres(std::string_view s) {
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < s.size()) {
    ler_cp(s, i);
    ++k;
  }
  return k;
}

// Text from outside that is not valid UTF-8 is repaired before anything else looks at it.
inline std::string valido(std::string_view s) {
  return utf8_valido(s) ? std::string(s) : reparar_utf8(s);
}

}  // namespace zelvo::ia_interno
