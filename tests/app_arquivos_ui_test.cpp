/*
 * Compares the compressed UI table ARQUIVOS_UI with the plain files under ZELVO_UI_DIR, so a UI
 * file edited without renewing its stream or script hash fails here. ler_ui supplies the plain
 * text that both the decompression test and the hash tests measure against. The other tests pin
 * the content types, the addresses that count as the app's own pages, the error for an unknown key
 * and the exact text of the content policy.
 */
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "zelvo/app/arquivos_ui.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

std::string ler_ui(std::string_view chave) {
  // The leading "/" has to go: joining a folder with an absolute path would discard the folder.
  // The key must not be empty, since substr(1) would throw.
  return testes::ler_arquivo(std::filesystem::path(ZELVO_UI_DIR) / chave.substr(1));
}

// Builds a script hash as a policy source expression, single quotes included, so it can be
// compared with HASHES_SCRIPTS_UI as it stands.
std::string hash_de(const std::string& dados) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(dados.data(), dados.size(), d, &n, EVP_sha256(), nullptr);
  unsigned char b64[128];
  // EVP_EncodeBlock also writes a closing NUL but leaves it out of the count it returns, so k is
  // the length of the text alone: 44 for the 32 bytes of a SHA-256.
  const int k = EVP_EncodeBlock(b64, d, static_cast<int>(n));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(k)) + "'";
}

// The window a brotli stream header declares (RFC 7932, 9.1).
int janela_declarada(std::span<const std::uint8_t> s) {
  if ((s[0] & 1) == 0) return 16;
  // A first byte of 0x0B has its low bit set and 5 in the next three bits, which gives 17 + 5 =
  // 22, the window the test below expects. The stream must have at least one byte.
  if (int n = (s[0] >> 1) & 7; n != 0) return 17 + n;
  if (int m = (s[0] >> 4) & 7; m != 0) return 8 + m;
  return 17;
}

TEST(ArquivosUi, SeisChavesOrdenadas) {
  std::vector<std::string> chaves;
  for (const ArquivoUi& a : ARQUIVOS_UI) chaves.emplace_back(a.chave);
  EXPECT_EQ(chaves, (std::vector<std::string>{"/alerta.css", "/alerta.html", "/alerta.js",
                                              "/app.js", "/index.html", "/style.css"}));
}

TEST(ArquivosUi, CadaFluxoDescomprimeNoArquivoDeUi) {
  for (const ArquivoUi& a : ARQUIVOS_UI) {
    const std::string plano = ler_ui(a.chave);
    // Stops here on an empty file, because two empty texts would compare equal below and prove
    // nothing.
    ASSERT_FALSE(plano.empty()) << a.chave;
    EXPECT_EQ(janela_declarada(a.brotli), 22) << a.chave;
    // The library's own one-shot decoder agrees with the lookup.
    std::string direto(plano.size(), '\0');
    // Goes in as the room available and comes back as the bytes written. The buffer is exactly as
    // long as the plain file, so a longer result fails to decode and a shorter one shows in the
    // size check.
    std::size_t tamanho = direto.size();
    EXPECT_EQ(BrotliDecoderDecompress(a.brotli.size(), a.brotli.data(), &tamanho,
                                      reinterpret_cast<std::uint8_t*>(direto.data())),
              BROTLI_DECODER_RESULT_SUCCESS)
        << a.chave;
    EXPECT_EQ(tamanho, plano.size()) << a.chave;
    auto resposta = ler_arquivo_ui(a.chave);
    ASSERT_TRUE(resposta.has_value()) << resposta.error();
    // Compared inside EXPECT_TRUE so that a mismatch prints the key and not two whole files.
    EXPECT_TRUE(resposta->corpo == plano) << a.chave;
    EXPECT_TRUE(direto == plano) << a.chave;
  }
}

TEST(ArquivosUi, TiposDeConteudoComCharset) {
  struct Caso {
    const char* chave;
    const char* tipo;
    bool pagina;
  };
  const Caso casos[] = {
      {"/index.html", "text/html; charset=utf-8", true},
      {"/alerta.html", "text/html; charset=utf-8", true},
      {"/app.js", "text/javascript; charset=utf-8", false},
      {"/alerta.js", "text/javascript; charset=utf-8", false},
      {"/style.css", "text/css; charset=utf-8", false},
      {"/alerta.css", "text/css; charset=utf-8", false},
  };
  for (const auto& c : casos) {
    auto r = ler_arquivo_ui(c.chave);
    ASSERT_TRUE(r.has_value()) << c.chave;
    EXPECT_EQ(r->tipo_conteudo, c.tipo) << c.chave;
    EXPECT_EQ(r->pagina, c.pagina) << c.chave;
  }
  // Asked of tipo_conteudo_ui directly, since no key in the table has an extension outside the
  // three known ones.
  EXPECT_EQ(tipo_conteudo_ui("/x.png"), "application/octet-stream");
}

TEST(ArquivosUi, SoAsPaginasDaOrigemDoApp) {
  struct Caso {
    const char* endereco;
    bool nossa;
  };
  const Caso casos[] = {
      {"zelvo://app/index.html", true},
      {"zelvo://app/teste/ponte.html?x=1", true},
      {"zelvo://app/", true},
      {"zelvo://app", false},
      {"zelvo://apple/index.html", false},
      {"zelvo://app.exemplo.com/index.html", false},
      {"ZELVO://app/index.html", false},
      {"https://exemplo.com/zelvo://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : casos) EXPECT_EQ(pagina_do_app(c.endereco), c.nossa) << c.endereco;
  EXPECT_EQ(endereco_pagina("index.html"), "zelvo://app/index.html");
  EXPECT_EQ(endereco_pagina("teste/ponte.html"), "zelvo://app/teste/ponte.html");
}

TEST(ArquivosUi, ChaveDesconhecidaEErro) {
  // Keys match whole and case-sensitively, with no path normalization: "/alerta.cs" is a mere
  // prefix of a real key and still fails.
  for (const char* chave : {"/INDEX.html", "index.html", "/index.html/", "/", "", "/../ui/app.js",
                            "/favicon.ico", "/alerta.cs"}) {
    auto r = ler_arquivo_ui(chave);
    ASSERT_FALSE(r.has_value()) << chave;
    EXPECT_EQ(r.error(), std::string("arquivo não encontrado: ") + chave);
  }
}

TEST(ArquivosUi, HashesDosScriptsAlertaPrimeiro) {
  ASSERT_EQ(HASHES_SCRIPTS_UI.size(), 2u);
  EXPECT_EQ(HASHES_SCRIPTS_UI[0], hash_de(ler_ui("/alerta.js")));
  EXPECT_EQ(HASHES_SCRIPTS_UI[1], hash_de(ler_ui("/app.js")));
  // The hash must also fit the body as served, because a browser hashes the bytes it receives.
  EXPECT_EQ(HASHES_SCRIPTS_UI[1], hash_de(ler_arquivo_ui("/app.js")->corpo));
  for (std::string_view h : HASHES_SCRIPTS_UI) {
    // 53 is two quotes, the 7 characters of "sha256-" and 44 of base64; 32 bytes leave a last
    // group of two, hence the single "=".
    EXPECT_EQ(h.size(), 53u);
    EXPECT_TRUE(h.starts_with("'sha256-")) << h;
    EXPECT_TRUE(h.ends_with("='")) << h;
  }
}

TEST(ArquivosUi, PoliticaServidaLevaOsHashes) {
  EXPECT_EQ(POLITICA_CONTEUDO,
            "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
            "connect-src ipc: zelvo://app");
  // Differs from POLITICA_CONTEUDO only by the two hashes after script-src 'self', in table order.
  EXPECT_EQ(politica_servida(),
            "default-src 'self'; script-src 'self' " + std::string(HASHES_SCRIPTS_UI[0]) + " " +
                std::string(HASHES_SCRIPTS_UI[1]) +
                "; style-src 'self'; img-src 'self' data:; connect-src ipc: zelvo://app");
}

}  // namespace
}  // namespace zelvo
