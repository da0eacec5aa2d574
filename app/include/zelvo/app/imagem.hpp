#pragma once
// An RGBA picture as the badges and the icons use it: 4 bytes per pixel in the order red, green,
// blue, alpha (not premultiplied), rows from top to bottom with no padding between them.

#include <cstdint>
#include <vector>

namespace zelvo {

struct ImagemRgba {
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  std::vector<std::uint8_t> pixels;  // largura × altura × 4 bytes

  bool operator==(const ImagemRgba&) const = default;
};

}  // namespace zelvo
