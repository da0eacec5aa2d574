/*
 * Reduces text to forms that can be compared: folding drops marks and lower-cases, and normalizing
 * also turns each run of non-word characters into one space. ASCII text is handled byte by byte;
 * other text is decomposed and then filtered one character at a time by dobrar_anexando, which
 * appends, so its callers empty the output first. The scratch strings are one per thread and keep
 * their capacity between calls.
 */
#include "zelvo/core/texto.hpp"

#include <array>

#include "zelvo/core/unicode.hpp"

namespace zelvo {
namespace {

bool so_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

constexpr std::array<bool, 128> PALAVRA_ASCII = [] {
  std::array<bool, 128> t{};
  for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
  for (int c = '0'; c <= '9'; ++c) t[c] = true;
  // Hyphen and plus count as word characters, so "S24+" normalizes to " s24+ " and stays distinct
  // from " s24 ".
  t['-'] = true;
  t['+'] = true;
  return t;
}();

// Folds `texto` into `saida` (appending). ASCII text needs no decomposition: it has no marks and
// no character of it decomposes.
void dobrar_anexando(std::string_view texto, std::string& saida) {
  if (so_ascii(texto)) {
    for (char c : texto) saida.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    return;
  }
  thread_local std::string decomposto;
  decomposto.clear();
  decompor_nfd_em(texto, decomposto);
  // Marks go before lower-casing: the capital I with dot above loses its dot and becomes "i".
  for (std::size_t i = 0; i < decomposto.size();) {
    const auto b = static_cast<unsigned char>(decomposto[i]);
    if (b < 0x80) {
      saida.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : static_cast<char>(b));
      ++i;
      continue;
    }
    const char32_t cp = ler_cp_qualquer(decomposto, i);
    if (eh_marca(cp)) continue;
    anexar_minusculas(saida, cp);
  }
}

}  // namespace

bool eh_caractere_de_palavra(char32_t cp) {
  // The table has 128 entries, so this bound must be tested before indexing.
  if (cp < 0x80) return PALAVRA_ASCII[cp];
  return eh_alfabetica(cp) || eh_numero(cp);
}

void dobrar_em(std::string_view texto, std::string& saida) {
  saida.clear();
  saida.reserve(texto.size());
  dobrar_anexando(texto, saida);
}

std::string dobrar(std::string_view texto) {
  std::string saida;
  dobrar_em(texto, saida);
  return saida;
}

void normalizar_em(std::string_view texto, std::string& saida) {
  // `texto` must not be a view into `saida`, which is emptied before `texto` is read.
  saida.clear();
  saida.reserve(texto.size() + 2);
  // The result is framed by spaces so that a whole word can be found as " word ": "Fone, JBL!"
  // gives " fone jbl ", and text without any word gives a single space.
  saida.push_back(' ');
  bool apos_separador = true;
  const auto palavra = [&](std::string_view pedaco) {
    saida.append(pedaco);
    apos_separador = false;
  };
  const auto separador = [&] {
    if (!apos_separador) saida.push_back(' ');
    apos_separador = true;
  };
  if (so_ascii(texto)) {
    for (char c : texto) {
      const auto b = static_cast<unsigned char>(c);
      if (PALAVRA_ASCII[b]) {
        saida.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : c);
        apos_separador = false;
      } else {
        separador();
      }
    }
  } else {
    // Must be a different buffer from the one inside dobrar_anexando, which is being read while
    // this one is filled.
    thread_local std::string dobrado;
    dobrado.clear();
    dobrar_anexando(texto, dobrado);
    for (std::size_t i = 0; i < dobrado.size();) {
      const std::size_t inicio = i;
      const char32_t cp = ler_cp_qualquer(dobrado, i);
      if (eh_caractere_de_palavra(cp)) {
        palavra(std::string_view(dobrado).substr(inicio, i - inicio));
      } else {
        separador();
      }
    }
  }
  if (!apos_separador) saida.push_back(' ');
}

std::string normalizar(std::string_view texto) {
  std::string saida;
  normalizar_em(texto, saida);
  return saida;
}

std::string normalizar_titulo(std::string_view texto) {
  thread_local std::string palavras;
  normalizar_em(texto, palavras);
  // aparar returns a view into the per-thread buffer, so it is copied before the next call
  // overwrites it.
  return std::string(aparar(palavras));
}

}  // namespace zelvo
