/*
 * Classifies characters and lower-cases, decomposes and trims UTF-8 text, using ICU for the
 * character data. Text is walked with proximo, which takes a byte index and leaves it on the next
 * character, so callers loop until the index reaches the size. Functions given an output string
 * append to it and never clear it. ICU counts in int32_t here, so a text's size must fit in that
 * type.
 */
#include "zelvo/core/unicode.hpp"

#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include "zelvo/core/utf8.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo {
namespace {

const icu::Normalizer2& nfd() {
  // Looked up once, on first use, with the thread-safe initialization of a local static; ICU owns
  // the instance, so it is never deleted.
  static const icu::Normalizer2* const instancia = [] {
    UErrorCode erro = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(erro);
    // Without its data files ICU cannot decompose anything; nothing sensible can go on.
    ZELVO_VERIFICAR(U_SUCCESS(erro) && n != nullptr, "dados de normalização do ICU ausentes");
    return n;
  }();
  return *instancia;
}

// Decodes the character at `i` and moves past it; an ill-formed sequence reads as U+FFFD, so a
// text that escaped repair can never make us read past its end.
char32_t proximo(std::string_view s, std::size_t& i) {
  const auto n = static_cast<int32_t>(s.size());
  auto k = static_cast<int32_t>(i);
  UChar32 c;
  U8_NEXT(s.data(), k, n, c);
  i = static_cast<std::size_t>(k);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool so_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

// `i` must be below the text's size on entry: the first byte is read without a bound check.
char32_t ler_cp_qualquer(std::string_view texto, std::size_t& i) { return proximo(texto, i); }

bool eh_marca(char32_t cp) { return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_M_MASK) != 0; }

bool eh_alfabetica(char32_t cp) { return u_isUAlphabetic(static_cast<UChar32>(cp)) != 0; }

// Covers the whole number group, not just decimal digits, so "²" and "½" count too.
bool eh_numero(char32_t cp) { return (U_GET_GC_MASK(static_cast<UChar32>(cp)) & U_GC_N_MASK) != 0; }

bool eh_espaco_branco(char32_t cp) { return u_isUWhiteSpace(static_cast<UChar32>(cp)) != 0; }

bool eh_controle(char32_t cp) { return u_charType(static_cast<UChar32>(cp)) == U_CONTROL_CHAR; }

void anexar_minusculas(std::string& saida, char32_t cp) {
  if (cp < 0x80) {
    saida.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + ('a' - 'A') : cp));
    return;
  }
  const auto c = static_cast<UChar32>(cp);
  // Characters that lower-casing leaves alone skip the UTF-16 round trip below.
  if (!u_hasBinaryProperty(c, UCHAR_CHANGES_WHEN_LOWERCASED)) {
    anexar_utf8(saida, cp);
    return;
  }
  // The full mapping of one isolated character in the root locale: the contextual rules (final
  // sigma, the Lithuanian and Turkic ones) can never apply to a text of one character.
  UChar entrada[2];
  int32_t n = 0;
  UBool ruim = false;
  U16_APPEND(entrada, n, 2, c, ruim);
  UChar resultado[8];
  UErrorCode erro = U_ZERO_ERROR;
  const int32_t m = u_strToLower(resultado, 8, entrada, n, "", &erro);
  // Falls back to the simple one-to-one mapping. A result of exactly 8 units is no failure: ICU
  // only warns that the terminator did not fit, and the loop below goes by `m`.
  if (ruim || U_FAILURE(erro) || m > 8) {
    anexar_utf8(saida, static_cast<char32_t>(u_tolower(c)));
    return;
  }
  for (int32_t i = 0; i < m;) {
    UChar32 r;
    U16_NEXT(resultado, i, m, r);
    anexar_utf8(saida, static_cast<char32_t>(r));
  }
}

std::string minusculas(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  // Each character is mapped on its own, so a capital sigma becomes "σ" even at the end of a word.
  for (std::size_t i = 0; i < texto.size();) anexar_minusculas(saida, proximo(texto, i));
  return saida;
}

void decompor_nfd_em(std::string_view texto, std::string& saida) {
  if (so_ascii(texto)) {
    saida.append(texto);
    return;
  }
  icu::StringByteSink<std::string> destino(&saida, static_cast<int32_t>(texto.size()));
  UErrorCode erro = U_ZERO_ERROR;
  nfd().normalizeUTF8(0, icu::StringPiece(texto.data(), static_cast<int32_t>(texto.size())),
                      destino, nullptr, erro);
  // An ICU error is not reported to the caller; the text is appended undecomposed instead.
  if (U_FAILURE(erro)) saida.append(texto);
}

std::string decompor_nfd(std::string_view texto) {
  std::string saida;
  decompor_nfd_em(texto, saida);
  return saida;
}

std::string_view aparar_inicio(std::string_view texto) {
  std::size_t i = 0;
  while (i < texto.size()) {
    // Decodes with a copy of the index, so that `i` still points at the first character that is
    // not white space when the loop stops.
    std::size_t j = i;
    const char32_t cp = proximo(texto, j);
    if (!eh_espaco_branco(cp)) break;
    i = j;
  }
  return texto.substr(i);
}

std::string_view aparar_fim(std::string_view texto) {
  std::size_t fim = texto.size();
  while (fim > 0) {
    // Steps back over continuation bytes to the lead byte. For "a" plus a no-break space (C2 A0),
    // `fim` is 3, `inicio` goes from 2 to 1, the decoded character ends at 3, and `fim` becomes 1.
    std::size_t inicio = fim - 1;
    while (inicio > 0 && (static_cast<unsigned char>(texto[inicio]) & 0xC0) == 0x80) --inicio;
    std::size_t j = inicio;
    const char32_t cp = proximo(texto, j);
    // A decoded end other than `fim` means stray bytes at the tail, which stop the trimming and
    // are kept.
    if (j != fim || !eh_espaco_branco(cp)) break;
    fim = inicio;
  }
  return texto.substr(0, fim);
}

std::string_view aparar(std::string_view texto) { return aparar_fim(aparar_inicio(texto)); }

}  // namespace zelvo
