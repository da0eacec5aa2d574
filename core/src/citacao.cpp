/*
 * Quotes text on a single line with hidden characters shown as escapes, and shortens long text
 * before it is quoted. texto_citado repairs broken UTF-8 before decoding, while the length
 * functions scan the bytes directly.
 */
#include "zelvo/core/citacao.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <cstdint>

#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

bool invisivel(char32_t cp) {
  // The plain space belongs to U_SPACE_SEPARATOR too and must be let through first; a no-break
  // space is still escaped.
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
  // An empty `reparado` stands for input that was already valid and is read in place.
  const std::string_view texto = reparado.empty() ? bruto : std::string_view(reparado);
  std::string saida = "\"";
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t inicio = i;
    const char32_t cp = ler_cp_valido(texto, i);
    switch (cp) {
      case U'"':
        saida += "\\\"";
        // `continue` moves on to the next character, while `break` leads to the general escape
        // below the switch.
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

namespace {

// Where the character after the first LIMITE_CITACAO ones begins; npos when there is none.
// Characters are counted by their first bytes, so a cut there never splits a valid sequence.
std::size_t fim_do_inicio(std::string_view texto) {
  // A character takes at least one byte, so text with no more bytes than the limit can't exceed
  // it.
  if (texto.size() <= LIMITE_CITACAO) return std::string_view::npos;
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const bool continuacao = (static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80;
    // The count is compared before it grows: with a limit of 3, "abcd" would give index 3, where
    // the fourth character begins.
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
  // The ellipsis comes on top of the limit, so a shortened text has one character more than
  // LIMITE_CITACAO.
  inicio += "…";
  return inicio;
}

}  // namespace zelvo
