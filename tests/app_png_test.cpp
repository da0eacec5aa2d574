/*
 * Writes an image as PNG and reads it back, reads a fixed PNG without alpha, and checks that bad
 * input to either function comes back as an error value.
 */
#include <gtest/gtest.h>

#include "zelvo/app/png.hpp"

namespace zelvo {
namespace {

TEST(Png, IdaEVoltaSemPerda) {
  // Width, height, then four bytes a pixel: 3 × 2 × 4 = 24. The third pixel has blue 255 under
  // alpha 0, which premultiplying would lose.
  ImagemRgba im{3, 2, {255, 0, 0, 255, 0,   255, 0,   128, 0, 0, 255, 0,  //
                       1,   2, 3, 4,   250, 251, 252, 253, 9, 8, 7,   6}};
  auto png = escrever_png(im);
  ASSERT_TRUE(png.has_value()) << png.error();
  auto lida = ler_png(*png);
  ASSERT_TRUE(lida.has_value()) << lida.error();
  EXPECT_EQ(*lida, im);  // alpha stays straight, not premultiplied
}

TEST(Png, SemAlfaGanhaAlfaCheio) {
  // A 2 × 1 RGB PNG (colour type 2), written by hand with a stored deflate block.
  const std::vector<std::uint8_t> rgb = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x7b,
      0x40, 0xe8, 0xdd, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x01, 0x01, 0x07,
      0x00, 0xf8, 0xff, 0x00, 0x0a, 0x14, 0x1e, 0x28, 0x32, 0x3c, 0x02, 0x37, 0x00, 0xd3, 0x1d,
      0x22, 0xd0, 0xad, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  auto lida = ler_png(rgb);
  ASSERT_TRUE(lida.has_value()) << lida.error();
  // Two pixels of three bytes become eight bytes, with 255 after each triple.
  EXPECT_EQ(*lida, (ImagemRgba{2, 1, {10, 20, 30, 255, 40, 50, 60, 255}}));
}

TEST(Png, ErrosSaoTextos) {
  const std::vector<std::uint8_t> lixo = {1, 2, 3, 4};
  EXPECT_FALSE(ler_png(lixo).has_value());
  // A 2 × 2 image needs 16 bytes and gets 3.
  EXPECT_FALSE(escrever_png(ImagemRgba{2, 2, {0, 0, 0}}).has_value());
  EXPECT_FALSE(escrever_png(ImagemRgba{}).has_value());
}

}  // namespace
}  // namespace zelvo
