#pragma once
// Shared by the fuzz targets: the input as text, and a broken property reported as a crash so
// that libFuzzer keeps the input that showed it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zelvo::fuzz {

inline std::string_view texto(const std::uint8_t* dados, std::size_t tamanho) {
  return {reinterpret_cast<const char*>(dados), tamanho};
}

[[noreturn]] inline void propriedade_quebrada(const char* qual) {
  std::fprintf(stderr, "propriedade quebrada: %s\n", qual);
  std::abort();
}

}  // namespace zelvo::fuzz
