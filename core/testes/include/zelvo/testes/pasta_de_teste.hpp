#pragma once
// The tests' scratch folder and the reading of a whole file, shared by the tests of every layer.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::testes {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class PastaDeTeste {
 public:
  PastaDeTeste();
  PastaDeTeste(const PastaDeTeste&) = delete;
  PastaDeTeste& operator=(const PastaDeTeste&) = delete;
  ~PastaDeTeste();

  const std::filesystem::path& caminho() const { return caminho_; }
  std::filesystem::path operator/(std::string_view nome) const { return caminho_ / nome; }

  // Writes `corpo` under "#!/bin/sh" as an executable file; creates missing folders.
  std::filesystem::path script(std::string_view nome, std::string_view corpo) const;
  // Writes a plain file; creates missing folders.
  std::filesystem::path arquivo(std::string_view nome, std::string_view conteudo) const;
  // Makes a FIFO that a script reads (`/bin/cat portao > /dev/null`) to wait, without any time
  // bound, until the test calls `abrir_portao` on it.
  std::filesystem::path portao(std::string_view nome) const;

 private:
  std::filesystem::path caminho_;
};

// The whole file; empty when it cannot be read.
std::string ler_arquivo(const std::filesystem::path& p);
std::vector<std::uint8_t> ler_bytes(const std::filesystem::path& p);

// Lets the script waiting on `portao` go on. Opening the FIFO for writing waits until the script
// has opened it for reading, so all the script did before that is done when this returns.
void abrir_portao(const std::filesystem::path& portao);

}  // namespace zelvo::testes
