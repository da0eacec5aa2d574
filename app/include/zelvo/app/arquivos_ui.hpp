#pragma once
// The six front-end files, compressed into the program when it is built and served from memory:
// nothing is read from disk at run time.

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace zelvo {

// One file: its key ("/" and the file's name, compared byte for byte) and one complete brotli
// stream of its bytes.
struct ArquivoUi {
  std::string_view chave;
  std::span<const std::uint8_t> brotli;
};

// Sorted by key.
extern const std::array<ArquivoUi, 6> ARQUIVOS_UI;

// The policy hash of each script, "'sha256-<base64>'", in key order: "/alerta.js", "/app.js".
extern const std::array<std::string_view, 2> HASHES_SCRIPTS_UI;

// One answer: the file's plain bytes and the content type to set on the response (the charset is
// part of it: the engine reads it from there only).
struct RespostaUi {
  std::string corpo;
  std::string_view tipo_conteudo;
  bool pagina = false;  // an HTML page: send it with `politica_servida()`
};

// The file for `chave` ("/index.html"); an error text for a key the table does not hold.
[[nodiscard]] std::expected<RespostaUi, std::string> ler_arquivo_ui(std::string_view chave);

// "text/html; charset=utf-8", "text/css; charset=utf-8" or "text/javascript; charset=utf-8" by the
// key's extension; "application/octet-stream" for any other.
std::string_view tipo_conteudo_ui(std::string_view chave);

// True for an address under the pages' origin (ORIGEM_APP and "/", compared byte for byte): only
// such a page may load in a window and hold the bridge.
bool pagina_do_app(std::string_view endereco);
// The address of the embedded file `pagina` ("index.html").
std::string endereco_pagina(std::string_view pagina);

// The content security policy sent with every page: the fixed policy with the script hashes
// added to its script sources.
std::string politica_servida();

}  // namespace zelvo
