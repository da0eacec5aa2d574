#pragma once
// Small text helpers shared by the two readers (valid UTF-8 in, valid UTF-8 out).

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::interno {

inline char minuscula_ascii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline std::string minusculas_ascii(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = minuscula_ascii(c);
  return r;
}

// The white space of the HTML tokenizer.
inline bool eh_espaco_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline bool iguais_sem_caixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (minuscula_ascii(a[i]) != minuscula_ascii(b[i])) return false;
  }
  return true;
}

inline bool eh_digito(char c) { return c >= '0' && c <= '9'; }

// An optional "+" or "-", then one or more ASCII digits and nothing else, within 64 bits.
inline std::optional<std::int64_t> ler_inteiro(std::string_view s) {
  if (!s.empty() && s[0] == '+') {
    s.remove_prefix(1);
    if (s.empty() || !eh_digito(s[0])) return std::nullopt;
  } else if (!s.empty() && s[0] == '-') {
    if (s.size() < 2 || !eh_digito(s[1])) return std::nullopt;
  } else if (s.empty() || !eh_digito(s[0])) {
    return std::nullopt;
  }
  std::int64_t v = 0;
  const auto [fim, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return v;
}

// Appends the words of `s` (maximal runs of non-White_Space characters) joined by one space;
// `primeira` tells whether nothing of this text was written yet.
inline void anexar_palavras(std::string_view s, std::string& saida, bool& primeira) {
  std::size_t i = 0;
  bool em_palavra = false;
  while (i < s.size()) {
    const std::size_t ini = i;
    const char32_t cp = ler_cp_qualquer(s, i);
    if (eh_espaco_branco(cp)) {
      em_palavra = false;
      continue;
    }
    if (!em_palavra) {
      if (!primeira) saida.push_back(' ');
      primeira = false;
      em_palavra = true;
    }
    saida.append(s.substr(ini, i - ini));
  }
}

}  // namespace zelvo::interno
