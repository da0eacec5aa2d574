// Build-time tool: draws the program's icon (a white price tag on a green rounded square) at any
// size, by sampling each pixel on a fine grid.
//   gerar_icones --embutir SAIDA.cpp   the 32 × 32 PNG embedded as the default window icon
//   gerar_icones --pacote PASTA        the five package icons: 32x32.png, 128x128.png,
//                                      128x128@2x.png, icon.icns, icon.ico
//   gerar_icones --tema PASTA NOME     the icon theme's sizes, 16 to 256 px, as
//                                      PASTA/<n>x<n>/apps/NOME.png

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "zelvo/app/png.hpp"

namespace {

using zelvo::ImagemRgba;

struct P {
  double x, y;
};

bool no_retangulo_arredondado(P p, double min, double max, double raio) {
  const double cx = std::clamp(p.x, min + raio, max - raio);
  const double cy = std::clamp(p.y, min + raio, max - raio);
  const double dx = p.x - cx, dy = p.y - cy;
  return p.x >= min && p.x <= max && p.y >= min && p.y <= max && dx * dx + dy * dy <= raio * raio;
}

// The tag in its own frame: x along its axis, the point at the left.
bool na_etiqueta(P p) {
  // Turned 45° so the point faces up and left, centred a little below the middle.
  const double a = std::numbers::pi / 4;
  const double ux = p.x - 0.53, uy = p.y - 0.53;
  const double x = ux * std::cos(a) + uy * std::sin(a);
  const double y = -ux * std::sin(a) + uy * std::cos(a);
  const double meia = 0.17;
  const double corpo_inicio = -0.22, corpo_fim = 0.33, ponta = -0.40;
  bool dentro = false;
  if (x >= corpo_inicio && x <= corpo_fim && std::abs(y) <= meia) {
    dentro = true;
  } else if (x >= ponta && x < corpo_inicio) {
    dentro = std::abs(y) <= meia * (x - ponta) / (corpo_inicio - ponta);
  }
  const double fx = x + 0.20, fy = y;
  const bool furo = fx * fx + fy * fy <= 0.055 * 0.055;
  return dentro && !furo;
}

ImagemRgba desenhar(std::uint32_t lado) {
  ImagemRgba img{lado, lado, std::vector<std::uint8_t>(std::size_t{lado} * lado * 4)};
  const int n = lado <= 64 ? 8 : 4;
  for (std::uint32_t py = 0; py < lado; ++py) {
    for (std::uint32_t px = 0; px < lado; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < n; ++sy) {
        for (int sx = 0; sx < n; ++sx) {
          const P p{(px + (sx + 0.5) / n) / lado, (py + (sy + 0.5) / n) / lado};
          if (!no_retangulo_arredondado(p, 0.03, 0.97, 0.21)) continue;
          a += 1;
          if (na_etiqueta(p)) {
            r += 255, g += 255, b += 255;
          } else {
            // Green, lighter at the top.
            r += 18 - 8 * p.y, g += 168 - 50 * p.y, b += 128 - 35 * p.y;
          }
        }
      }
      std::uint8_t* d = &img.pixels[(std::size_t{py} * lado + px) * 4];
      if (a > 0) {
        d[0] = static_cast<std::uint8_t>(std::lround(r / a));
        d[1] = static_cast<std::uint8_t>(std::lround(g / a));
        d[2] = static_cast<std::uint8_t>(std::lround(b / a));
      }
      d[3] = static_cast<std::uint8_t>(std::lround(255 * a / (n * n)));
    }
  }
  return img;
}

std::vector<std::uint8_t> png(std::uint32_t lado) {
  auto bytes = zelvo::escrever_png(desenhar(lado));
  if (!bytes) {
    std::fprintf(stderr, "gerar_icones: %s\n", bytes.error().c_str());
    std::exit(1);
  }
  return *bytes;
}

void acrescentar_le(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void acrescentar_be(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int k = 3; k >= 0; --k) b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// Windows icon: a directory of PNG images.
std::vector<std::uint8_t> ico() {
  const std::uint32_t lados[] = {16, 24, 32, 48, 64, 256};
  std::vector<std::vector<std::uint8_t>> imagens;
  for (auto l : lados) imagens.push_back(png(l));
  std::vector<std::uint8_t> b;
  acrescentar_le(b, 0, 2);
  acrescentar_le(b, 1, 2);
  acrescentar_le(b, static_cast<std::uint32_t>(imagens.size()), 2);
  std::uint32_t deslocamento = 6 + 16 * static_cast<std::uint32_t>(imagens.size());
  for (std::size_t i = 0; i < imagens.size(); ++i) {
    b.push_back(static_cast<std::uint8_t>(lados[i] >= 256 ? 0 : lados[i]));
    b.push_back(static_cast<std::uint8_t>(lados[i] >= 256 ? 0 : lados[i]));
    b.push_back(0);
    b.push_back(0);
    acrescentar_le(b, 1, 2);
    acrescentar_le(b, 32, 2);
    acrescentar_le(b, static_cast<std::uint32_t>(imagens[i].size()), 4);
    acrescentar_le(b, deslocamento, 4);
    deslocamento += static_cast<std::uint32_t>(imagens[i].size());
  }
  for (const auto& im : imagens) b.insert(b.end(), im.begin(), im.end());
  return b;
}

// Apple icon: typed PNG entries.
std::vector<std::uint8_t> icns() {
  struct Entrada {
    const char* tipo;
    std::uint32_t lado;
  };
  const Entrada entradas[] = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                              {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
  std::vector<std::uint8_t> corpo;
  for (const auto& e : entradas) {
    const auto im = png(e.lado);
    corpo.insert(corpo.end(), e.tipo, e.tipo + 4);
    acrescentar_be(corpo, static_cast<std::uint32_t>(im.size() + 8));
    corpo.insert(corpo.end(), im.begin(), im.end());
  }
  std::vector<std::uint8_t> b = {'i', 'c', 'n', 's'};
  acrescentar_be(b, static_cast<std::uint32_t>(corpo.size() + 8));
  b.insert(b.end(), corpo.begin(), corpo.end());
  return b;
}

bool gravar(const std::filesystem::path& caminho, const std::vector<std::uint8_t>& b) {
  std::ofstream f(caminho, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  f.close();
  if (!f) std::fprintf(stderr, "gerar_icones: não foi possível gravar %s\n", caminho.c_str());
  return static_cast<bool>(f);
}

bool embutir(const std::filesystem::path& saida) {
  const auto im = png(32);
  std::ofstream f(saida, std::ios::trunc);
  f << "// Generated by gerar_icones at build time. Do not edit.\n"
       "#include \"zelvo/app/icone.hpp\"\n\n"
       "namespace zelvo {\nnamespace {\nconst std::uint8_t ICONE["
    << im.size() << "] = {";
  for (std::size_t i = 0; i < im.size(); ++i) {
    if (i % 24 == 0) f << "\n";
    f << static_cast<unsigned>(im[i]) << ",";
  }
  f << "\n};\n}  // namespace\n\n"
       "std::span<const std::uint8_t> png_icone_padrao() { return ICONE; }\n\n"
       "}  // namespace zelvo\n";
  f.close();
  if (!f) std::fprintf(stderr, "gerar_icones: não foi possível gravar %s\n", saida.c_str());
  return static_cast<bool>(f);
}

// The sizes desktops look up in the hicolor theme for menus, launchers and task switchers.
bool tema(const std::filesystem::path& pasta, const std::string& nome) {
  for (std::uint32_t lado : {16u, 24u, 32u, 48u, 64u, 128u, 256u}) {
    const auto destino = pasta / (std::to_string(lado) + "x" + std::to_string(lado)) / "apps";
    std::filesystem::create_directories(destino);
    if (!gravar(destino / (nome + ".png"), png(lado))) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--embutir") == 0) return embutir(argv[2]) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--pacote") == 0) {
    const std::filesystem::path pasta = argv[2];
    std::filesystem::create_directories(pasta);
    const bool ok = gravar(pasta / "32x32.png", png(32)) &&
                    gravar(pasta / "128x128.png", png(128)) &&
                    gravar(pasta / "128x128@2x.png", png(256)) &&
                    gravar(pasta / "icon.icns", icns()) && gravar(pasta / "icon.ico", ico());
    return ok ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--tema") == 0) return tema(argv[2], argv[3]) ? 0 : 1;
  std::fprintf(stderr,
               "uso: gerar_icones --embutir SAIDA.cpp | --pacote PASTA | --tema PASTA NOME\n");
  return 2;
}
