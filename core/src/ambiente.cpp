/*
 * Looks up an environment variable and returns its own copy, or nullopt when unset.
 */
#include "zelvo/core/ambiente.hpp"

#include <cstdlib>

namespace zelvo {

std::optional<std::string> variavel_do_processo(std::string_view nome) {
  const char* valor = std::getenv(std::string(nome).c_str());
  if (valor == nullptr) return std::nullopt;
  return std::string(valor);
}

}  // namespace zelvo
