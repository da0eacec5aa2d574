#pragma once
// Test helpers of the AI layer: a fixed environment and a scratch folder where small shell
// scripts stand in for the AI tool, node and the terminal emulators.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/ia/ambiente.hpp"

namespace zelvo::testes {

class AmbienteFixo final : public Ambiente {
 public:
  std::map<std::string, std::string, std::less<>> variaveis;
  std::string temporaria = "/tmp";

  std::optional<std::string> variavel(std::string_view nome) const override;
  std::string pasta_temporaria() const override { return temporaria; }
};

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

std::string ler_arquivo(const std::filesystem::path& p);

// Lets the script waiting on `portao` go on. Opening the FIFO for writing waits until the script
// has opened it for reading, so all the script did before that is done when this returns.
void abrir_portao(const std::filesystem::path& portao);

}  // namespace zelvo::testes
