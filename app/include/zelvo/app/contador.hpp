#pragma once
// The unread count outside the main window: the tray's tooltip text, the red badge drawn pixel by
// pixel, the badged tray icons written as files (the indicator takes icons by name only) and the
// main window's own icon with the badge in its corner.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/app/imagem.hpp"
#include "zelvo/core/pasta_privada.hpp"

namespace zelvo {

// "Zelvo — monitorando", "Zelvo — 1 alerta não lido", "Zelvo — {} alertas não lidos". While the
// watcher's last cycle met a database error the title says so first, and the count, if any,
// follows.
std::string texto_dica_bandeja(std::uint64_t nao_vistos, bool falha_banco = false);

// A red disc of `lado` × `lado` RGBA pixels with the count in white (a digit, or "9+" from 10 on).
std::vector<std::uint8_t> desenhar_selo(std::uint64_t n, std::uint32_t lado);

// Blends a `lado` × `lado` badge into `icone` with its top-left pixel at (x, y); badge pixels that
// fall outside the icon are skipped.
void mesclar_selo(ImagemRgba& icone, const std::vector<std::uint8_t>& selo, std::uint32_t lado,
                  std::int64_t x, std::int64_t y);

// The tray badge's side for a W × H icon: min(W, H) × 0.62, rounded.
std::uint32_t lado_selo_bandeja(std::uint32_t largura, std::uint32_t altura);
// The window badge's side: the scale factor × 16, rounded; 16 when the scale is unknown.
std::uint32_t lado_selo_janela(std::optional<double> escala);

// The tray icon for the count: the plain icon at 0, else the badge in its lower-right corner.
ImagemRgba icone_bandeja_com_selo(const ImagemRgba& icone, std::uint64_t nao_vistos);
// The main window's icon for the count: the window badge in its lower-right corner, plain at 0;
// the badge covers at most half of the icon's side.
ImagemRgba icone_janela_com_selo(const ImagemRgba& icone, std::uint64_t nao_vistos,
                                 std::optional<double> escala);

// The eleven tray images: 0 (plain), 1 to 9, and one "9+" for every larger count.
inline constexpr std::size_t NUMERO_ICONES_BANDEJA = 11;

struct IconesBandeja {
  std::filesystem::path pasta;  // the icon theme path to give the indicator
  std::array<std::string, NUMERO_ICONES_BANDEJA> nomes;

  // The icon name for a count.
  const std::string& nome_para(std::uint64_t nao_vistos) const;
};

// Writes every tray image as "<name>.png" into `pasta`, each file replaced whole inside it, so
// that a reader never sees half of one and nothing is written through a name left in its place.
[[nodiscard]] std::expected<IconesBandeja, std::string> escrever_icones_bandeja(
    const ImagemRgba& icone, const PastaPrivada& pasta);

// Same, into the "icones" folder of the private runtime folder. Call it before the indicator is
// created: the tray hosts do not see icon files added later.
[[nodiscard]] std::expected<IconesBandeja, std::string> preparar_icones_bandeja(
    const ImagemRgba& icone);

}  // namespace zelvo
