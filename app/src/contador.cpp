/*
 * Draws the unread count as a round badge in RGBA pixels, blends it into the bottom right corner
 * of the tray and window icons, and words the tray's tooltip. Sizes are worked out first, then the
 * badge is drawn on a clear square and merged into a copy, so the icon passed in is never changed.
 * The tray's icons are all drawn ahead and written as PNG files, after which showing a count is
 * only a choice of name. Nothing is kept between calls.
 */
#include "zelvo/app/contador.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include "zelvo/app/pasta_execucao.hpp"
#include "zelvo/app/png.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {
namespace {

// 3 × 5 font: each row is 3 bits, 4 the left pixel, 2 the middle one, 1 the right one.
struct Glifo {
  char caractere;
  // Top row first. For '1', {2, 6, 2, 2, 7} lights the middle, then left and middle, the middle
  // twice, and the whole bottom row.
  std::array<std::uint8_t, 5> linhas;
};
constexpr std::array<Glifo, 10> FONTE_SELO = {{
    {'0', {7, 5, 5, 5, 7}},
    {'1', {2, 6, 2, 2, 7}},
    {'2', {7, 1, 7, 4, 7}},
    {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}},
    {'5', {7, 4, 7, 1, 7}},
    {'6', {7, 4, 7, 5, 7}},
    {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}},
    {'9', {7, 5, 7, 1, 7}},
}};
constexpr std::array<std::uint8_t, 5> GLIFO_OUTRO = {0, 2, 7, 2, 0};  // "+"

const std::array<std::uint8_t, 5>& linhas_do_glifo(char c) {
  for (const Glifo& g : FONTE_SELO) {
    if (g.caractere == c) return g.linhas;
  }
  return GLIFO_OUTRO;
}

constexpr std::array<std::uint8_t, 3> VERMELHO = {217, 45, 32};
constexpr std::array<std::uint8_t, 3> BRANCO = {255, 255, 255};

// Towards zero into 32 bits: negative or undefined gives 0, too large the largest value.
std::uint32_t cortar_u32(float v) {
  // Written as a negation so that NaN, which fails every comparison, also gives 0; casting it
  // would be undefined.
  if (!(v > 0.0f)) return 0;
  // The bound is 2^32 because a float cannot hold 4294967295 exactly.
  if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(v);
}

std::uint32_t arredondar_u32(double v) {
  if (!(v > 0.0)) return 0;
  const double r = std::round(v);
  // A double holds the largest 32-bit value exactly, so here it can be the bound itself.
  if (r >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

}  // namespace

std::string texto_dica_bandeja(std::uint64_t n, bool falha_banco) {
  const std::string nao_lidos =
      n == 1 ? std::string("1 alerta não lido") : fmt::format("{} alertas não lidos", n);
  if (falha_banco) {
    return n == 0 ? "Zelvo — erro no banco de dados"
                  : fmt::format("Zelvo — erro no banco de dados · {}", nao_lidos);
  }
  if (n == 0) return "Zelvo — monitorando";
  return "Zelvo — " + nao_lidos;
}

std::vector<std::uint8_t> desenhar_selo(std::uint64_t n, std::uint32_t lado) {
  const std::string texto = n < 10 ? std::string(1, static_cast<char>('0' + n)) : "9+";
  // Three columns for each character and a blank one between them: 3 for one character, 7 for
  // "9+".
  const std::uint64_t colunas = 4 * texto.size() - 1;

  const float lado_f = static_cast<float>(lado);
  const float por_largura = lado_f * 0.8f / static_cast<float>(colunas);
  const float por_altura = lado_f * 0.62f / 5.0f;
  // Side of one font pixel in whole image pixels, so the strokes stay even. At side 32 a single
  // digit allows 8.5 by width and 3.9 by height, giving 3; tiny badges still get 1.
  const std::uint64_t p = std::max<std::uint32_t>(cortar_u32(std::min(por_largura, por_altura)), 1);

  const std::uint64_t largura_texto = colunas * p;
  const std::uint64_t altura_texto = 5 * p;
  // The comparison keeps the unsigned subtraction from wrapping when the text is wider than the
  // badge.
  const std::uint64_t x0 = largura_texto > lado ? 0 : (lado - largura_texto) / 2;
  // The added 1 puts an odd spare row above the text: at side 16 with 5 rows of text, 6 rows are
  // left above and 5 below.
  const std::uint64_t y0 = altura_texto > lado ? 0 : (lado - altura_texto + 1) / 2;
  const std::uint64_t x1 = x0 + largura_texto;
  const std::uint64_t y1 = y0 + altura_texto;

  auto aceso = [&](std::uint64_t x, std::uint64_t y) {
    // Keeps the indexes below in range: past it, gx / 4 is a character of the text and gy is under
    // 5.
    if (y < y0 || y >= y1 || x < x0 || x >= x1) return false;
    const std::uint64_t gx = (x - x0) / p;
    const std::uint64_t gy = (y - y0) / p;
    const std::uint64_t coluna = gx % 4;
    if (coluna == 3) return false;  // the blank column between characters
    const std::uint8_t linha = linhas_do_glifo(texto[gx / 4])[gy];
    return (linha & (4u >> coluna)) != 0;
  };

  std::vector<std::uint8_t> pixels(std::size_t{lado} * lado * 4, 0);
  const float c = lado_f * 0.5f;
  const float raio2 = c * c;
  static constexpr float AMOSTRAS[4] = {0.125f, 0.375f, 0.625f, 0.875f};
  for (std::uint32_t y = 0; y < lado; ++y) {
    for (std::uint32_t x = 0; x < lado; ++x) {
      // Counts how many of 16 points in the pixel fall inside the disc; that share becomes the
      // alpha and smooths the edge.
      unsigned k = 0;
      for (float ay : AMOSTRAS) {
        const float dy = static_cast<float>(y) + ay - c;
        for (float ax : AMOSTRAS) {
          const float dx = static_cast<float>(x) + ax - c;
          if (dx * dx + dy * dy <= raio2) ++k;
        }
      }
      if (k == 0) continue;  // the disc comes first: a font pixel outside it stays clear
      const auto& cor = aceso(x, y) ? BRANCO : VERMELHO;
      std::uint8_t* px = &pixels[(std::size_t{y} * lado + x) * 4];
      px[0] = cor[0];
      px[1] = cor[1];
      px[2] = cor[2];
      // 16 points give 255 and 8 give 127. The colour is not multiplied by the alpha, which is
      // what the merge expects.
      px[3] = static_cast<std::uint8_t>((k * 255) >> 4);
    }
  }
  return pixels;
}

// `x` and `y` may be negative or lead past the icon; the part of the badge that falls outside is
// skipped.
void mesclar_selo(ImagemRgba& icone, const std::vector<std::uint8_t>& selo, std::uint32_t lado,
                  std::int64_t x, std::int64_t y) {
  if (selo.size() < std::size_t{lado} * lado * 4) return;
  for (std::uint32_t sy = 0; sy < lado; ++sy) {
    const std::int64_t iy = y + sy;
    if (iy < 0 || iy >= icone.altura) continue;
    for (std::uint32_t sx = 0; sx < lado; ++sx) {
      const std::int64_t ix = x + sx;
      if (ix < 0 || ix >= icone.largura) continue;
      const std::uint8_t* s = &selo[(std::size_t{sy} * lado + sx) * 4];
      const unsigned a = s[3];
      if (a == 0) continue;
      std::uint8_t* d = &icone.pixels[(static_cast<std::size_t>(iy) * icone.largura +
                                       static_cast<std::size_t>(ix)) *
                                      4];
      for (int canal = 0; canal < 3; ++canal) {
        // The weights add up to 255, so the result fits a byte: 217 at alpha 127 over 100 gives
        // 40359 / 255 = 158.
        d[canal] = static_cast<std::uint8_t>((s[canal] * a + d[canal] * (255 - a)) / 255);
      }
      // The larger alpha wins, so an opaque icon stays opaque under the badge's soft edge.
      d[3] = static_cast<std::uint8_t>(std::max<unsigned>(d[3], a));
    }
  }
}

// Taken from the shorter side, so the badge fits an icon that is not square: 32 by 32 gives 19.84,
// rounded to 20.
std::uint32_t lado_selo_bandeja(std::uint32_t largura, std::uint32_t altura) {
  const float lado = static_cast<float>(std::min(largura, altura)) * 0.62f;
  const float r = std::round(lado);
  if (r >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

// An unknown scale counts as 1. A scale of 1.5 gives 24, and a negative or undefined one gives 0,
// which draws no badge.
std::uint32_t lado_selo_janela(std::optional<double> escala) {
  if (!escala) return 16;
  return arredondar_u32(*escala * 16.0);
}

namespace {

ImagemRgba com_selo_no_canto(const ImagemRgba& icone, std::uint64_t n, std::uint32_t lado) {
  ImagemRgba copia = icone;
  // Zero has to stop here, because desenhar_selo would draw a "0".
  if (n == 0 || lado == 0) return copia;
  // Widened to signed 64 bits before subtracting, so a badge larger than the icon gets a negative
  // origin, which the merge clips, and not a huge one.
  mesclar_selo(copia, desenhar_selo(n, lado), lado, std::int64_t{icone.largura} - lado,
               std::int64_t{icone.altura} - lado);
  return copia;
}

}  // namespace

ImagemRgba icone_bandeja_com_selo(const ImagemRgba& icone, std::uint64_t n) {
  return com_selo_no_canto(icone, n, lado_selo_bandeja(icone.largura, icone.altura));
}

ImagemRgba icone_janela_com_selo(const ImagemRgba& icone, std::uint64_t n,
                                 std::optional<double> escala) {
  // The icon stays 32 px whatever the screen's scale, so a badge of 16 px times the scale would
  // grow over it (the whole icon at scale 2): it keeps the half of the icon's side it has at
  // scale 1.
  const std::uint32_t lado =
      std::min(lado_selo_janela(escala), std::min(icone.largura, icone.altura) / 2);
  return com_selo_no_canto(icone, n, lado);
}

const std::string& IconesBandeja::nome_para(std::uint64_t n) const {
  // Counts beyond the last icon share it, so the index never leaves the array.
  return nomes[std::min<std::uint64_t>(n, NUMERO_ICONES_BANDEJA - 1)];
}

std::expected<IconesBandeja, std::string> escrever_icones_bandeja(const ImagemRgba& icone,
                                                                  const PastaPrivada& pasta) {
  IconesBandeja icones;
  icones.pasta = pasta.caminho();
  for (std::size_t n = 0; n < NUMERO_ICONES_BANDEJA; ++n) {
    icones.nomes[n] = n + 1 < NUMERO_ICONES_BANDEJA ? fmt::format("zelvo-bandeja-{}", n)
                                                    : std::string("zelvo-bandeja-9mais");
    ZELVO_TENTAR(const auto png, escrever_png(icone_bandeja_com_selo(icone, n)));
    // Only a view of the PNG's bytes, valid while `png` lives, so it is used within the same turn
    // of the loop.
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    // The first failure returns its error, so a caller gets the names of the full set or none.
    ZELVO_TENTAR_VOID(pasta.gravar(icones.nomes[n] + ".png", bytes, "o ícone"));
  }
  return icones;
}

std::expected<IconesBandeja, std::string> preparar_icones_bandeja(const ImagemRgba& icone) {
  ZELVO_TENTAR(const auto execucao, pasta_privada_execucao());
  ZELVO_TENTAR(const auto pasta, execucao.subpasta("icones"));
  return escrever_icones_bandeja(icone, pasta);
}

}  // namespace zelvo
