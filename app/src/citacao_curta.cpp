#include "citacao_curta.hpp"

namespace zelvo {

namespace {

// Where the character after the first LIMITE_CITACAO ones begins; npos when there is none.
// Characters are counted by their first bytes, so a cut there never splits a valid sequence.
std::size_t fim_do_inicio(std::string_view texto) {
  if (texto.size() <= LIMITE_CITACAO) return std::string_view::npos;
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const bool continuacao = (static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80;
    if (!continuacao && caracteres++ == LIMITE_CITACAO) return i;
  }
  return std::string_view::npos;
}

}  // namespace

bool longo_para_citar(std::string_view texto) {
  return fim_do_inicio(texto) != std::string_view::npos;
}

std::string inicio_para_citar(std::string_view texto) {
  const std::size_t fim = fim_do_inicio(texto);
  if (fim == std::string_view::npos) return std::string(texto);
  std::string inicio(texto.substr(0, fim));
  inicio += "…";
  return inicio;
}

}  // namespace zelvo
