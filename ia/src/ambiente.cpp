/*
 * Answers environment lookups from the running process through one stateless object, built on
 * first use.
 */
#include "zelvo/ia/ambiente.hpp"

#include <cstdlib>

#include "zelvo/core/ambiente.hpp"

namespace zelvo {

namespace {

class AmbienteDoSistema final : public Ambiente {
 public:
  std::optional<std::string> variavel(std::string_view nome) const override {
    return variavel_do_processo(nome);
  }

  std::string pasta_temporaria() const override {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR falls back too, so the result is never an empty path.
    if (tmp != nullptr && *tmp != '\0') return tmp;
    return "/tmp";
  }
};

}  // namespace

const Ambiente& ambiente_do_sistema() {
  static const AmbienteDoSistema sistema;
  return sistema;
}

}  // namespace zelvo
