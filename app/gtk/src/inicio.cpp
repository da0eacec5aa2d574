#include "inicio.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <glib-unix.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <expected>
#include <string>

#include "falha_inicio.hpp"
#include "gobjeto.hpp"
#include "zelvo/app/bandeja.hpp"
#include "zelvo/app/icone.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/pasta_execucao.hpp"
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

// Without a session bus GLib would start one of its own that outlives the program; the
// single instance then rests on the lock alone.
void sem_barramento_sem_autolancar() {
  const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (endereco != nullptr && *endereco != '\0') return;
  const auto soquete = std::filesystem::path(g_get_user_runtime_dir()) / "bus";
  std::error_code ec;
  if (std::filesystem::exists(soquete, ec)) return;
  const std::string nenhum =
      fmt::format("unix:path={}", (soquete.parent_path() / "zelvo-sem-barramento").string());
  setenv("DBUS_SESSION_BUS_ADDRESS", nenhum.c_str(), 1);
}

// Held for the whole run, so that a second process is kept out even where no bus can tell it
// about the first one. The refusal's text when another process holds it.
std::expected<void, std::string> tomar_trava() {
  auto pasta = pasta_privada_execucao();
  if (!pasta) {
    std::fprintf(stderr, "zelvo: sem pasta privada para a trava: %s\n", pasta.error().c_str());
    return {};  // no lock to be had: run rather than refuse the user
  }
  const auto arquivo = *pasta / "instancia.lock";
  const int fd = ::open(arquivo.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::fprintf(stderr, "zelvo: não foi possível abrir a trava %s: %s\n", arquivo.c_str(),
                 std::strerror(errno));
    return {};  // no lock to be had: run rather than refuse the user
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return std::unexpected(fmt::format("o programa já está aberto (trava {})", arquivo.string()));
  }
  return {};  // the descriptor stays open until the process ends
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
  sem_barramento_sem_autolancar();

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
