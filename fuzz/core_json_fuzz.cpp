// The strict JSON reader, and its writer on what it read: writing is a fixed point after one
// round, so a document read back never changes.

#include <string>

#include "comum.hpp"
#include "zelvo/core/json.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace zelvo;
  const auto valor = json::analisar(fuzz::texto(dados, tamanho));
  if (!valor) {
    (void)valor.error().mensagem();
    return 0;
  }
  const std::string escrito = json::escrever(*valor);
  const auto relido = json::analisar(escrito);
  if (!relido) fuzz::propriedade_quebrada("o texto escrito não se lê");
  if (json::escrever(*relido) != escrito) fuzz::propriedade_quebrada("reescrita muda o texto");
  return 0;
}
