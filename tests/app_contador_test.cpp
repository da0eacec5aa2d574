#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "zelvo/app/contador.hpp"
#include "zelvo/app/png.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

struct Px {
  int r, g, b, a;
  bool operator==(const Px&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Px pixel(const std::vector<std::uint8_t>& px, std::uint32_t lado, std::uint32_t x,
         std::uint32_t y) {
  const std::uint8_t* p = &px[(std::size_t{y} * lado + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

constexpr Px BRANCO{255, 255, 255, 255};
constexpr Px VERMELHO{217, 45, 32, 255};
constexpr Px VAZIO{0, 0, 0, 0};

// The lit pixels of a badge as text rows ('#' white, '.' anything else), for the window given.
std::vector<std::string> acesos(const std::vector<std::uint8_t>& selo, std::uint32_t lado,
                                std::uint32_t x0, std::uint32_t y0, std::uint32_t largura,
                                std::uint32_t altura) {
  std::vector<std::string> linhas;
  for (std::uint32_t y = y0; y < y0 + altura; ++y) {
    std::string l;
    for (std::uint32_t x = x0; x < x0 + largura; ++x) {
      const Px p = pixel(selo, lado, x, y);
      l += (p.r == 255 && p.g == 255 && p.b == 255) ? '#' : '.';
    }
    linhas.push_back(l);
  }
  return linhas;
}

TEST(DicaBandeja, ZeroUmEMuitos) {
  EXPECT_EQ(texto_dica_bandeja(0), "Zelvo — monitorando");
  EXPECT_EQ(texto_dica_bandeja(1), "Zelvo — 1 alerta não lido");
  EXPECT_EQ(texto_dica_bandeja(2), "Zelvo — 2 alertas não lidos");
  EXPECT_EQ(texto_dica_bandeja(10), "Zelvo — 10 alertas não lidos");
  EXPECT_EQ(texto_dica_bandeja(18446744073709551615u),
            "Zelvo — 18446744073709551615 alertas não lidos");
}

TEST(DicaBandeja, ErroNoBancoVemPrimeiro) {
  EXPECT_EQ(texto_dica_bandeja(0, true), "Zelvo — erro no banco de dados");
  EXPECT_EQ(texto_dica_bandeja(1, true), "Zelvo — erro no banco de dados · 1 alerta não lido");
  EXPECT_EQ(texto_dica_bandeja(3, true), "Zelvo — erro no banco de dados · 3 alertas não lidos");
  EXPECT_EQ(texto_dica_bandeja(3, false), "Zelvo — 3 alertas não lidos");
}

TEST(DesenharSelo, TresEmLado16) {
  const auto selo = desenhar_selo(3, 16);
  ASSERT_EQ(selo.size(), 16u * 16 * 4);
  // P 1: the digit 3 as 3 × 5 pixels at (6, 6).
  EXPECT_EQ(
      acesos(selo, 16, 5, 5, 5, 7),
      (std::vector<std::string>{".....", ".###.", "...#.", ".###.", "...#.", ".###.", "....."}));
  EXPECT_EQ(pixel(selo, 16, 6, 8), BRANCO);
  EXPECT_EQ(pixel(selo, 16, 8, 8), BRANCO);
  EXPECT_EQ(pixel(selo, 16, 6, 7), VERMELHO);
  // No sample of the corner falls in the disc; the centre has all 16.
  EXPECT_EQ(pixel(selo, 16, 0, 0), VAZIO);
  EXPECT_EQ(pixel(selo, 16, 15, 15), VAZIO);
  EXPECT_EQ(pixel(selo, 16, 3, 3).a, 255);
  EXPECT_EQ(pixel(selo, 16, 7, 1).a, 255);
}

TEST(DesenharSelo, NovePlusEmLado20) {
  const auto selo = desenhar_selo(12, 20);
  // "9+", P 2, 14 × 10 at (3, 5); the blank column gx 3 is x 9 and 10.
  const std::vector<std::string> esperado = {
      "######..........", "######..........", "##..##....##....", "##..##....##....",
      "######..######..", "######..######..", "....##....##....", "....##....##....",
      "######..........", "######..........",
  };
  std::vector<std::string> lido = acesos(selo, 20, 3, 5, 16, 10);
  EXPECT_EQ(lido, esperado);
  for (std::uint32_t y = 0; y < 20; ++y) {
    EXPECT_NE(pixel(selo, 20, 9, y), BRANCO) << y;
    EXPECT_NE(pixel(selo, 20, 10, y), BRANCO) << y;
  }
  EXPECT_EQ(acesos(desenhar_selo(1000, 20), 20, 0, 0, 20, 20), acesos(selo, 20, 0, 0, 20, 20));
}

TEST(DesenharSelo, BordaSuavizadaESimetrica) {
  const auto selo = desenhar_selo(1, 16);
  std::size_t parciais = 0;
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      const int a = pixel(selo, 16, x, y).a;
      // Every alpha is (k × 255) >> 4 for some k of 0 to 16.
      bool valido = false;
      for (unsigned k = 0; k <= 16; ++k) valido |= a == static_cast<int>((k * 255) >> 4);
      EXPECT_TRUE(valido) << x << "," << y << ": " << a;
      if (a > 0 && a < 255) ++parciais;
      EXPECT_EQ(a, pixel(selo, 16, 15 - x, y).a) << x << "," << y;
      EXPECT_EQ(a, pixel(selo, 16, x, 15 - y).a) << x << "," << y;
    }
  }
  EXPECT_GT(parciais, 0u);
  // (0, 4): of the 16 samples only the three nearest the disc's centre fall inside.
  EXPECT_EQ(pixel(selo, 16, 0, 4), (Px{217, 45, 32, (3 * 255) >> 4}));
}

TEST(DesenharSelo, LadosPequenos) {
  EXPECT_TRUE(desenhar_selo(5, 0).empty());
  // Side 1: P 1, the text larger than the badge starts at 0, so the one pixel is the top-left
  // of the 5 (lit); the four corner samples fall outside the disc of radius 0.5 (k 12).
  const auto um = desenhar_selo(5, 1);
  ASSERT_EQ(um.size(), 4u);
  EXPECT_EQ(pixel(um, 1, 0, 0), (Px{255, 255, 255, 191}));
  // Side 2: "9+" 7 × 5 overflows; pixel (0, 0) is the first column of the 9 (lit).
  const auto dois = desenhar_selo(10, 2);
  EXPECT_EQ(pixel(dois, 2, 0, 0).r, 255);
  EXPECT_EQ(pixel(dois, 2, 1, 0).r, 255);
  // Side 4: P 1 still (0.496 raised to 1); the 7 overflows from (0, 0) and the disc clips it.
  const auto quatro = desenhar_selo(7, 4);
  EXPECT_EQ(acesos(quatro, 4, 0, 0, 4, 4),
            (std::vector<std::string>{"###.", "..#.", "..#.", "..#."}));
  EXPECT_EQ(pixel(quatro, 4, 3, 0), (Px{217, 45, 32, (6 * 255) >> 4}));  // past the text: red
}

TEST(MesclarSelo, RegraDaMistura) {
  ImagemRgba icone{3, 1, {10, 20, 30, 40, 100, 150, 200, 250, 0, 0, 0, 0}};
  // Badge pixels: alpha 0, alpha 128, alpha 255, laid as the first row of a side-3 badge at
  // (0, 0). The badge is made whole at once: growing a shorter vector trips g++ 12's -O3
  // -Warray-bounds.
  const std::uint8_t linha[] = {255, 255, 255, 0, 217, 45, 32, 128, 255, 255, 255, 255};
  std::vector<std::uint8_t> selo(3 * 3 * 4, 0);
  std::ranges::copy(linha, selo.begin());
  mesclar_selo(icone, selo, 3, 0, 0);
  EXPECT_EQ(icone.pixels[0], 10);  // alpha 0 leaves the icon pixel
  EXPECT_EQ(icone.pixels[3], 40);
  // (217·128 + 100·127) / 255 = 158.7 → 158; (45·128 + 150·127)/255 = 97.3 → 97;
  // (32·128 + 200·127)/255 = 115.6 → 115; alpha max(250, 128).
  EXPECT_EQ(icone.pixels[4], 158);
  EXPECT_EQ(icone.pixels[5], 97);
  EXPECT_EQ(icone.pixels[6], 115);
  EXPECT_EQ(icone.pixels[7], 250);
  EXPECT_EQ(icone.pixels[8], 255);
  EXPECT_EQ(icone.pixels[11], 255);
}

TEST(MesclarSelo, ForaDoIconeNadaMuda) {
  ImagemRgba icone{2, 2, std::vector<std::uint8_t>(16, 7)};
  const ImagemRgba antes = icone;
  mesclar_selo(icone, desenhar_selo(1, 4), 4, 2, 2);  // wholly outside
  EXPECT_EQ(icone, antes);
  mesclar_selo(icone, desenhar_selo(1, 4), 4, -2, -2);  // its lower-right quarter covers the icon
  EXPECT_NE(icone, antes);
}

TEST(LadoDoSelo, BandejaEJanela) {
  EXPECT_EQ(lado_selo_bandeja(32, 32), 20u);  // 19.84
  EXPECT_EQ(lado_selo_bandeja(16, 16), 10u);  // 9.92
  EXPECT_EQ(lado_selo_bandeja(64, 48), 30u);  // 29.76, the smaller side
  EXPECT_EQ(lado_selo_janela(1.0), 16u);
  EXPECT_EQ(lado_selo_janela(1.25), 20u);
  EXPECT_EQ(lado_selo_janela(1.03125), 17u);  // 16.5, half away from zero
  EXPECT_EQ(lado_selo_janela(std::nullopt), 16u);
  EXPECT_EQ(lado_selo_janela(-1.0), 0u);
  EXPECT_EQ(lado_selo_janela(1e300), 4294967295u);
}

ImagemRgba icone_liso(std::uint32_t lado) {
  ImagemRgba i{lado, lado, {}};
  for (std::uint32_t k = 0; k < lado * lado; ++k) {
    i.pixels.insert(i.pixels.end(), {20, 110, 90, 255});
  }
  return i;
}

TEST(IconeComSelo, BandejaNoCantoInferiorDireito) {
  const ImagemRgba base = icone_liso(32);
  EXPECT_EQ(icone_bandeja_com_selo(base, 0), base);
  const ImagemRgba com = icone_bandeja_com_selo(base, 4);
  ImagemRgba esperado = base;
  mesclar_selo(esperado, desenhar_selo(4, 20), 20, 12, 12);
  EXPECT_EQ(com, esperado);
  // Outside (12, 12)..(31, 31) nothing changed.
  for (std::uint32_t y = 0; y < 32; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      if (x >= 12 && y >= 12) continue;
      EXPECT_EQ(pixel(com.pixels, 32, x, y), (Px{20, 110, 90, 255})) << x << "," << y;
    }
  }
  const ImagemRgba pequeno = icone_bandeja_com_selo(icone_liso(16), 2);
  ImagemRgba esperado16 = icone_liso(16);
  mesclar_selo(esperado16, desenhar_selo(2, 10), 10, 6, 6);
  EXPECT_EQ(pequeno, esperado16);
}

TEST(IconeComSelo, JanelaComSeloDe16VezesAEscalaAteMetadeDoIcone) {
  EXPECT_EQ(icone_janela_com_selo(icone_liso(64), 0, 2.0), icone_liso(64));
  struct Caso {
    std::uint32_t icone;
    std::optional<double> escala;
    std::uint32_t lado;  // the badge's side in the lower-right corner
  };
  // The program's own icon is 32 px at every scale: from scale 2 on, a badge of 16 × scale
  // would cover all of it.
  for (const Caso& c :
       {Caso{32, 1.0, 16}, Caso{32, 2.0, 16}, Caso{32, 3.0, 16}, Caso{32, std::nullopt, 16},
        Caso{64, 1.25, 20}, Caso{64, 2.0, 32}, Caso{64, 3.0, 32}, Caso{16, 3.0, 8}}) {
    const ImagemRgba base = icone_liso(c.icone);
    ImagemRgba esperado = base;
    const std::int64_t canto = std::int64_t{c.icone} - c.lado;
    mesclar_selo(esperado, desenhar_selo(11, c.lado), c.lado, canto, canto);
    const ImagemRgba com = icone_janela_com_selo(base, 11, c.escala);
    EXPECT_EQ(com, esperado) << c.icone << " px, escala " << c.escala.value_or(0);
    // The icon's upper-left quarter is the icon's own, never the badge's.
    EXPECT_EQ(pixel(com.pixels, c.icone, c.icone / 2 - 1, c.icone / 2 - 1), (Px{20, 110, 90, 255}));
  }
}

TEST(IconesBandeja, OnzeArquivosComOsSelosCertos) {
  const auto pasta = std::filesystem::path(::testing::TempDir()) /
                     ("icones-" + std::to_string(::getpid())) / "icones";
  std::filesystem::remove_all(pasta.parent_path());
  const ImagemRgba base = icone_liso(32);
  auto privada = PastaPrivada::abrir(pasta);
  ASSERT_TRUE(privada.has_value()) << privada.error();
  auto icones = escrever_icones_bandeja(base, *privada);
  ASSERT_TRUE(icones.has_value()) << icones.error();
  EXPECT_EQ(icones->pasta, pasta);
  EXPECT_EQ(icones->nome_para(0), "zelvo-bandeja-0");
  EXPECT_EQ(icones->nome_para(9), "zelvo-bandeja-9");
  EXPECT_EQ(icones->nome_para(10), icones->nome_para(12345));
  struct stat info {};
  ASSERT_EQ(::stat(pasta.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  std::size_t arquivos = 0;
  for (const auto& e : std::filesystem::directory_iterator(pasta)) {
    (void)e;
    ++arquivos;
  }
  EXPECT_EQ(arquivos, NUMERO_ICONES_BANDEJA);  // no temporary left behind
  for (std::uint64_t n : {0u, 1u, 7u, 9u, 10u}) {
    const std::vector<std::uint8_t> bytes =
        testes::ler_bytes(pasta / (icones->nome_para(n) + ".png"));
    auto lida = ler_png(bytes);
    ASSERT_TRUE(lida.has_value()) << lida.error();
    EXPECT_EQ(*lida, icone_bandeja_com_selo(base, n)) << n;
  }
  // Writing again replaces every file.
  EXPECT_TRUE(escrever_icones_bandeja(icone_liso(16), *privada).has_value());
  std::filesystem::remove_all(pasta.parent_path());
}

// Names left in the icons' folder: a link to the user's own file where an icon or its temporary
// file goes, another user's old temporary file, and the folder itself swapped for a link after it
// was opened. The user's files keep their bytes, and the icons land in the folder that was
// checked.
TEST(IconesBandeja, NadaEscritoAtravesDeUmNomeDeixadoNaPasta) {
  testes::PastaDeTeste base;
  const std::string notas = "as notas do usuário\n";
  base.arquivo("notas.txt", notas);
  auto privada = PastaPrivada::abrir(base / "icones");
  ASSERT_TRUE(privada.has_value()) << privada.error();
  const std::string pid = std::to_string(::getpid());
  const auto icones = base / "icones";
  std::filesystem::create_symlink(base / "notas.txt", icones / "zelvo-bandeja-0.png");
  std::filesystem::create_symlink(base / "notas.txt",
                                  icones / ("zelvo-bandeja-1.png." + pid + ".tmp"));
  base.arquivo("icones/zelvo-bandeja-2.png." + pid + ".tmp", "antigo");
  std::filesystem::rename(icones, base / "checada");
  std::filesystem::create_directory(base / "outra");
  std::filesystem::create_directory_symlink(base / "outra", icones);

  auto escritos = escrever_icones_bandeja(icone_liso(16), *privada);
  ASSERT_TRUE(escritos.has_value()) << escritos.error();
  EXPECT_EQ(testes::ler_arquivo(base / "notas.txt"), notas);
  EXPECT_TRUE(std::filesystem::is_empty(base / "outra"));
  EXPECT_EQ(testes::ler_arquivo(base / "checada" / ("zelvo-bandeja-2.png." + pid + ".tmp")),
            "antigo");
  for (std::uint64_t n = 0; n < NUMERO_ICONES_BANDEJA; ++n) {
    const auto arquivo = base / "checada" / (escritos->nome_para(n) + ".png");
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(arquivo)))
        << arquivo;
    auto lida = ler_png(testes::ler_bytes(arquivo));
    ASSERT_TRUE(lida.has_value()) << arquivo << ": " << lida.error();
    EXPECT_EQ(*lida, icone_bandeja_com_selo(icone_liso(16), n)) << n;
  }
}

}  // namespace
}  // namespace zelvo
