/*
 * Reads a saved test page from the directory compiled in as ZELVO_FIXTURES_FONTES.
 */
#include "zelvo/testes/fixtures.hpp"

#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo::testes {

std::string ler_fixture(std::string_view nome) {
  return ler_arquivo(std::filesystem::path(ZELVO_FIXTURES_FONTES) / nome);
}

}  // namespace zelvo::testes
