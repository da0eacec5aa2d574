// The RFC 3339 reader, and every written form of what it read reads back to the same instant.

#include <string>

#include "comum.hpp"
#include "zelvo/core/instante.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace zelvo;
  const auto lido = ler_instante(fuzz::texto(dados, tamanho));
  if (!lido) return 0;
  if (ler_instante(std::string_view(texto_instante_fracao(*lido))) != lido) {
    fuzz::propriedade_quebrada("a forma com fração não se relê igual");
  }
  if (ler_instante(std::string_view(texto_instante_completo(*lido))) != lido) {
    fuzz::propriedade_quebrada("a forma completa não se relê igual");
  }
  return 0;
}
