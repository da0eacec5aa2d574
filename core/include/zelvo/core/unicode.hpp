#pragma once
// Unicode character properties and mappings backed by ICU. Every function takes valid UTF-8 (see
// utf8.hpp) or a single scalar value; none keeps state, so any thread may call them.

#include <string>
#include <string_view>

namespace zelvo {

// General Category Mark (Mn, Mc, Me).
bool eh_marca(char32_t cp);
// The Alphabetic property.
bool eh_alfabetica(char32_t cp);
// General Category Number (Nd, Nl, No).
bool eh_numero(char32_t cp);
// The White_Space property.
bool eh_espaco_branco(char32_t cp);
// General Category Cc (control).
bool eh_controle(char32_t cp);

// Appends the full lower-case mapping of one character, without context: one character may
// become several, and a capital sigma always becomes a small sigma (no final-sigma rule).
void anexar_minusculas(std::string& saida, char32_t cp);
// The whole text lower-cased character by character, as anexar_minusculas does.
std::string minusculas(std::string_view texto);

// Decodes the character at byte `i` and moves `i` past it; an ill-formed sequence reads as
// U+FFFD (never past the end of the text).
char32_t ler_cp_qualquer(std::string_view texto, std::size_t& i);

// Canonical decomposition (NFD) of valid UTF-8, appended to `saida`.
void decompor_nfd_em(std::string_view texto, std::string& saida);
std::string decompor_nfd(std::string_view texto);

// The text without White_Space characters at its ends (a view into `texto`).
std::string_view aparar(std::string_view texto);
std::string_view aparar_inicio(std::string_view texto);
std::string_view aparar_fim(std::string_view texto);

}  // namespace zelvo
