#include "zelvo/testes/fixtures.hpp"

#include <fstream>
#include <sstream>

namespace zelvo::testes {

std::string ler_fixture(std::string_view nome) {
  std::ifstream f(std::string(ZELVO_FIXTURES_FONTES) + "/" + std::string(nome), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace zelvo::testes
