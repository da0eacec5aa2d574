// The test program: the real program plus pages under zelvo://app/teste/ read from the test
// folder, a flag to load one of them in the main window, a few commands that drive the shell
// directly, and the first-paint time on stderr.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string_view>

#include "src/inicio.hpp"
#include "zelvo/core/json.hpp"

namespace {

using zelvo::interno::Recurso;
using zelvo::interno::Shell;

std::optional<Recurso> pagina_teste(std::string_view chave) {
  const std::string_view nome = chave.substr(std::string_view("/teste/").size());
  if (nome.empty() || nome.find("..") != std::string_view::npos) return std::nullopt;
  std::ifstream f(std::string(ZELVO_TESTE_PAGINAS) + "/" + std::string(nome), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  Recurso r;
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

std::string texto_de(const zelvo::json::Valor& args, std::string_view nome) {
  const zelvo::json::Valor* v = args.membro(nome);
  return v && v->como_texto() ? *v->como_texto() : std::string();
}

bool comando_teste(const zelvo::ChamadaComando& c, Shell& shell, zelvo::Respondedor& r) {
  if (!c.nome.starts_with("teste_")) return false;
  auto args = zelvo::json::analisar(c.argumentos);
  if (!args) {
    r.responder(std::unexpected(std::string("argumentos ilegíveis")));
    return true;
  }
  if (c.nome == "teste_relatar") {
    const zelvo::json::Valor* valor = args->membro("valor");
    std::fprintf(stderr, "zelvo-teste: %s %s\n", texto_de(*args, "chave").c_str(),
                 valor ? zelvo::json::escrever(*valor).c_str() : "null");
    r.responder(std::string("null"));
  } else if (c.nome == "teste_eco") {
    r.responder(c.argumentos);
  } else if (c.nome == "teste_falhar") {
    r.responder(std::unexpected(texto_de(*args, "texto")));
  } else if (c.nome == "teste_emitir") {
    shell.emitir(texto_de(*args, "evento"), texto_de(*args, "carga"));
    r.responder(std::string("null"));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  zelvo::interno::OpcoesShell opcoes;
  opcoes.fonte_teste = pagina_teste;
  opcoes.comando_teste = comando_teste;
  opcoes.medir_pintura = true;
  constexpr std::string_view FLAG = "--pagina-teste=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    if (a.starts_with(FLAG)) opcoes.pagina_principal = "teste/" + std::string(a.substr(FLAG.size()));
  }
  return zelvo::interno::rodar_zelvo(argc, argv, std::move(opcoes));
}
