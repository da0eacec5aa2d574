#pragma once
// The program's own icon, embedded as a PNG: the default window icon, the base of the tray icons
// and of the badged main-window icon.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "zelvo/app/imagem.hpp"

namespace zelvo {

// The embedded 32 × 32 PNG.
std::span<const std::uint8_t> png_icone_padrao();

// The icon as RGBA; the error "ícone padrão do app" when it cannot be read, which stops the start.
[[nodiscard]] std::expected<ImagemRgba, std::string> icone_padrao();

}  // namespace zelvo
