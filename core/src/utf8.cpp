/*
 * Checks, repairs, reads and writes UTF-8 without any library. medir decides what is well-formed,
 * and both utf8_valido and reparar_utf8 rely on it, so they agree on what counts as an error.
 * ler_cp_valido does no checks of its own and must only be given text that passed one of those
 * two.
 */
#include "zelvo/core/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace zelvo {
namespace {

// Length of the well-formed sequence starting at `i`, or 0 when it is ill-formed; on 0, `ruim`
// receives how many bytes form the maximal ill-formed subpart (at least 1).
std::size_t medir(std::string_view s, std::size_t i, std::size_t& ruim) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  ruim = 1;
  if (c < 0x80) return 1;
  std::size_t n;
  // Only the second byte has a range that depends on the first. The tighter bounds shut out
  // overlong forms (after E0 and F0), surrogates (after ED) and values above U+10FFFF (after F4).
  unsigned char lo = 0x80, hi = 0xBF;
  // C0 and C1 could only start overlong forms of ASCII, so they fall through to the ill-formed
  // case.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char d = b(i + k);
    const unsigned char a = (k == 1) ? lo : 0x80;
    const unsigned char z = (k == 1) ? hi : 0xBF;
    if (d < a || d > z) return 0;
    // Counts the good prefix so far: for E2 82 41 the third byte fails with `ruim` at 2, and the
    // "A" is left to be read as a character of its own.
    ruim = k + 1;
  }
  return n;
}

}  // namespace

bool utf8_valido(std::string_view s) {
  std::size_t i = 0, ruim = 0;
  while (i < s.size()) {
    // Posts are mostly ASCII: eight bytes at a time while no high bit is set.
    while (i + 8 <= s.size()) {
      std::uint64_t palavra;
      // Copied rather than read through a cast pointer, because the position may not be aligned
      // for a 64-bit integer.
      std::memcpy(&palavra, s.data() + i, sizeof palavra);
      if ((palavra & 0x8080808080808080ULL) != 0) break;
      i += 8;
    }
    if (i >= s.size()) break;
    const std::size_t n = medir(s, i, ruim);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string reparar_utf8(std::string_view s) {
  if (utf8_valido(s)) return std::string(s);
  std::string saida;
  saida.reserve(s.size() + 16);
  std::size_t i = 0, ruim = 0;
  while (i < s.size()) {
    const std::size_t n = medir(s, i, ruim);
    if (n == 0) {
      // U+FFFD takes three bytes, so one bad byte can make the result longer than the input.
      saida += "\xEF\xBF\xBD";
      i += ruim;
    } else {
      saida.append(s.substr(i, n));
      i += n;
    }
  }
  return saida;
}

// `i` must be at the first byte of a character. The lead byte alone decides how many bytes are
// read: E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC, and moves `i` by 3.
char32_t ler_cp_valido(std::string_view s, std::size_t& i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    i += 1;
    return c;
  }
  if (c < 0xE0) {
    const char32_t cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
    i += 2;
    return cp;
  }
  if (c < 0xF0) {
    const char32_t cp = ((c & 0x0Fu) << 12) | ((b(i + 1) & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
    i += 3;
    return cp;
  }
  const char32_t cp = ((c & 0x07u) << 18) | ((b(i + 1) & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) |
                      (b(i + 3) & 0x3Fu);
  i += 4;
  return cp;
}

// The value is not checked: a surrogate would be written as three bytes that utf8_valido rejects.
void anexar_utf8(std::string& saida, char32_t cp) {
  if (cp < 0x80) {
    saida += static_cast<char>(cp);
  } else if (cp < 0x800) {
    saida += static_cast<char>(0xC0 | (cp >> 6));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    saida += static_cast<char>(0xE0 | (cp >> 12));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    saida += static_cast<char>(0xF0 | (cp >> 18));
    saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace zelvo
