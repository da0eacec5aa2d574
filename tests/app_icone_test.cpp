/*
 * Checks that the built-in icon decodes to a 32x32 RGBA image with transparent corners and matches
 * the packaged PNG pixel for pixel.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "zelvo/app/icone.hpp"
#include "zelvo/app/png.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

using testes::ler_bytes;

TEST(IconePadrao, Rgba32x32ComTransparenciaNosCantos) {
  auto icone = icone_padrao();
  ASSERT_TRUE(icone.has_value()) << icone.error();
  EXPECT_EQ(icone->largura, 32u);
  EXPECT_EQ(icone->altura, 32u);
  ASSERT_EQ(icone->pixels.size(), 32u * 32 * 4);
  EXPECT_EQ(icone->pixels[3], 0);                        // rounded corner
  // Four bytes per pixel with alpha last: row 16, column 3 is pixel 515, so its alpha is byte
  // 2063.
  EXPECT_EQ(icone->pixels[(16 * 32 + 3) * 4 + 3], 255);  // inside the square
}

// The committed package icons come from the same drawing as the embedded one.
TEST(IconePadrao, IgualAoIconeDoPacote) {
  auto pacote = ler_png(ler_bytes(std::filesystem::path(ZELVO_ICONES_DIR) / "32x32.png"));
  ASSERT_TRUE(pacote.has_value()) << pacote.error();
  EXPECT_EQ(*pacote, *icone_padrao());
  // These files are only checked to be present and not empty; the 128x128@2x one is also decoded
  // below for its width.
  for (const char* nome : {"128x128.png", "128x128@2x.png", "icon.icns", "icon.ico"}) {
    EXPECT_FALSE(ler_bytes(std::filesystem::path(ZELVO_ICONES_DIR) / nome).empty()) << nome;
  }
  EXPECT_EQ(ler_png(ler_bytes(std::filesystem::path(ZELVO_ICONES_DIR) / "128x128@2x.png"))->largura,
            256u);
}

}  // namespace
}  // namespace zelvo
