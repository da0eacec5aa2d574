#pragma once
// PNG files read into and written from RGBA pictures (libpng).

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "zelvo/app/imagem.hpp"

namespace zelvo {

// Any PNG colour type and depth comes back as 8-bit RGBA; a picture without alpha gets 255.
[[nodiscard]] std::expected<ImagemRgba, std::string> ler_png(std::span<const std::uint8_t> bytes);

// An 8-bit RGBA PNG of the picture.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> escrever_png(
    const ImagemRgba& imagem);

}  // namespace zelvo
