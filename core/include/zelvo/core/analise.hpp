#pragma once
// What one deal post says, read once and reused for every monitor.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/cupom.hpp"
#include "zelvo/core/loja.hpp"

namespace zelvo {

struct Analise {
  std::optional<std::int64_t> preco;  // centavos
  std::optional<std::int64_t> de;     // centavos; only with `preco`, and greater than it
  CupomInfo cupom;
  std::string titulo;            // at most 140 characters from `analisar`; may be empty
  std::vector<std::string> ids;  // product keys of the links, adjacent repeats removed
  std::optional<Loja> loja;

  bool operator==(const Analise&) const = default;
};

Analise analisar(std::string_view texto, std::span<const std::string> links);

std::string extrair_titulo(std::string_view texto);

// Keeps letters, digits, white space and the punctuation ,.-/+()%$:!|&'" of one line.
std::string limpar_linha(std::string_view linha);

}  // namespace zelvo
