#pragma once
// The two built-in alert sounds and their playback on the default ALSA device.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zelvo {

// One built-in sound: its name and the complete bytes of its WAV file, in read-only data.
struct Som {
  std::string_view nome;
  std::span<const std::uint8_t> wav;
};

// "plim" (27,342 samples) and "sino" (48,510), both PCM mono 16-bit at 44,100 Hz.
extern const std::array<Som, 2> SONS;

// The sound of exactly that name (same case, no spaces); none for any other text.
const Som* achar_som(std::string_view nome);

// The PCM form of a WAV file held in memory; `amostras` points into the file's own bytes.
struct WavPcm {
  std::uint16_t canais = 0;
  std::uint32_t taxa = 0;
  std::uint16_t bits = 0;
  std::span<const std::uint8_t> amostras;
};

// Reads the "fmt " and "data" chunks of an uncompressed PCM file of 8 or 16 bits; none for
// anything else.
std::optional<WavPcm> ler_wav(std::span<const std::uint8_t> wav);

// Plays "plim" or "sino" on a thread of its own and returns at once; any other name plays
// nothing. A thread that cannot start ends the program.
void tocar_som(std::string_view nome);

// The sound thread's body: plays the file on the default device to its end. Without a device, or
// on any audio failure, it ends silently, printing nothing.
void rodar_som(std::span<const std::uint8_t> wav) noexcept;

}  // namespace zelvo
