#pragma once
// The quoted form in which messages and debug texts show a piece of user or outside text:
// between double quotes, with a backslash before every double quote and backslash, line feed,
// carriage return and tab as \n, \r and \t, and every character that would not show as itself
// on one line (controls, format characters, separators, spaces other than U+0020, private use,
// unassigned) as \u{…} with its code point in lower-case hexadecimal.

#include <string>
#include <string_view>

namespace zelvo {

struct OpcoesCitacao {
  bool nul_abreviado = true;    // NUL as \0 instead of \u{0}
  bool escapar_marcas = false;  // combining marks as \u{…}, so they cannot join the quote sign
};

// Invalid UTF-8 is shown with U+FFFD in place of the bad bytes.
std::string texto_citado(std::string_view texto, OpcoesCitacao opcoes = {});

}  // namespace zelvo
