// A post as Telegram gives it: its text, and after a NUL byte the links it carries, one a line.

#include <string>
#include <vector>

#include "comum.hpp"
#include "zelvo/core/analise.hpp"
#include "zelvo/core/cupom.hpp"

// NOLINTNEXTLINE(readability-identifier-naming): the name libFuzzer calls
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  using namespace zelvo;
  const std::string_view entrada = fuzz::texto(dados, tamanho);
  const auto nul = entrada.find('\0');
  const std::string_view texto = entrada.substr(0, nul);
  std::vector<std::string> links;
  if (nul != std::string_view::npos) {
    std::string_view resto = entrada.substr(nul + 1);
    while (!resto.empty()) {
      const auto fim = resto.find('\n');
      links.emplace_back(resto.substr(0, fim));
      if (fim == std::string_view::npos) break;
      resto.remove_prefix(fim + 1);
    }
  }
  const Analise a = analisar(texto, links);
  if (a.de && (!a.preco || *a.de <= *a.preco)) fuzz::propriedade_quebrada("de sem preço menor");
  // The coupon reading of the post is the one the analysis holds.
  if (extrair_cupom(texto) != a.cupom) fuzz::propriedade_quebrada("cupom difere do da análise");
  return 0;
}
