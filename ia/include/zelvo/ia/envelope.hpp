#pragma once
// The tool's print-mode reply: picking the envelope out of its output, telling success from a
// missing login or another tool error, and reading the answer into a PesquisaBruta.

#include <expected>
#include <optional>
#include <string_view>

#include "zelvo/core/json.hpp"
#include "zelvo/core/pesquisa.hpp"
#include "zelvo/ia/erro.hpp"

namespace zelvo {

struct RespostaEnvelope {
  json::Valor resposta;             // the answer, a JSON value
  std::optional<double> custo_usd;  // as the tool reported it
};

[[nodiscard]] std::expected<RespostaEnvelope, ErroIa> ler_envelope(std::string_view saida);

// The answer's JSON value as a raw research; the reader's error names "struct PesquisaBruta" or
// "struct FonteBruta".
json::Resultado<PesquisaBruta> ler_pesquisa_bruta(const json::Valor& resposta);

}  // namespace zelvo
