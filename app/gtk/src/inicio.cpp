#include "inicio.hpp"

#include <fmt/format.h>
#include <glib-unix.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <string>

#include "falha_inicio.hpp"
#include "gobjeto.hpp"
#include "zelvo/app/bandeja.hpp"
#include "zelvo/app/barramento.hpp"
#include "zelvo/app/icone.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/pasta_execucao.hpp"
#include "zelvo/app/trava_instancia.hpp"
#include "zelvo/core/pasta_execucao_usuario.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo::interno {

namespace {

constexpr std::size_t PILHA_CONTEXTO = 8 * 1024 * 1024;

// What the start-up takes from the built context.
struct Contexto {
  ImagemRgba icone;  // empty when the program has no icon
};

Contexto montar_contexto() {
  Contexto c;
  // Without it the tray cannot be built: the set-up step stops the start then.
  if (auto icone = icone_padrao()) c.icone = std::move(*icone);
  return c;
}

struct ThreadContexto {
  std::optional<Contexto> contexto;
};

void* montar_contexto_em_thread(void* dados) {
  auto* t = static_cast<ThreadContexto*>(dados);
  try {
    t->contexto = montar_contexto();
  } catch (...) {
    t->contexto.reset();
  }
  return nullptr;
}

std::optional<Contexto> contexto_em_thread() {
  pthread_attr_t atributos;
  pthread_attr_init(&atributos);
  pthread_attr_setstacksize(&atributos, PILHA_CONTEXTO);
  ThreadContexto dados;
  pthread_t thread;
  const int erro = pthread_create(&thread, &atributos, montar_contexto_em_thread, &dados);
  pthread_attr_destroy(&atributos);
  if (erro != 0) falha_fatal("unable to create thread with 8MiB stack", std::strerror(erro));
  pthread_join(thread, nullptr);
  return std::move(dados.contexto);
}

// The refusal's text when another process holds the lock.
std::expected<void, std::string> tomar_trava() {
  auto pasta = pasta_privada_execucao();
  if (!pasta) {
    std::fprintf(stderr, "zelvo: sem pasta privada para a trava: %s\n", pasta.error().c_str());
    return {};  // no lock to be had: run rather than refuse the user
  }
  auto trava = tomar_trava_instancia(*pasta);
  if (!trava) {
    if (trava.error().ocupada) return std::unexpected(trava.error().texto);
    std::fprintf(stderr, "zelvo: %s\n", trava.error().texto.c_str());
    return {};  // no lock to be had: run rather than refuse the user
  }
  (void)trava->soltar();  // held until the process ends
  return {};
}

struct Partida {
  std::shared_ptr<Shell> shell;
  bool minimizado = false;
  bool automacao = false;
  bool configurado = false;
  bool falhou = false;  // the start ends once its report is closed
};

gboolean ao_sinal(gpointer) { Shell::sair(0); }

[[noreturn]] void encerrar_inicio(Partida& p, const std::string& texto, int status) {
  p.falhou = true;
  relatar_falha_inicio(texto, p.shell->opcoes());
  Shell::sair(status);
}

// The desktop's own Quit (GNOME's dash and overview) activates the exported app.quit: without a
// tray it is the way out, as closing the window only minimises it.
void criar_acao_sair(GtkApplication* app, Shell& shell) {
  Objeto<GSimpleAction> sair(g_simple_action_new("quit", nullptr));
  g_signal_connect(sair.get(), "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer eu) {
                     static_cast<Shell*>(eu)->ao_menu(ITEM_SAIR.id);
                   }),
                   &shell);
  g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(sair.get()));
  // Application accelerators are looked up before the focused web view sees the key.
  const char* const teclas[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(app, "app.quit", teclas);
}

void ao_iniciar(GApplication* app, gpointer dados) {
  auto* p = static_cast<Partida*>(dados);
  if (!p->automacao) {
    // Another instance that no bus told of: the user is told why nothing else appears.
    if (auto trava = tomar_trava(); !trava) encerrar_inicio(*p, trava.error(), 0);
  }
  criar_acao_sair(GTK_APPLICATION(app), *p->shell);
  g_unix_signal_add(SIGTERM, ao_sinal, nullptr);
  g_unix_signal_add(SIGINT, ao_sinal, nullptr);
}

int ao_linha_de_comando(GApplication* app, GApplicationCommandLine* linha, gpointer dados) {
  auto* p = static_cast<Partida*>(dados);
  // A launch while the failure's report shows has no window to bring forward.
  if (p->falhou) return 0;
  if (g_application_command_line_get_is_remote(linha) || p->configurado) {
    // A second launch, with or without --minimizado, only brings the main window forward.
    p->shell->mostrar_janela_principal();
    return 0;
  }
  p->configurado = true;
  g_application_hold(app);
  p->shell->registrar_web();
  p->shell->criar_janela_principal();
  if (auto r = p->shell->configurar(p->minimizado); !r) {
    encerrar_inicio(*p, fmt::format("falha ao iniciar: {}", r.error()), 1);
  }
  if (p->shell->opcoes().ao_configurar) p->shell->opcoes().ao_configurar(*p->shell);
  return 0;
}

}  // namespace

int rodar_zelvo(int argc, char** argv, OpcoesShell base) {
  // GTK 3 cannot place a window on Wayland; XWayland serves there.
  gdk_set_allowed_backends("x11");

  Partida partida;
  partida.minimizado = tem_arg_minimizado(argc, argv);
  partida.automacao = base.automacao;

  std::optional<Contexto> contexto = contexto_em_thread();
  if (!contexto) {
    std::fputs("zelvo: falha ao criar o contexto do aplicativo\n", stderr);
    return 101;
  }

  if (!gtk_init_check(nullptr, nullptr)) {
    std::fputs("zelvo: nenhuma tela gráfica disponível (defina DISPLAY para um servidor X)\n",
               stderr);
    return 1;
  }
  {
    const auto pasta = pasta_privada_execucao();
    // The user learns once why the program's files are not where the session keeps them.
    if (auto recusa = execucao_recusada(variavel_do_processo)) {
      const std::string onde =
          pasta ? fmt::format("os arquivos de execução ficam em {}", pasta->caminho().string())
                : pasta.error();
      std::fprintf(stderr, "zelvo: %s; %s\n", recusa->c_str(), onde.c_str());
    }
    if (auto endereco = endereco_sem_barramento(variavel_do_processo, pasta ? &*pasta : nullptr)) {
      setenv("DBUS_SESSION_BUS_ADDRESS", endereco->c_str(), 1);
    }
  }

  auto flags = static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_COMMAND_LINE |
                                              (base.automacao ? G_APPLICATION_NON_UNIQUE : 0));
  GtkApplication* app = gtk_application_new(std::string(ID_APLICACAO).c_str(), flags);
  if (!app) falha_fatal("erro ao iniciar o app", "gtk_application_new");
  partida.shell = std::make_shared<Shell>(app, std::move(base), std::move(contexto->icone));
  g_signal_connect(app, "startup", G_CALLBACK(ao_iniciar), &partida);
  g_signal_connect(app, "command-line", G_CALLBACK(ao_linha_de_comando), &partida);
  const int status = g_application_run(G_APPLICATION(app), argc, argv);
  Shell::sair(status);
}

}  // namespace zelvo::interno
