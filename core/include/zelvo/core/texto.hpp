#pragma once
// Folding and word text of Portuguese text typed by people, so that plain substring search does
// the matching: *AÇÃO*, *Ação* and *acao* all fold to "acao".
//
// - dobrar: canonical decomposition, combining marks dropped, per-character full lower-casing.
// - normalizar: the folded text reduced to its words (letters, digits, "-" and "+"), each between
//   single spaces, with a space at both ends ("contains word w" is a search for " w ").
// - normalizar_titulo: the word text without the outer spaces.
// Pure functions; input must be valid UTF-8.

#include <string>
#include <string_view>

namespace zelvo {

std::string dobrar(std::string_view texto);
std::string normalizar(std::string_view texto);
std::string normalizar_titulo(std::string_view texto);

// Same results written into `saida` (cleared first), so a caller can reuse its buffer.
void dobrar_em(std::string_view texto, std::string& saida);
void normalizar_em(std::string_view texto, std::string& saida);

// A letter (Alphabetic), a digit (General Category Number), "-" or "+".
bool eh_caractere_de_palavra(char32_t cp);

}  // namespace zelvo
