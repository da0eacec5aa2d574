// The stored monitor and research documents, as a file written by someone else may hold them: a
// document that reads is written and read back to the same record.

#include "comum.hpp"
#include "zelvo/store/documentos.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace zelvo;
  const std::string_view texto = fuzz::texto(dados, tamanho);
  if (const auto monitor = monitor_do_json(texto)) {
    if (monitor_do_json(json_do_monitor(*monitor)) != monitor) {
      fuzz::propriedade_quebrada("monitor gravado não se relê igual");
    }
  }
  if (const auto pesquisa = pesquisa_do_json(texto)) {
    if (pesquisa_do_json(json_da_pesquisa(*pesquisa)) != pesquisa) {
      fuzz::propriedade_quebrada("pesquisa gravada não se relê igual");
    }
  }
  return 0;
}
