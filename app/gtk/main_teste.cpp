// The test program: the real program plus pages under zelvo://app/teste/ read from the test
// folder, flags to load them in the two windows, a few commands that drive the shell directly,
// orders read from a file on SIGUSR2, the first-paint time, where the pop-up was placed and the
// texts of a start-up failure's dialog on stderr, and the mode WebKitWebDriver drives.
#include <glib-unix.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "corrida_indicador.hpp"
#include "src/inicio.hpp"
#include "zelvo/app/arquivos_ui.hpp"
#include "zelvo/app/sons.hpp"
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
  r.tipo = std::string(zelvo::tipo_conteudo_ui(nome));
  r.html = nome.ends_with(".html");
  return r;
}

std::string texto_de(const zelvo::json::Valor& args, std::string_view nome) {
  const zelvo::json::Valor* v = args.membro(nome);
  return v && v->como_texto() ? *v->como_texto() : std::string();
}

double numero_de(const zelvo::json::Valor& args, std::string_view nome) {
  const zelvo::json::Valor* v = args.membro(nome);
  return v ? v->como_f64().value_or(0) : 0;
}

void responder(zelvo::Respondedor& r, const std::expected<void, std::string>& feito) {
  if (feito) {
    r.responder(std::string("null"));
  } else {
    r.responder(std::unexpected(feito.error()));
  }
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
  } else if (c.nome == "teste_eco_de_outra_thread") {
    // As the asynchronous commands answer: from a task, after the dispatcher has returned.
    std::thread([r = std::move(r), eco = c.argumentos]() mutable { r.responder(eco); }).detach();
  } else if (c.nome == "teste_falhar") {
    r.responder(std::unexpected(texto_de(*args, "texto")));
  } else if (c.nome == "teste_emitir") {
    shell.emitir(texto_de(*args, "evento"), texto_de(*args, "carga"));
    r.responder(std::string("null"));
  } else if (c.nome == "teste_conteudo") {
    zelvo::ConteudoPopup copia;
    if (auto fila = shell.fila()->travar()) copia = **fila;
    r.responder(zelvo::json_conteudo_popup(copia));
  } else if (c.nome == "teste_posicionar") {
    responder(r, shell.posicionar_janela_popup(numero_de(*args, "altura")));
  } else if (c.nome == "teste_fechar") {
    shell.fechar_janela_popup();
    r.responder(std::string("null"));
  } else {
    return false;
  }
  return true;
}

// One order per line: "popup N", "fechar", "contador N", "link ADDRESS", "som NAME",
// "wav NAME PATH", "emitir WINDOW EVENT" (no payload).
void cumprir(Shell& shell, const std::string& linha) {
  std::istringstream s(linha);
  std::string ordem;
  s >> ordem;
  std::string resto;
  std::getline(s >> std::ws, resto);
  if (ordem == "popup") {
    std::vector<zelvo::ItemPopup> itens;
    const int n = std::atoi(resto.c_str());
    for (int i = 1; i <= n; ++i) {
      itens.push_back({i, "Oferta de teste " + std::to_string(i), "R$ 229,90",
                       "preço abaixo do teto · Amazon",
                       "https://example.invalid/" + std::to_string(i)});
    }
    shell.mostrar_no_popup(std::move(itens));
  } else if (ordem == "fechar") {
    shell.fechar_janela_popup();
  } else if (ordem == "contador") {
    shell.atualizar_contador(std::strtoull(resto.c_str(), nullptr, 10));
  } else if (ordem == "link") {
    const auto feito = shell.abrir_link(resto);
    std::fprintf(stderr, "zelvo-teste: link %s\n", feito ? "aberto" : feito.error().c_str());
  } else if (ordem == "som") {
    shell.tocar_som(resto);
  } else if (ordem == "emitir") {
    std::istringstream partes(resto);
    std::string janela, evento;
    partes >> janela >> evento;
    shell.emitir_para(janela, evento, "null");
  } else if (ordem == "wav") {
    // "wav NAME PATH": the embedded file, for comparison with what the device received.
    std::istringstream partes(resto);
    std::string nome, caminho;
    partes >> nome >> caminho;
    if (const zelvo::Som* som = zelvo::achar_som(nome)) {
      std::ofstream f(caminho, std::ios::binary);
      f.write(reinterpret_cast<const char*>(som->wav.data()),
              static_cast<std::streamsize>(som->wav.size()));
    }
  }
}

void juntar_textos(GtkWidget* w, std::vector<std::string>& textos) {
  if (GTK_IS_LABEL(w)) {
    const char* t = gtk_label_get_text(GTK_LABEL(w));
    if (t != nullptr && *t != '\0') textos.emplace_back(t);
  }
  if (GTK_IS_CONTAINER(w)) {
    gtk_container_forall(
        GTK_CONTAINER(w),
        [](GtkWidget* filho, gpointer d) {
          juntar_textos(filho, *static_cast<std::vector<std::string>*>(d));
        },
        &textos);
  }
}

// Every text the dialog shows, as one JSON list, in the order of its widget tree.
void relatar_dialogo(GtkWidget* dialogo) {
  std::vector<std::string> textos;
  juntar_textos(dialogo, textos);
  zelvo::json::Escritor e;
  e.lista();
  for (const std::string& t : textos) e.texto(t);
  e.fim_lista();
  std::fprintf(stderr, "zelvo-teste: falha %s\n", e.resultado().c_str());
}

gboolean ao_usr2(gpointer dados) {
  auto* shell = static_cast<Shell*>(dados);
  const char* arquivo = std::getenv("ZELVO_TESTE_ORDENS");
  if (!arquivo) return G_SOURCE_CONTINUE;
  std::ifstream f(arquivo);
  for (std::string linha; std::getline(f, linha);) {
    if (!linha.empty()) cumprir(*shell, linha);
  }
  std::fprintf(stderr, "zelvo-teste: ordens cumpridas\n");
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  zelvo::interno::OpcoesShell opcoes;
  opcoes.fonte_teste = pagina_teste;
  opcoes.comando_teste = comando_teste;
  opcoes.medir_pintura = true;
  opcoes.ao_mudar_bandeja = [](zelvo::Bandeja b) {
    constexpr std::array<const char*, 3> NOMES = {"desconhecida", "ausente", "presente"};
    std::fprintf(stderr, "zelvo-teste: bandeja %s\n", NOMES[static_cast<std::size_t>(b)]);
  };
  opcoes.ao_mostrar_falha = relatar_dialogo;
  // The window is mapped before its page has drawn: where it was put is the test's sign that it is
  // there to be pointed at.
  opcoes.ao_posicionar_popup = [](const GdkRectangle& r) {
    std::fprintf(stderr, "zelvo-teste: posto %d,%d,%d,%d\n", r.x, r.y, r.width, r.height);
  };
  opcoes.ao_configurar = [](Shell& shell) {
    // Not SIGUSR1: the web engine suspends threads with it for its garbage collector, and a
    // handler of ours there leaves the collector waiting for good once the driver is attached.
    g_unix_signal_add(SIGUSR2, ao_usr2, &shell);
    std::fprintf(stderr, "zelvo-teste: pronto\n");
  };
  constexpr std::string_view PRINCIPAL = "--pagina-teste=";
  constexpr std::string_view POPUP = "--popup-teste=";
  constexpr std::string_view CORRIDA = "--indicador-perde-a-corrida";
  // WebDriver automation and the developer extras, and no single-instance check: the driver
  // starts a program of its own for every session.
  constexpr std::string_view AUTOMACAO = "--automacao";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    if (a.starts_with(PRINCIPAL)) {
      opcoes.pagina_principal = "teste/" + std::string(a.substr(PRINCIPAL.size()));
    }
    if (a.starts_with(POPUP)) opcoes.pagina_popup = "teste/" + std::string(a.substr(POPUP.size()));
    if (a == CORRIDA) zelvo::interno::fazer_indicador_perder_a_corrida();
    if (a == AUTOMACAO) opcoes.automacao = true;
  }
  return zelvo::interno::rodar_zelvo(argc, argv, std::move(opcoes));
}
