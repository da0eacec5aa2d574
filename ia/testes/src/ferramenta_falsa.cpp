/*
 * Looks variables up in the map the test fills, never in the process's real environment.
 */
#include "zelvo/ia/testes/ferramenta_falsa.hpp"

namespace zelvo::testes {

std::optional<std::string> AmbienteFixo::variavel(std::string_view nome) const {
  const auto it = variaveis.find(nome);
  if (it == variaveis.end()) return std::nullopt;
  return it->second;
}

}  // namespace zelvo::testes
