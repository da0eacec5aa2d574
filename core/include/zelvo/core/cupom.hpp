#pragma once
// Coupon facts of one Portuguese deal post: codes, amount or percentage off, minimum purchase,
// cap, required card, and whether a coupon is announced for a set time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/regex.hpp"

namespace zelvo {

struct CupomInfo {
  std::optional<std::int64_t> valor;   // largest fixed amount off, centavos
  std::optional<std::int64_t> minimo;  // minimum purchase of the first such phrase, centavos
  std::optional<std::int64_t> limite;  // largest discount cap, centavos
  std::vector<std::string> codigos;    // valid codes, once each, in order of first position
  std::optional<std::string> cartao;   // required card or bank, lower case
  std::optional<std::uint8_t> pct;     // largest percentage off, 1 to 99
  bool menciona_cupom = false;
  bool horario_marcado = false;

  bool operator==(const CupomInfo&) const = default;
};

CupomInfo extrair_cupom(std::string_view texto);

bool codigo_valido(std::string_view candidato);

// De-duplication key of a coupon alert; `loja` is the key of the post's store, if any.
std::string chave_cupom(const CupomInfo& info, std::optional<std::string_view> loja);

// Largest non-zero percentage off over all matches of the percentage pattern.
std::optional<std::uint8_t> maior_pct(std::string_view texto);

}  // namespace zelvo
