#pragma once
// The quoted form in which messages and debug texts show a piece of user or outside text:
// between double quotes, with a backslash before every double quote and backslash, line feed,
// carriage return and tab as \n, \r and \t, and every character that would not show as itself
// on one line (controls, format characters, separators, spaces other than U+0020, private use,
// unassigned) as \u{…} with its code point in lower-case hexadecimal.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

struct OpcoesCitacao {
  bool nul_abreviado = true;    // NUL as \0 instead of \u{0}
  bool escapar_marcas = false;  // combining marks as \u{…}, so they cannot join the quote sign
};

// Invalid UTF-8 is shown with U+FFFD in place of the bad bytes.
std::string texto_citado(std::string_view texto, OpcoesCitacao opcoes = {});

// How much of a value from outside an error text quotes: enough to recognise it, never so much
// that a hostile value makes the text, and the reply that carries it, as large as itself.
inline constexpr std::size_t LIMITE_CITACAO = 100;  // characters

// True when `texto` holds more than LIMITE_CITACAO characters.
bool longo_para_citar(std::string_view texto);

// `texto` itself when it is not too long to quote; else its first LIMITE_CITACAO characters,
// never cutting one in half, followed by "…".
std::string inicio_para_citar(std::string_view texto);

}  // namespace zelvo
