#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "zelvo/app/sons.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

// A 16-bit sample of the data, little-endian.
int amostra(std::span<const std::uint8_t> b, std::size_t i) {
  return static_cast<std::int16_t>(b[i] | b[i + 1] << 8);
}

TEST(Sons, CabecalhosETamanhosDosDoisArquivos) {
  // The 44 bytes before the samples, as a player expects them: the RIFF size, a 16-byte PCM
  // format chunk (mono, 44,100 Hz, 88,200 bytes a second, 2-byte frames, 16 bits), the data size.
  const std::string formato_pcm(
      "WAVEfmt "
      "\x10\x00\x00\x00"
      "\x01\x00"
      "\x01\x00"
      "\x44\xAC\x00\x00"
      "\x88\x58\x01\x00"
      "\x02\x00"
      "\x10\x00"
      "data",
      32);
  struct Esperado {
    const char* nome;
    std::size_t bytes;
    std::uint32_t amostras;
    std::string cabecalho;
  };
  const Esperado esperados[] = {
      {"plim", 54728, 27342,
       std::string("RIFF\xC0\xD5\x00\x00", 8) + formato_pcm + std::string("\x9C\xD5\x00\x00", 4)},
      {"sino", 97064, 48510,
       std::string("RIFF\x20\x7B\x01\x00", 8) + formato_pcm + std::string("\xFC\x7A\x01\x00", 4)},
  };
  ASSERT_EQ(SONS.size(), 2u);
  for (std::size_t i = 0; i < SONS.size(); ++i) {
    const auto& e = esperados[i];
    const auto w = SONS[i].wav;
    EXPECT_EQ(SONS[i].nome, e.nome);
    ASSERT_EQ(w.size(), e.bytes) << e.nome;
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(w.data()), 44), e.cabecalho) << e.nome;

    const auto pcm = ler_wav(w);
    ASSERT_TRUE(pcm.has_value()) << e.nome;
    EXPECT_EQ(pcm->canais, 1);
    EXPECT_EQ(pcm->taxa, 44100u);
    EXPECT_EQ(pcm->bits, 16);
    EXPECT_EQ(pcm->amostras.size(), e.amostras * 2u);
    EXPECT_EQ(pcm->amostras.data(), w.data() + 44);  // read in place, never copied
  }
}

TEST(Sons, SaoAudiveisEAcabamEmSilencio) {
  for (const Som& s : SONS) {
    const auto pcm = ler_wav(s.wav);
    ASSERT_TRUE(pcm.has_value());
    int pico = 0;
    for (std::size_t i = 0; i + 1 < pcm->amostras.size(); i += 2) {
      pico = std::max(pico, std::abs(amostra(pcm->amostras, i)));
    }
    EXPECT_GT(pico, 8000) << s.nome;
    EXPECT_LT(pico, 32767) << s.nome;  // no clipping
    EXPECT_EQ(amostra(pcm->amostras, pcm->amostras.size() - 2), 0) << s.nome;
  }
}

TEST(Sons, SoOsNomesExatos) {
  ASSERT_NE(achar_som("plim"), nullptr);
  EXPECT_EQ(achar_som("plim")->nome, "plim");
  EXPECT_EQ(achar_som("sino")->nome, "sino");
  for (const char* outro : {"Plim", "plim ", " sino", "SINO", "nenhum", ""}) {
    EXPECT_EQ(achar_som(outro), nullptr) << outro;
    tocar_som(outro);  // plays nothing and returns
  }
}

TEST(LerWav, RecusaOQueNaoEPcmLegivel) {
  std::vector<std::uint8_t> bom(SONS[0].wav.begin(), SONS[0].wav.end());
  EXPECT_TRUE(ler_wav(bom).has_value());
  auto alterado = [&](std::size_t i, std::uint8_t v) {
    auto c = bom;
    c[i] = v;
    return c;
  };
  EXPECT_FALSE(ler_wav(alterado(0, 'X')).has_value());    // not RIFF
  EXPECT_FALSE(ler_wav(alterado(20, 3)).has_value());     // float, not PCM
  EXPECT_FALSE(ler_wav(alterado(34, 24)).has_value());    // 24 bits
  EXPECT_FALSE(ler_wav(alterado(43, 0x7f)).has_value());  // data longer than the file
  EXPECT_FALSE(ler_wav(std::span(bom).first(30)).has_value());
  // An unknown chunk of odd length before "data" is skipped with its pad byte.
  std::vector<std::uint8_t> com_lista(bom.begin(), bom.begin() + 36);
  for (char c : std::string("LIST\x03\x00\x00\x00"
                            "abc\x00",
                            12))
    com_lista.push_back(c);
  com_lista.insert(com_lista.end(), bom.begin() + 36, bom.end());
  const auto lido = ler_wav(com_lista);
  ASSERT_TRUE(lido.has_value());
  EXPECT_EQ(lido->amostras.size(), 27342u * 2);
}

// An ALSA set-up of its own for the tests: a HOME whose .asoundrc says what "default" is, or a
// whole configuration file in place of the system's. alsa-lib keeps its configuration for the
// process until its top files change, so every test of the process uses the same folder.
class AlsaDeTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    pasta_ = std::filesystem::path(::testing::TempDir()) / ("alsa-" + std::to_string(::getpid()));
    std::filesystem::remove_all(pasta_);
    std::filesystem::create_directories(pasta_);
    guardar("HOME", home_);
    guardar("ALSA_CONFIG_PATH", config_);
  }
  void TearDown() override {
    restaurar("HOME", home_);
    restaurar("ALSA_CONFIG_PATH", config_);
    std::filesystem::remove_all(pasta_);
  }

  // "default" writes every frame it receives into `gravado()`.
  void default_em_arquivo() {
    ::unsetenv("ALSA_CONFIG_PATH");
    ::setenv("HOME", pasta_.c_str(), 1);
    std::ofstream(pasta_ / ".asoundrc")
        << "pcm.!default {\n  type file\n  slave.pcm { type null }\n  file \"" << gravado().string()
        << "\"\n  format \"raw\"\n}\n";
  }

  std::filesystem::path gravado() const { return pasta_ / "saida.raw"; }
  std::filesystem::path pasta_;

  std::string ler_gravado() const { return testes::ler_arquivo(gravado()); }

 private:
  static void guardar(const char* nome, std::optional<std::string>& onde) {
    if (const char* v = std::getenv(nome)) onde = v;
  }
  static void restaurar(const char* nome, const std::optional<std::string>& valor) {
    if (valor) {
      ::setenv(nome, valor->c_str(), 1);
    } else {
      ::unsetenv(nome);
    }
  }
  std::optional<std::string> home_, config_;
};

std::string amostras_de(const Som& s) {
  const auto pcm = ler_wav(s.wav);
  return std::string(reinterpret_cast<const char*>(pcm->amostras.data()), pcm->amostras.size());
}

TEST_F(AlsaDeTeste, OArquivoGravadoTemExatamenteAsAmostras) {
  default_em_arquivo();
  rodar_som(achar_som("plim")->wav);
  const std::string gravado = ler_gravado();
  EXPECT_EQ(gravado.size(), 54684u);
  EXPECT_TRUE(gravado == amostras_de(*achar_som("plim")));
}

TEST_F(AlsaDeTeste, TocarSomNaoEsperaEToca) {
  default_em_arquivo();
  const auto inicio = std::chrono::steady_clock::now();
  tocar_som("sino");
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(200));
  const std::string esperado = amostras_de(*achar_som("sino"));
  // The thread is detached: wait for its file to be complete.
  std::string gravado;
  for (int i = 0; i < 200 && gravado.size() < esperado.size(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gravado = ler_gravado();
  }
  EXPECT_EQ(gravado.size(), 97020u);
  EXPECT_TRUE(gravado == esperado);
  // Let the thread close its device before the folder goes.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(AlsaDeTeste, SemDispositivoSilencioSemMensagemNemEspera) {
  ::setenv("HOME", pasta_.c_str(), 1);
  const auto config = pasta_ / "asound.conf";
  std::ofstream(config) << "pcm.!default {\n  type hw\n  card 63\n}\n";
  ::setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
  ::testing::internal::CaptureStderr();
  const auto inicio = std::chrono::steady_clock::now();
  rodar_som(achar_som("plim")->wav);
  const auto tempo = std::chrono::steady_clock::now() - inicio;
  const std::string saida = ::testing::internal::GetCapturedStderr();
  EXPECT_LT(tempo, std::chrono::seconds(1));
  EXPECT_EQ(saida, "");
}

}  // namespace
}  // namespace zelvo
