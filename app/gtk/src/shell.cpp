#include "shell.hpp"

#include <fmt/format.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

#include "gobjeto.hpp"
#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/bandeja.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/inicio_sistema.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/pausa.hpp"
#include "zelvo/app/sons.hpp"
#include "zelvo/app/vigia.hpp"
#include "zelvo/core/verificar.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"

namespace zelvo::interno {

// The pop-up's size is fixed by equal minimum and maximum hints, as GTK does for a window that
// is not resizable; GTK's own way would keep the web view's natural height, which never shrinks.
void fixar_tamanho(GtkWindow* janela, int largura, int altura) {
  GdkGeometry g{};
  g.min_width = g.max_width = largura;
  g.min_height = g.max_height = altura;
  gtk_window_set_geometry_hints(janela, nullptr, &g,
                                static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

namespace {

// Runs `f` on the main thread and waits for its result.
template <typename T>
T no_principal_esperando(std::function<T()> f) {
  if (na_thread_principal()) return f();
  auto promessa = std::make_shared<std::promise<T>>();
  auto futuro = promessa->get_future();
  no_principal([promessa, f = std::move(f)] { promessa->set_value(f()); });
  return futuro.get();
}

}  // namespace

Shell::Shell(GtkApplication* app, OpcoesShell opcoes, ImagemRgba icone)
    : app_(app), opcoes_(std::move(opcoes)), icone_(std::move(icone)) {
  marcar_thread_principal();
}

Shell::~Shell() = default;

void Shell::sair(int status) {
  // The watcher may be inside a cycle; nothing is written at exit, so it is not waited for.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

void Shell::emitir(std::string_view evento, std::string carga_json) {
  no_principal(
      [eu = shared_from_this(), evento = std::string(evento), carga = std::move(carga_json)] {
        for (Vista* v : {eu->principal_.get(), eu->popup_.get()}) {
          if (v) eu->chamar_pagina(*v, evento, carga);
        }
      });
}

void Shell::emitir_para(std::string_view janela, std::string_view evento, std::string carga_json) {
  no_principal([eu = shared_from_this(), janela = std::string(janela), evento = std::string(evento),
                carga = std::move(carga_json)] {
    if (Vista* v = eu->vista(janela)) eu->chamar_pagina(*v, evento, carga);
  });
}

void Shell::mostrar_no_popup(std::vector<ItemPopup> itens) {
  if (itens.empty() || !fila_) return;
  std::string carga;
  {
    auto fila = fila_->travar();
    if (!fila) return;
    carga = json_conteudo_popup(empurrar_no_popup(**fila, std::move(itens)));
  }
  no_principal([eu = shared_from_this(), carga = std::move(carga)] {
    if (eu->popup_ && !eu->popup_->sem_processo) {
      eu->chamar_pagina(*eu->popup_, EVENTO_POPUP, carga);
      gtk_widget_show(eu->popup_->janela);
    } else {
      // The new page asks for the content itself once it has loaded.
      eu->carregar_popup();
    }
  });
}

void Shell::fechar_janela_popup() {
  if (fila_) {
    if (auto fila = fila_->travar()) **fila = ConteudoPopup{};
  }
  no_principal([eu = shared_from_this()] {
    if (eu->popup_) gtk_widget_hide(eu->popup_->janela);
  });
}

std::expected<void, std::string> Shell::posicionar_janela_popup(double altura) {
  return no_principal_esperando<std::expected<void, std::string>>(
      [eu = shared_from_this(), altura] { return eu->posicionar_agora(altura); });
}

std::expected<void, std::string> Shell::posicionar_agora(double altura) {
  if (!popup_) return {};
  GtkWidget* janela = popup_->janela;
  const double h = altura_popup(altura);
  const int h_logico = static_cast<int>(std::lround(h));
  fixar_tamanho(GTK_WINDOW(janela), JANELA_ALERTA.largura, h_logico);
  gtk_window_resize(GTK_WINDOW(janela), JANELA_ALERTA.largura, h_logico);

  if (!gtk_widget_get_realized(janela)) gtk_widget_realize(janela);
  GdkWindow* nativa = gtk_widget_get_window(janela);
  if (!nativa) return std::unexpected(std::string("a janela do pop-up não tem janela nativa"));
  GdkDisplay* tela = gtk_widget_get_display(janela);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(tela);
  if (!monitor) monitor = gdk_display_get_monitor_at_window(tela, nativa);
  if (monitor) {
    // GDK counts in logical pixels; the placement works in physical ones.
    const int s = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    GdkRectangle moldura;
    gdk_window_get_frame_extents(nativa, &moldura);
    int ix = 0, iy = 0;
    gdk_window_get_origin(nativa, &ix, &iy);
    const PontoTela p = posicao_popup({area.x * s, area.y * s, area.width * s, area.height * s}, s,
                                      {moldura.x * s, moldura.y * s}, {ix * s, iy * s}, h);
    gtk_window_move(GTK_WINDOW(janela), p.x / s, p.y / s);
  }
  gtk_widget_show(janela);
  return {};
}

void Shell::mostrar_janela_principal() {
  no_principal([eu = shared_from_this()] {
    if (eu->principal_) {
      eu->inicio_pendente_ = false;
      eu->minimizada_sem_bandeja_ = false;
      GtkWindow* janela = GTK_WINDOW(eu->principal_->janela);
      gtk_widget_show(GTK_WIDGET(janela));
      gtk_window_deiconify(janela);
      gtk_window_present(janela);
    }
    eu->aplicar_contador();
  });
}

void Shell::tocar_som(std::string_view nome) { zelvo::tocar_som(nome); }

void Shell::atualizar_contador(std::uint64_t nao_vistos) {
  contador_.store(nao_vistos, std::memory_order_relaxed);
  no_principal([eu = shared_from_this()] { eu->aplicar_contador(); });
}

void Shell::marcar_falha_banco(bool com_falha) {
  if (falha_banco_.exchange(com_falha, std::memory_order_relaxed) == com_falha) return;
  no_principal([eu = shared_from_this()] { eu->aplicar_contador(); });
}

void Shell::aplicar_contador() {
  const std::uint64_t n = contador_.load(std::memory_order_relaxed);
  if (indicador_) {
    const std::string dica = texto_dica_bandeja(n, falha_banco_.load(std::memory_order_relaxed));
    app_indicator_set_title(indicador_, dica.c_str());
    app_indicator_set_icon_full(indicador_, icones_bandeja_.nome_para(n).c_str(), dica.c_str());
  }
  if (principal_ && !icone_.pixels.empty()) {
    // No taskbar overlay here: the badge goes into the window's own icon, which taskbars show.
    const int escala = gtk_widget_get_scale_factor(principal_->janela);
    const ImagemRgba i =
        icone_janela_com_selo(icone_, n, escala > 0 ? std::optional<double>(escala) : std::nullopt);
    BytesG bytes(g_bytes_new(i.pixels.data(), i.pixels.size()));
    Objeto<GdkPixbuf> imagem(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(i.largura),
        static_cast<int>(i.altura), static_cast<int>(i.largura * 4)));
    gtk_window_set_icon(GTK_WINDOW(principal_->janela), imagem.get());
  }
}

void Shell::marcar_item_pausa(bool marcado) {
  no_principal([eu = shared_from_this(), marcado] {
    if (!eu->item_pausa_) return;
    // Setting the tick emits "toggled"; unblocked, the handler would toggle the pause again.
    g_signal_handler_block(eu->item_pausa_, eu->handler_pausa_);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(eu->item_pausa_), marcado);
    g_signal_handler_unblock(eu->item_pausa_, eu->handler_pausa_);
  });
}

std::expected<void, std::string> Shell::abrir_link(std::string_view link) {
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
      [eu = shared_from_this()] { return eu->bandeja_ == Bandeja::presente; });
}

std::expected<void, std::string> Shell::configurar(const std::filesystem::path& caminho,
                                                   bool minimizado) {
  minimizado_ = minimizado;
  fila_ = std::make_unique<FilaPopup>();
  auto banco = abrir_banco(caminho);
  if (!banco) return std::unexpected(banco.error().mensagem());
  if (auto semeado = semear_canais(*banco); !semeado) {
    return std::unexpected(semeado.error().mensagem());
  }
  const bool pausado = ler(*banco, PAUSADO);
  const std::uint64_t nao_vistos = contar_nao_vistos(*banco).value_or(0);

  auto vigia = iniciar_vigia(shared_from_this(), caminho);
  if (!vigia) return std::unexpected(vigia.error().mensagem());
  // Set-up may wait out another process's lock; the commands that follow run on this thread and
  // must not.
  auto conexao = conexao_dos_comandos(std::move(*banco));
  if (!conexao) return std::unexpected(conexao.error().mensagem());
  estado_.reset(new Estado{std::move(vigia->first), std::move(vigia->second), caminho,
                           Envenenavel<Banco>(std::move(*conexao))});

  if (icone_.pixels.empty()) falha_fatal("ícone padrão do app");
  if (auto bandeja = criar_bandeja(pausado); !bandeja) return bandeja;
  atualizar_contador(nao_vistos);
  configurado_ = true;
  if (minimizado) {
    // A start in the tray never puts the window over the user's work, and where no tray shows
    // the icon it leaves the window minimised, the one way left to the program.
    inicio_pendente_ = true;
    ajustar_principal();
  } else {
    mostrar_janela_principal();
  }
  return {};
}

void Shell::ao_menu(std::string_view id) {
  switch (ao_clicar_menu_bandeja(id)) {
    case AcaoBandeja::sair:
      sair(0);
    case AcaoBandeja::mostrar_janela:
      mostrar_janela_principal();
      return;
    case AcaoBandeja::escanear:
      if (estado_) (void)estado_->canal_vigia.enviar(AvisoVigia::escanear_agora);
      return;
    case AcaoBandeja::alternar_pausa:
      if (item_pausa_) {
        alternar_pausa(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item_pausa_)));
      }
      return;
    case AcaoBandeja::nada:
      return;
  }
}

void Shell::alternar_pausa(bool pausado) {
  if (!estado_) return;
  // Refused for a file that was replaced or deleted; the watcher's summary says what happened.
  (void)aplicar_pausa(*this, *estado_, pausado);
}

}  // namespace zelvo::interno
