#include "zelvo/core/citacao.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <cstdint>

#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

bool invisivel(char32_t cp) {
  if (cp == U' ') return false;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string texto_citado(std::string_view bruto, OpcoesCitacao opcoes) {
  const std::string reparado = utf8_valido(bruto) ? std::string() : reparar_utf8(bruto);
  const std::string_view texto = reparado.empty() ? bruto : std::string_view(reparado);
  std::string saida = "\"";
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t inicio = i;
    const char32_t cp = proximo_cp(texto, i);
    switch (cp) {
      case U'"':
        saida += "\\\"";
        continue;
      case U'\\':
        saida += "\\\\";
        continue;
      case U'\n':
        saida += "\\n";
        continue;
      case U'\r':
        saida += "\\r";
        continue;
      case U'\t':
        saida += "\\t";
        continue;
      case U'\0':
        if (opcoes.nul_abreviado) {
          saida += "\\0";
          continue;
        }
        break;
      default:
        break;
    }
    if (invisivel(cp) || (opcoes.escapar_marcas && eh_marca(cp))) {
      saida += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
    } else {
      saida.append(texto.substr(inicio, i - inicio));
    }
  }
  saida += '"';
  return saida;
}

}  // namespace zelvo
