// The test program: the real program plus pages under zelvo://app/teste/ read from the test
// folder, a flag to load one of them in the main window, and the first-paint time on stderr.
#include <fstream>
#include <sstream>
#include <string_view>

#include "src/inicio.hpp"

namespace {

std::optional<zelvo::interno::Recurso> pagina_teste(std::string_view chave) {
  const std::string_view nome = chave.substr(std::string_view("/teste/").size());
  if (nome.empty() || nome.find("..") != std::string_view::npos) return std::nullopt;
  std::ifstream f(std::string(ZELVO_TESTE_PAGINAS) + "/" + std::string(nome), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  zelvo::interno::Recurso r;
  r.bytes = s.str();
  if (nome.ends_with(".html")) {
    r.tipo = "text/html; charset=utf-8";
    r.html = true;
  } else if (nome.ends_with(".js")) {
    r.tipo = "text/javascript; charset=utf-8";
  } else {
    r.tipo = "text/plain; charset=utf-8";
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  zelvo::interno::OpcoesShell opcoes;
  opcoes.fonte_teste = pagina_teste;
  opcoes.medir_pintura = true;
  constexpr std::string_view FLAG = "--pagina-teste=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    if (a.starts_with(FLAG))
      opcoes.pagina_principal = "teste/" + std::string(a.substr(FLAG.size()));
  }
  return zelvo::interno::rodar_zelvo(argc, argv, std::move(opcoes));
}
