/*
 * Creates a uniquely named temporary folder, fills it with files, scripts and FIFOs for tests, and
 * deletes it when the object dies. Setup failures throw, so a test stops at the cause. Paths
 * handed out stop being valid with the object.
 */
#include "zelvo/testes/pasta_de_teste.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zelvo::testes {

namespace fs = std::filesystem;

PastaDeTeste::PastaDeTeste() {
  // mkdtemp replaces the X characters in place, so it needs this writable string, which then holds
  // the real path.
  std::string modelo = (fs::temp_directory_path() / "zelvo-teste-XXXXXX").string();
  if (::mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp");
  caminho_ = modelo;
}

PastaDeTeste::~PastaDeTeste() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(caminho_, ec);
}

fs::path PastaDeTeste::arquivo(std::string_view nome, std::string_view conteudo) const {
  const fs::path p = caminho_ / nome;
  fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
  if (!f) throw std::runtime_error("escrever " + p.string());
  return p;
}

fs::path PastaDeTeste::script(std::string_view nome, std::string_view corpo) const {
  const fs::path p = arquivo(nome, "#!/bin/sh\n" + std::string(corpo) + "\n");
  ::chmod(p.c_str(), 0755);
  return p;
}

fs::path PastaDeTeste::portao(std::string_view nome) const {
  const fs::path p = caminho_ / nome;
  fs::create_directories(p.parent_path());
  // mkfifo fails when the name already exists, so each gate needs its own name within the folder.
  if (::mkfifo(p.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + p.string());
  return p;
}

void abrir_portao(const fs::path& portao) {
  const int fd = ::open(portao.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("abrir " + portao.string());
  ::close(fd);
}

std::string ler_arquivo(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  // An unreadable or empty file inserts nothing, and the stream's text stays empty.
  s << f.rdbuf();
  return s.str();
}

std::vector<std::uint8_t> ler_bytes(const fs::path& p) {
  const std::string texto = ler_arquivo(p);
  return {texto.begin(), texto.end()};
}

}  // namespace zelvo::testes
