// The channel name as the user types it: an accepted name is accepted again, unchanged, in both
// of its written forms.

#include <string>

#include "comum.hpp"
#include "zelvo/fontes/telegram.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace zelvo;
  const auto canal = normalizar_canal(fuzz::texto(dados, tamanho));
  if (!canal) {
    (void)canal.error().texto();
    return 0;
  }
  if (normalizar_canal(canal->texto()) != canal) fuzz::propriedade_quebrada("@nome muda");
  if (normalizar_canal(canal->nome()) != canal) fuzz::propriedade_quebrada("nome muda");
  return 0;
}
