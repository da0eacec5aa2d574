// Stand-ins until the shared pieces land; each keeps the contract of pecas.hpp.
#include "pecas.hpp"

#include <fstream>
#include <sstream>
#include <utility>

namespace zelvo::interno {

// Serves UI files from disk by key, draws a default icon in memory, and gives fixed answers for
// sound and autostart; the functions share no state.
std::optional<Recurso> recurso_embutido(std::string_view chave) {
  static constexpr std::pair<std::string_view, std::string_view> TIPOS[] = {
      {".html", "text/html; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
  };
  for (auto [ext, tipo] : TIPOS) {
    if (!chave.ends_with(ext)) continue;
    // The key is joined to the folder with no separator added, so "/a.css" needs its leading slash
    // unless ZELVO_UI_DIR ends in one.
    std::ifstream f(std::string(ZELVO_UI_DIR) + std::string(chave), std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream s;
    s << f.rdbuf();
    return Recurso{s.str(), std::string(tipo), ext == ".html"};
  }
  return std::nullopt;
}

std::optional<ImagemRgba> icone_padrao() {
  // The vector starts zeroed, so pixels outside the disc stay fully transparent.
  ImagemRgba i{32, 32, std::vector<std::uint8_t>(32 * 32 * 4)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The centre lies between pixels 15 and 16: at y=15, x=0 gives 240.5, over 240.25, and x=1
      // gives 210.5, inside.
      const double dx = x - 15.5, dy = y - 15.5;
      std::uint8_t* p = &i.pixels[(y * 32 + x) * 4];
      if (dx * dx + dy * dy <= 15.5 * 15.5) {
        p[0] = 20, p[1] = 140, p[2] = 90, p[3] = 255;
      }
    }
  return i;
}

void tocar_som(std::string_view) {}

// Enabling always reports an error, which agrees with the state query always answering false.
std::expected<void, std::string> ativar_inicio_sistema(const std::filesystem::path&) {
  return std::unexpected("início com o sistema indisponível");
}
std::expected<void, std::string> desativar_inicio_sistema() { return {}; }
std::expected<bool, std::string> inicio_sistema_ativo() { return false; }

}  // namespace zelvo::interno
