/*
 * Plays a named sound through ALSA without holding up the caller. tocar_som finds the name in SONS
 * and starts a detached thread on rodar_som, which parses the WAV bytes with ler_wav and writes
 * the samples to the default device. In that thread a failure just ends the playing, with no
 * report. The parsed samples are a view into the WAV bytes, so those must stay alive until the
 * playing ends.
 */
#include "zelvo/app/sons.hpp"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <mutex>
#include <system_error>
#include <thread>

#include "zelvo/core/verificar.hpp"

namespace zelvo {

const Som* achar_som(std::string_view nome) {
  for (const Som& s : SONS) {
    if (s.nome == nome) return &s;
  }
  return nullptr;
}

namespace {

// Little-endian, and the caller must have checked that i + 3 is in range. Each byte is widened
// first, because shifting a promoted int by 24 could reach its sign bit.
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t i) {
  return std::uint32_t{b[i]} | std::uint32_t{b[i + 1]} << 8 | std::uint32_t{b[i + 2]} << 16 |
         std::uint32_t{b[i + 3]} << 24;
}

// Low byte first: 0x44 0xAC gives 0xAC44, or 44100.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t i) {
  return static_cast<std::uint16_t>(b[i] | b[i + 1] << 8);
}

bool etiqueta(std::span<const std::uint8_t> b, std::size_t i, std::string_view t) {
  return std::string_view(reinterpret_cast<const char*>(b.data() + i), 4) == t;
}

}  // namespace

std::optional<WavPcm> ler_wav(std::span<const std::uint8_t> wav) {
  if (wav.size() < 12 || !etiqueta(wav, 0, "RIFF") || !etiqueta(wav, 8, "WAVE")) {
    return std::nullopt;
  }
  std::optional<WavPcm> formato;
  std::size_t i = 12;
  while (i + 8 <= wav.size()) {
    const std::uint32_t tamanho = u32(wav, i + 4);
    const std::size_t corpo = i + 8;
    // Compared by subtraction, which cannot wrap since the loop checked i + 8; corpo + tamanho
    // could, where size_t has 32 bits.
    if (tamanho > wav.size() - corpo) return std::nullopt;
    if (etiqueta(wav, i, "fmt ")) {
      if (tamanho < 16 || u16(wav, corpo) != 1) return std::nullopt;  // PCM only
      WavPcm f;
      f.canais = u16(wav, corpo + 2);
      f.taxa = u32(wav, corpo + 4);
      f.bits = u16(wav, corpo + 14);
      // Refusing zero channels and odd bit depths also keeps `quadro` below from being zero.
      if (f.canais == 0 || f.canais > 8 || f.taxa == 0 || (f.bits != 8 && f.bits != 16)) {
        return std::nullopt;
      }
      formato = f;
    } else if (etiqueta(wav, i, "data")) {
      if (!formato) return std::nullopt;
      // One sample for every channel. Stereo at 16 bits makes 4 bytes, so 1003 bytes of data are
      // cut to 1000.
      const std::size_t quadro = std::size_t{formato->canais} * (formato->bits / 8);
      formato->amostras = wav.subspan(corpo, tamanho - tamanho % quadro);
      return formato;
    }
    i = corpo + tamanho + (tamanho & 1);  // chunks are padded to an even length
  }
  return std::nullopt;
}

namespace {

// alsa-lib reports a missing card on standard error by itself; the program must stay quiet.
void erro_alsa_silencioso(const char*, int, const char*, int, const char*, ...) {}

// Owns an open handle and closes it on every return path; copying is deleted so that it is closed
// once.
class PcmAlsa {
 public:
  explicit PcmAlsa(snd_pcm_t* pcm) : pcm_(pcm) {}
  PcmAlsa(const PcmAlsa&) = delete;
  PcmAlsa& operator=(const PcmAlsa&) = delete;
  ~PcmAlsa() { snd_pcm_close(pcm_); }
  snd_pcm_t* get() const { return pcm_; }

 private:
  snd_pcm_t* pcm_;
};

}  // namespace

void rodar_som(std::span<const std::uint8_t> wav) noexcept {
  static std::once_flag silenciado;
  std::call_once(silenciado, [] { snd_lib_error_set_handler(erro_alsa_silencioso); });

  const std::optional<WavPcm> pcm = ler_wav(wav);
  if (!pcm) return;
  snd_pcm_t* bruto = nullptr;
  // Opened without blocking, so a device held by someone else is a failure, not a wait.
  if (snd_pcm_open(&bruto, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  PcmAlsa saida(bruto);
  // Back to blocking, so that snd_pcm_writei waits for room in the buffer.
  if (snd_pcm_nonblock(saida.get(), 0) < 0) return;
  const snd_pcm_format_t formato = pcm->bits == 16 ? SND_PCM_FORMAT_S16_LE : SND_PCM_FORMAT_U8;
  if (snd_pcm_set_params(saida.get(), formato, SND_PCM_ACCESS_RW_INTERLEAVED, pcm->canais,
                         pcm->taxa, 1, 200000) < 0) {
    return;
  }
  const std::size_t quadro = std::size_t{pcm->canais} * (pcm->bits / 8);
  const std::uint8_t* dados = pcm->amostras.data();
  snd_pcm_uframes_t restantes = pcm->amostras.size() / quadro;
  while (restantes > 0) {
    snd_pcm_sframes_t escritos = snd_pcm_writei(saida.get(), dados, restantes);
    if (escritos < 0) {
      if (snd_pcm_recover(saida.get(), static_cast<int>(escritos), 1) < 0) return;
      // Recovered, for example from an underrun: the same frames are tried again.
      continue;
    }
    // A write may take fewer frames than asked, so advance by what was taken, in bytes here and in
    // frames below.
    dados += static_cast<std::size_t>(escritos) * quadro;
    restantes -= static_cast<snd_pcm_uframes_t>(escritos);
  }
  // Waits for the queued frames to be heard; closing at once would cut off the end.
  snd_pcm_drain(saida.get());
}

void tocar_som(std::string_view nome) {
  const Som* som = achar_som(nome);
  if (som == nullptr) return;
  try {
    std::thread(rodar_som, som->wav).detach();
  } catch (const std::system_error& e) {
    falha_fatal("failed to spawn thread", e.what());
  }
}

}  // namespace zelvo
