/*
 * Decodes the default icon's PNG into RGBA pixels, replacing decoder errors with one fixed text.
 */
#include "zelvo/app/icone.hpp"

#include "zelvo/app/png.hpp"

namespace zelvo {

std::expected<ImagemRgba, std::string> icone_padrao() {
  auto imagem = ler_png(png_icone_padrao());
  if (!imagem) return std::unexpected("ícone padrão do app");
  return std::move(*imagem);
}

}  // namespace zelvo
