/*
 * Joins the back end to the GTK windows, tray icon and web pages. Calls that touch a widget or a
 * page are packed with a shared reference to the shell and run on the main thread, most without
 * waiting; those that return a window or tray answer block until it is there. Start-up goes
 * through `configurar`, which makes the pop-up queue, opens the back end, builds the tray and then
 * places the main window. The unread count and the database failure flag are atomics, so any
 * thread may set them, and the main thread reads them when it redraws.
 */
#include "shell.hpp"

#include <fmt/format.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

#include "gobjeto.hpp"
#include "zelvo/app/abertura.hpp"
#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/bandeja.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/inicio_sistema.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/pausa.hpp"
#include "zelvo/app/sons.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo::interno {

namespace {

// Runs `f` on the main thread and waits for its result.
template <typename T>
T no_principal_esperando(std::function<T()> f) {
  // On the main thread `f` runs in place, because waiting there for a task that the same thread
  // must run would never end.
  if (na_thread_principal()) return f();
  // Shared so that the lambda stays copyable, which a captured std::promise would prevent, and so
  // that the promise lives until the task has run.
  auto promessa = std::make_shared<std::promise<T>>();
  auto futuro = promessa->get_future();
  no_principal([promessa, f = std::move(f)] { promessa->set_value(f()); });
  // Blocks the caller, which therefore must not hold a lock that the main thread may want.
  return futuro.get();
}

}  // namespace

// Members are built in the header's order, so the options, the icon and both atomics exist before
// the parts that receive them. The shell must then be owned by a shared_ptr, since nearly every
// hop calls `shared_from_this`.
Shell::Shell(GtkApplication* app, OpcoesShell opcoes, ImagemRgba icone)
    : opcoes_(std::move(opcoes)),
      icone_(std::move(icone)),
      paginas_(*this, app, opcoes_),
      janelas_(paginas_, opcoes_, icone_),
      presenca_([this](Bandeja agora) { bandeja_mudou(agora); },
                [this] { icone_bandeja_.refazer_indicador(); }),
      icone_bandeja_(contador_, falha_banco_, presenca_,
                     [this](std::string_view id) { ao_menu(id); }) {
  marcar_thread_principal();
}

Shell::~Shell() = default;

void Shell::sair(int status) {
  // The watcher may be inside a cycle; nothing is written at exit, so it is not waited for.
  std::fflush(stdout);
  std::fflush(stderr);
  // Skips destructors, atexit handlers and stdio's own flushing, hence the two flushes above.
  _exit(status);
}

void Shell::emitir(std::string_view evento, std::string carga_json) {
  // The task may run after the caller's string_view has died, so it owns copies of the texts.
  no_principal(
      [eu = shared_from_this(), evento = std::string(evento), carga = std::move(carga_json)] {
        for (Vista* v : {eu->paginas_.principal(), eu->paginas_.popup()}) {
          if (v) eu->paginas_.chamar_pagina(*v, evento, carga);
        }
      });
}

void Shell::emitir_para(std::string_view janela, std::string_view evento, std::string carga_json) {
  no_principal([eu = shared_from_this(), janela = std::string(janela), evento = std::string(evento),
                carga = std::move(carga_json)] {
    if (Vista* v = eu->paginas_.vista(janela)) eu->paginas_.chamar_pagina(*v, evento, carga);
  });
}

void Shell::mostrar_no_popup(std::vector<ItemPopup> itens) {
  // The queue is null until `configurar` makes it; lines arriving earlier are dropped.
  if (itens.empty() || !fila_) return;
  std::string carga;
  {
    // The payload is built under the lock, and the lock is released before the hop to the main
    // thread.
    auto fila = fila_->travar();
    if (!fila) return;
    carga = json_conteudo_popup(empurrar_no_popup(**fila, std::move(itens)));
  }
  no_principal([eu = shared_from_this(), carga = std::move(carga)] {
    Vista* popup = eu->paginas_.popup();
    // Without a usable page the payload is not sent; the queue already holds the lines for the new
    // page to fetch.
    if (popup && !popup->sem_processo) {
      eu->paginas_.chamar_pagina(*popup, EVENTO_POPUP, carga);
      eu->janelas_.mostrar_popup();
    } else {
      // The new page asks for the content itself once it has loaded.
      eu->janelas_.carregar_popup();
    }
  });
}

void Shell::fechar_janela_popup() {
  // Emptied on the calling thread, before the hide is requested. If the lock cannot be had, the
  // window is still hidden.
  if (fila_) {
    if (auto fila = fila_->travar()) **fila = ConteudoPopup{};
  }
  no_principal([eu = shared_from_this()] {
    if (Vista* popup = eu->paginas_.popup()) gtk_widget_hide(popup->janela);
  });
}

std::expected<void, std::string> Shell::posicionar_janela_popup(double altura) {
  return no_principal_esperando<std::expected<void, std::string>>(
      [eu = shared_from_this(), altura] { return eu->janelas_.posicionar_agora(altura); });
}

void Shell::mostrar_janela_principal() {
  no_principal([eu = shared_from_this()] {
    eu->janelas_.mostrar_principal();
    eu->aplicar_contador();
  });
}

// The qualifier picks the free function; without it the method would call itself.
void Shell::tocar_som(std::string_view nome) { zelvo::tocar_som(nome); }

void Shell::atualizar_contador(std::uint64_t nao_vistos) {
  // Stored before the hop, and read again when the task runs: after quick updates to 3 and 5, both
  // redraws may show 5.
  contador_.store(nao_vistos, std::memory_order_relaxed);
  no_principal([eu = shared_from_this()] { eu->aplicar_contador(); });
}

void Shell::marcar_falha_banco(bool com_falha) {
  // `exchange` gives the previous value, so a second `true` in a row returns here and causes no
  // redraw.
  if (falha_banco_.exchange(com_falha, std::memory_order_relaxed) == com_falha) return;
  no_principal([eu = shared_from_this()] { eu->aplicar_contador(); });
}

bool Shell::falha_banco_marcada() { return falha_banco_.load(std::memory_order_relaxed); }

void Shell::aplicar_contador() {
  const std::uint64_t n = contador_.load(std::memory_order_relaxed);
  icone_bandeja_.mostrar_contador(n);
  janelas_.mostrar_selo(n);
}

void Shell::marcar_item_pausa(bool marcado) {
  no_principal(
      [eu = shared_from_this(), marcado] { eu->icone_bandeja_.marcar_item_pausa(marcado); });
}

std::expected<void, std::string> Shell::abrir_link(std::string_view link) {
  // GIO needs a null-terminated string, which a string_view does not promise.
  const std::string endereco(link);
  GError* e = nullptr;
  // GIO hands the address to the default handler as one argument of its command: no shell.
  if (!g_app_info_launch_default_for_uri(endereco.c_str(), nullptr, &e)) {
    ErroG erro(e);
    return std::unexpected(fmt::format("não foi possível abrir o link: {}",
                                       erro ? erro->message : "erro desconhecido"));
  }
  return {};
}

std::expected<void, std::string> Shell::ativar_inicio_sistema() {
  return ativar_inicio_sistema_usuario();
}
std::expected<void, std::string> Shell::desativar_inicio_sistema() {
  return desativar_inicio_sistema_usuario();
}
std::expected<bool, std::string> Shell::inicio_sistema_ativo() {
  return inicio_sistema_usuario_ativo();
}

bool Shell::bandeja_presente() {
  return no_principal_esperando<bool>(
      [eu = shared_from_this()] { return eu->presenca_.bandeja() == Bandeja::presente; });
}

std::expected<void, std::string> Shell::configurar(bool minimizado) {
  paginas_.definir_minimizado(minimizado);
  // Must come before `abrir_aplicacao`, which starts the watcher: its thread may call
  // `mostrar_no_popup` at once.
  fila_ = std::make_unique<FilaPopup>();
  ZELVO_TENTAR(Abertura abertura, abrir_aplicacao(shared_from_this()));
  estado_ = std::move(abertura.estado);

  if (icone_.pixels.empty()) falha_fatal("ícone padrão do app");
  if (auto bandeja = icone_bandeja_.criar_bandeja(icone_, abertura.pausado); !bandeja) {
    return bandeja;
  }
  atualizar_contador(abertura.nao_vistos);
  configurado_ = true;
  if (minimizado) {
    janelas_.iniciar_minimizada(presenca_.bandeja());
  } else {
    mostrar_janela_principal();
  }
  return {};
}

void Shell::criar_janela_principal() {
  janelas_.criar_janela_principal();
  aplicar_contador();
}

void Shell::bandeja_mudou(Bandeja agora) {
  if (opcoes_.ao_mudar_bandeja) opcoes_.ao_mudar_bandeja(agora);
  // Sent before set-up ends too; the event is dropped if the main window has no view when the task
  // runs.
  emitir_para(JANELA_PRINCIPAL, EVENTO_BANDEJA, agora == Bandeja::presente ? "true" : "false");
  // Until the set-up ends, the start has not placed the window yet: it does so at the end.
  if (configurado_) janelas_.ajustar_principal(agora);
}

void Shell::ao_menu(std::string_view id) {
  switch (ao_clicar_menu_bandeja(id)) {
    case AcaoBandeja::sair:
      // No break is needed, as `sair` never returns.
      sair(0);
    case AcaoBandeja::mostrar_janela:
      mostrar_janela_principal();
      return;
    case AcaoBandeja::escanear:
      if (estado_) (void)estado_->canal_vigia.enviar(AvisoVigia::escanear_agora);
      return;
    case AcaoBandeja::alternar_pausa:
      // The tick read here is already the state the user wants; with no value, nothing changes.
      if (const auto marcada = icone_bandeja_.pausa_marcada()) alternar_pausa(*marcada);
      return;
    case AcaoBandeja::nada:
      return;
  }
}

// A click on an unticked item arrives as true: the tick is put back to false, while true is passed
// on to be stored.
void Shell::alternar_pausa(bool pausado) {
  if (!estado_) return;
  // GTK has ticked the item already; it shows the stored state until the write is done.
  icone_bandeja_.marcar_item_pausa(!pausado);
  pausar_pela_bandeja(shared_from_this(), *estado_, pausado);
}

}  // namespace zelvo::interno
