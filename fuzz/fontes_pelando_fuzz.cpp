// A search results page of the deal site as the network gives it.

#include "comum.hpp"
#include "zelvo/fontes/pelando.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  (void)zelvo::extrair_ofertas(zelvo::fuzz::texto(dados, tamanho));
  return 0;
}
