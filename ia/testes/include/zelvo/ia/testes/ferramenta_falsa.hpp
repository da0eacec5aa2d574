#pragma once
// Test helpers of the AI layer: a fixed environment; small shell scripts in a PastaDeTeste stand
// in for the AI tool, node and the terminal emulators.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/ia/ambiente.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo::testes {

class AmbienteFixo final : public Ambiente {
 public:
  std::map<std::string, std::string, std::less<>> variaveis;
  std::string temporaria = "/tmp";

  std::optional<std::string> variavel(std::string_view nome) const override;
  std::string pasta_temporaria() const override { return temporaria; }
};

}  // namespace zelvo::testes
