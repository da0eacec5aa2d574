#pragma once
// Money text (reading and showing amounts in reais) and the price of a deal post.
// Amounts are signed 64-bit counts of centavos.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/core/regex.hpp"

namespace zelvo {

// The money number inside the fixed patterns (replaces "NUM"): thousands dots with an optional
// decimal comma, or a plain run of digits with an optional decimal comma. No group of its own.
inline constexpr std::string_view PADRAO_NUM =
    R"(\d{1,3}(?:\.\d{3})+(?:,\d{1,2})?|\d+(?:,\d{1,2})?)";

// Reads the number of an amount ("1.234,56", "12.50", "1.299", " 25 ") into centavos; none when
// the text is not an amount (signs, inner spaces, "R$", three or more decimals, overflow).
std::optional<std::int64_t> ler_valor(std::string_view texto);

// "R$ 1.234,56"; negative amounts as "-R$ 19,99". The whole signed range is accepted.
std::string formatar_reais(std::int64_t centavos);
void anexar_reais(std::string& saida, std::int64_t centavos);

// An amount as it goes into a message template: fmt::format("{}", Reais{c}) == formatar_reais(c).
struct Reais {
  std::int64_t centavos;
};

// The product price of a post and, when it states one, the former price ("de"): `de` is only set
// together with `preco` and is then greater than it.
struct PrecoExtraido {
  std::optional<std::int64_t> preco;
  std::optional<std::int64_t> de;
  bool operator==(const PrecoExtraido&) const = default;
};

// The post's text with the amounts that are not the price (instalments, minimum purchases,
// caps, cashback, shipping, amounts off) blanked out.
std::string limpar_contexto(std::string_view texto);

PrecoExtraido extrair_preco(std::string_view texto);

}  // namespace zelvo

template <>
struct fmt::formatter<zelvo::Reais> : fmt::formatter<std::string_view> {
  template <typename Contexto>
  auto format(zelvo::Reais r, Contexto& ctx) const {
    return fmt::formatter<std::string_view>::format(zelvo::formatar_reais(r.centavos), ctx);
  }
};
