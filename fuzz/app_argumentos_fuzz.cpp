// The arguments of a page call: the first line names the command, the rest is the argument text
// as a page would send it. Reading either succeeds or gives one short rejection text; it never
// crashes and never runs a body.

#include <string_view>

#include "comum.hpp"
#include "zelvo/app/comandos.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string_view entrada = zelvo::fuzz::texto(dados, tamanho);
  const std::size_t quebra = entrada.find('\n');
  const std::string_view nome = entrada.substr(0, quebra);
  const std::string_view argumentos =
      quebra == std::string_view::npos ? std::string_view{} : entrada.substr(quebra + 1);
  const auto lidos = zelvo::ler_argumentos_comando(nome, argumentos);
  if (!lidos && lidos.error().empty()) zelvo::fuzz::propriedade_quebrada("recusa sem texto");
  // A rejection quotes only the start of a value: at most 100 characters, each escaped in at
  // most ten bytes, beside the fixed words and the longest list of accepted names.
  if (!lidos && lidos.error().starts_with("invalid args `") && lidos.error().size() > 2048) {
    zelvo::fuzz::propriedade_quebrada("recusa que cita um valor inteiro");
  }
  return 0;
}
