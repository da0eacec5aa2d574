#pragma once
// Shared by the benchmarks that fill a database file: a private folder removed at the end, and
// opening a file where a failure ends the run.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "zelvo/store/banco.hpp"

namespace zelvo::bench {

class Pasta {
 public:
  Pasta() {
    std::string modelo = (std::filesystem::temp_directory_path() / "zelvo-bench-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) std::abort();
    caminho_ = modelo;
  }
  Pasta(const Pasta&) = delete;
  Pasta& operator=(const Pasta&) = delete;
  ~Pasta() {
    std::error_code ignorado;
    std::filesystem::remove_all(caminho_, ignorado);
  }
  const std::filesystem::path& caminho() const { return caminho_; }

 private:
  std::filesystem::path caminho_;
};

inline Banco abrir(const std::filesystem::path& arquivo) {
  auto b = abrir_banco(arquivo);
  if (!b) {
    std::fprintf(stderr, "%s\n", b.error().mensagem().c_str());
    std::abort();
  }
  return std::move(*b);
}

}  // namespace zelvo::bench
