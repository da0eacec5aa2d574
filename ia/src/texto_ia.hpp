#pragma once
// Small text helpers shared by the AI layer's sources.

#include <fmt/format.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/core/json.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::interno {

// The first `n` characters (Unicode scalar values), never cutting one in half.
inline std::string_view primeiros(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < s.size(); ++k) ler_cp_qualquer(s, i);
  return s.substr(0, i);
}

inline std::size_t contar_caracteres(std::string_view s) {
  std::size_t i = 0;
  std::size_t k = 0;
  while (i < s.size()) {
    ler_cp_qualquer(s, i);
    ++k;
  }
  return k;
}

// The system's text for an error number.
inline std::string texto_do_erro(int codigo) {
  char buf[256];
  // GNU strerror_r: the returned pointer may or may not be `buf`.
  return ::strerror_r(codigo, buf, sizeof buf);
}

// The tool prints its records as JSON objects, so the reader's array form of a record is not
// taken from it. `aparado` is the text already trimmed; the fault sits at its first byte.
inline std::optional<json::Erro> lista_em_vez_de_objeto(std::string_view aparado,
                                                        std::string_view registro) {
  if (!aparado.starts_with('[')) return std::nullopt;
  return json::Erro{fmt::format("invalid type: sequence, expected struct {}", registro), 1, 1};
}

}  // namespace zelvo::interno
