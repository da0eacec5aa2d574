/*
 * Serves the interface files embedded in the program: a key is found in the table, its Brotli data
 * is decompressed in memory, and the body goes out with its content type and a mark for HTML
 * pages. An unknown key or damaged data comes back as an error text. The other functions recognise
 * and build addresses under the app's origin, and add the script hashes to the content policy.
 */
#include "zelvo/app/arquivos_ui.hpp"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "zelvo/app/manifesto.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {
namespace {

struct LiberarDecodificador {
  void operator()(BrotliDecoderState* s) const { BrotliDecoderDestroyInstance(s); }
};
using Decodificador = std::unique_ptr<BrotliDecoderState, LiberarDecodificador>;

std::expected<std::string, std::string> descomprimir(const ArquivoUi& arquivo) {
  const auto corrompido = [&] {
    return std::unexpected(fmt::format("arquivo embutido corrompido: {}", arquivo.chave));
  };
  Decodificador d(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!d) return corrompido();
  std::string saida;
  const std::uint8_t* entrada = arquivo.brotli.data();
  std::size_t restante_entrada = arquivo.brotli.size();
  // The decoder moves `entrada` and `restante_entrada` forward itself, so they live outside the
  // loop, while the output block starts afresh at each turn. A file of 40,000 bytes needs at least
  // three turns.
  for (;;) {
    std::uint8_t bloco[16384];
    std::uint8_t* proximo = bloco;
    std::size_t livre = sizeof bloco;
    const BrotliDecoderResult r = BrotliDecoderDecompressStream(
        d.get(), &restante_entrada, &entrada, &livre, &proximo, nullptr);
    // Appended before the result is looked at, because the call that ends the stream may also
    // deliver bytes.
    saida.append(reinterpret_cast<const char*>(bloco), sizeof bloco - livre);
    if (r == BROTLI_DECODER_RESULT_SUCCESS) {
      // The stream ends itself; anything after it means the data is not what was built.
      if (restante_entrada != 0) return corrompido();
      return saida;
    }
    // The whole input was given at once, so a request for more means a truncated stream and counts
    // as corrupted, like a decoding error.
    if (r != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return corrompido();
  }
}

bool termina_com(std::string_view s, std::string_view fim) {
  return s.size() >= fim.size() && s.substr(s.size() - fim.size()) == fim;
}

}  // namespace

std::string_view tipo_conteudo_ui(std::string_view chave) {
  if (termina_com(chave, ".html")) return "text/html; charset=utf-8";
  if (termina_com(chave, ".css")) return "text/css; charset=utf-8";
  if (termina_com(chave, ".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

std::expected<RespostaUi, std::string> ler_arquivo_ui(std::string_view chave) {
  // The search needs the table sorted by key in byte order. It yields the first key not less than
  // `chave`, hence the equality test after it.
  const auto it =
      std::lower_bound(ARQUIVOS_UI.begin(), ARQUIVOS_UI.end(), chave,
                       [](const ArquivoUi& a, std::string_view c) { return a.chave < c; });
  if (it == ARQUIVOS_UI.end() || it->chave != chave) {
    return std::unexpected(fmt::format("arquivo não encontrado: {}", chave));
  }
  ZELVO_TENTAR(auto corpo, descomprimir(*it));
  return RespostaUi{std::move(corpo), tipo_conteudo_ui(chave), termina_com(chave, ".html")};
}

bool pagina_do_app(std::string_view endereco) {
  // The slash must follow the origin directly: a longer host name that merely begins with the same
  // text is refused, and so is the origin alone.
  return endereco.size() > ORIGEM_APP.size() && endereco.starts_with(ORIGEM_APP) &&
         endereco[ORIGEM_APP.size()] == '/';
}

std::string endereco_pagina(std::string_view pagina) {
  return fmt::format("{}/{}", ORIGEM_APP, pagina);
}

std::string politica_servida() {
  std::string politica(POLITICA_CONTEUDO);
  constexpr std::string_view SCRIPTS = "script-src 'self'";
  std::string hashes;
  for (std::string_view h : HASHES_SCRIPTS_UI) {
    hashes += ' ';
    hashes += h;
  }
  const auto pos = politica.find(SCRIPTS);
  // The hashes join the same directive, right after 'self', each with its leading space. A policy
  // without that exact text is served unchanged.
  if (pos != std::string::npos) politica.insert(pos + SCRIPTS.size(), hashes);
  return politica;
}

}  // namespace zelvo
