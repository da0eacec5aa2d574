#pragma once
// UTF-8 at the boundary: text from outside (pages, posts, the database, child processes) may be
// invalid; it is repaired once when it comes in, so everything inside works on valid UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvo {

// True when `s` is well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool utf8_valido(std::string_view s);

// Replaces every maximal ill-formed subsequence by U+FFFD (the W3C/Unicode "maximal subpart"
// practice); valid input comes back unchanged.
std::string reparar_utf8(std::string_view s);

// Decodes the code point at byte `i` of valid UTF-8 and moves `i` past it. Nothing is checked:
// other bytes give wrong values and may be read past the end, so text from outside is repaired
// first or read with ler_cp_qualquer (unicode.hpp).
char32_t ler_cp_valido(std::string_view s, std::size_t& i);

// Appends `cp` encoded as UTF-8.
void anexar_utf8(std::string& saida, char32_t cp);

}  // namespace zelvo
