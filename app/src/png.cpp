/*
 * Converts PNG bytes to RGBA pixels and back through libpng's simplified interface. Both
 * directions use tightly packed rows of four bytes per pixel and the same limit on each side, and
 * turn libpng's failures into error texts.
 */
#include "zelvo/app/png.hpp"

#include <png.h>

#include <cstring>
#include <limits>

namespace zelvo {
namespace {

// libpng's simplified interface keeps its error jumps inside the library; this owner releases
// whatever a read or a write left allocated, on every path.
class ImagemPng {
 public:
  ImagemPng() {
    // libpng expects a zeroed structure with its version set; the null inner pointer also lets the
    // destructor run when nothing was read.
    std::memset(&imagem_, 0, sizeof imagem_);
    imagem_.version = PNG_IMAGE_VERSION;
  }
  // A copy would share libpng's inner state, and both destructors would release it.
  ImagemPng(const ImagemPng&) = delete;
  ImagemPng& operator=(const ImagemPng&) = delete;
  ~ImagemPng() { png_image_free(&imagem_); }

  png_image* operator->() { return &imagem_; }
  png_image* get() { return &imagem_; }
  std::string mensagem() const { return imagem_.message; }

 private:
  png_image imagem_;
};

// 16384 pixels a side: a row is at most 65536 bytes and a whole image 1 GiB, so the row stride
// fits its 32-bit type.
constexpr std::uint32_t LIMITE_LADO = 1u << 14;

}  // namespace

std::expected<ImagemRgba, std::string> ler_png(std::span<const std::uint8_t> bytes) {
  ImagemPng png;
  if (png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size()) == 0) {
    return std::unexpected("PNG ilegível: " + png.mensagem());
  }
  // Set between the two read calls: the first fills in the file's own format, the second converts
  // to the one found here.
  png->format = PNG_FORMAT_RGBA;
  // Checked before the pixels are allocated, so a header alone cannot ask for a huge buffer.
  if (png->width == 0 || png->height == 0 || png->width > LIMITE_LADO ||
      png->height > LIMITE_LADO) {
    return std::unexpected("PNG de tamanho inaceitável");
  }
  ImagemRgba imagem;
  imagem.largura = png->width;
  imagem.altura = png->height;
  imagem.pixels.resize(std::size_t{imagem.largura} * imagem.altura * 4);
  const auto passo = static_cast<png_int_32>(imagem.largura * 4);
  if (png_image_finish_read(png.get(), nullptr, imagem.pixels.data(), passo, nullptr) == 0) {
    return std::unexpected("PNG ilegível: " + png.mensagem());
  }
  return imagem;
}

std::expected<std::vector<std::uint8_t>, std::string> escrever_png(const ImagemRgba& imagem) {
  // libpng gets only a pointer and a stride, so a buffer shorter than the stated size would be
  // read past its end.
  if (imagem.largura == 0 || imagem.altura == 0 || imagem.largura > LIMITE_LADO ||
      imagem.altura > LIMITE_LADO ||
      imagem.pixels.size() != std::size_t{imagem.largura} * imagem.altura * 4) {
    return std::unexpected("imagem RGBA inválida para PNG");
  }
  ImagemPng png;
  png->width = imagem.largura;
  png->height = imagem.altura;
  png->format = PNG_FORMAT_RGBA;
  const auto passo = static_cast<png_int_32>(imagem.largura * 4);
  png_alloc_size_t tamanho = 0;
  // The first pass only measures.
  if (png_image_write_to_memory(png.get(), nullptr, &tamanho, 0, imagem.pixels.data(), passo,
                                nullptr) == 0) {
    return std::unexpected("falha ao gravar PNG: " + png.mensagem());
  }
  std::vector<std::uint8_t> saida(tamanho);
  if (png_image_write_to_memory(png.get(), saida.data(), &tamanho, 0, imagem.pixels.data(), passo,
                                nullptr) == 0) {
    return std::unexpected("falha ao gravar PNG: " + png.mensagem());
  }
  // The second pass puts the number of bytes really written in tamanho.
  saida.resize(tamanho);
  return saida;
}

}  // namespace zelvo
