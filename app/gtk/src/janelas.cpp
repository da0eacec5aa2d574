#include "janelas.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "gobjeto.hpp"
#include "shell.hpp"
#include "zelvo/app/contador.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/popup.hpp"
#include "zelvo/core/tentar.hpp"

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

struct SoltarRegiao {
  void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};

// A view in a window that was never shown gets no animation frames and a 0x0 viewport, so the
// pop-up's page cannot draw and measure itself before its window is mapped. Until the page asks
// to be placed the window is mapped in its corner with a shape of nothing: it shows nothing, the
// pointer goes through it, and no window manager has a window off the screen to pull back on it.
void esconder_ate_posicionar(GtkWidget* janela) {
  const std::unique_ptr<cairo_region_t, SoltarRegiao> nada(cairo_region_create());
  gtk_widget_shape_combine_region(janela, nada.get());
}

void ao_carregou(WebKitWebView* web, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_FINISHED) return;
  // Two animation frames after the load: the page has been painted at least once.
  webkit_web_view_call_async_javascript_function(
      web,
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;",
      -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* w, GAsyncResult* resultado, gpointer) {
        GError* e = nullptr;
        Objeto<JSCValue> valor(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(w), resultado, &e));
        ErroG erro(e);
        if (!erro)
          std::fprintf(stderr, "zelvo: pintada %lld\n",
                       static_cast<long long>(g_get_real_time() / 1000));
      },
      nullptr);
}

}  // namespace

Janelas::Janelas(Paginas& paginas, const OpcoesShell& opcoes, const ImagemRgba& icone)
    : paginas_(paginas), opcoes_(opcoes), icone_(icone) {}

void Janelas::criar_janela_principal() {
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(janela);
  gtk_window_set_title(w, std::string(JANELA_MAIN.titulo).c_str());
  gtk_window_set_default_size(w, JANELA_MAIN.largura, JANELA_MAIN.altura);
  GdkGeometry minimo{};
  minimo.min_width = JANELA_MAIN.largura_minima;
  minimo.min_height = JANELA_MAIN.altura_minima;
  gtk_window_set_geometry_hints(w, nullptr, &minimo, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  Vista& principal = paginas_.criar_vista(JANELA_PRINCIPAL, janela, opcoes_.pagina_principal);
  g_signal_connect(janela, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer eu) {
                     // Restored by the user: no longer the window that the loss of a tray, or a
                     // start with none, minimised.
                     if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
                         (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) == 0) {
                       static_cast<Janelas*>(eu)->minimizada_sem_bandeja_ = false;
                     }
                     return FALSE;
                   }),
                   this);
  if (opcoes_.medir_pintura) {
    g_signal_connect(principal.web, "load-changed", G_CALLBACK(ao_carregou), nullptr);
  }
  gtk_widget_show(GTK_WIDGET(principal.web));
}

namespace {

void avisar_ponteiro(Paginas& paginas, bool dentro) {
  if (Vista* popup = paginas.popup()) {
    paginas.chamar_pagina(*popup, EVENTO_PONTEIRO, dentro ? "true" : "false");
  }
}

// The pop-up page holds its countdown while the pointer rests on it, and the engine's own enter
// and leave do not always tell it that the pointer has gone (alerta.js says how). The window's
// crossings do, in the server's order: after an enter, or a leave into one of its own inner
// windows, the pointer is on it; after any other leave, and once it is hidden, it is not (the
// server's leave for a window hidden under the pointer comes after the hiding).
void seguir_ponteiro(GtkWidget* janela, Paginas& paginas) {
  gtk_widget_add_events(janela, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  const auto cruzou = +[](GtkWidget* w, GdkEventCrossing* e, gpointer p) {
    const bool dentro = gtk_widget_get_mapped(w) &&
                        (e->type == GDK_ENTER_NOTIFY || e->detail == GDK_NOTIFY_INFERIOR);
    avisar_ponteiro(*static_cast<Paginas*>(p), dentro);
    return FALSE;
  };
  g_signal_connect(janela, "enter-notify-event", G_CALLBACK(cruzou), &paginas);
  g_signal_connect(janela, "leave-notify-event", G_CALLBACK(cruzou), &paginas);
  g_signal_connect(janela, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                     avisar_ponteiro(*static_cast<Paginas*>(p), false);
                   }),
                   &paginas);
}

}  // namespace

void Janelas::carregar_popup() {
  if (Vista* popup = paginas_.popup()) {
    popup->sem_processo = false;
    mostrar_popup();
    webkit_web_view_load_uri(popup->web, popup->endereco.c_str());
    return;
  }
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(janela);
  gtk_window_set_title(w, std::string(JANELA_ALERTA.titulo).c_str());
  gtk_window_set_decorated(w, FALSE);
  // Not resizable through its hints (fixar_tamanho), so that its height can follow its page.
  gtk_window_set_resizable(w, TRUE);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_skip_pager_hint(w, TRUE);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  // Not focused when it appears, but its page can take the focus (it closes on Escape).
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_window_set_accept_focus(w, TRUE);
  Vista& popup = paginas_.criar_vista(JANELA_POPUP, janela, opcoes_.pagina_popup);
  seguir_ponteiro(janela, paginas_);
  g_signal_connect(janela, "configure-event",
                   G_CALLBACK(+[](GtkWidget* w, GdkEventConfigure* e, gpointer eu) {
                     static_cast<Janelas*>(eu)->ao_configurar_popup(GTK_WINDOW(w), e->height);
                     return FALSE;
                   }),
                   this);
  gtk_window_set_default_size(w, JANELA_ALERTA.largura, JANELA_ALERTA.altura);
  gtk_widget_show(GTK_WIDGET(popup.web));
  mostrar_popup();
}

void Janelas::mostrar_popup() {
  Vista* popup = paginas_.popup();
  if (!popup || gtk_widget_get_visible(popup->janela)) return;
  esconder_ate_posicionar(popup->janela);
  // The height it had last: the page asks for its own once it has drawn the new content.
  if (!colocar_no_canto(altura_popup_)) return;
  gtk_widget_show(popup->janela);
}

std::expected<void, std::string> Janelas::posicionar_agora(double altura) {
  Vista* popup = paginas_.popup();
  if (!popup) return {};
  ZELVO_TENTAR(const GdkRectangle area, colocar_no_canto(altura));
  // Drawn where it stays: now, or once it has shrunk and moved down.
  if (!movimento_pendente_) gtk_widget_shape_combine_region(popup->janela, nullptr);
  gtk_widget_show(popup->janela);
  if (opcoes_.ao_posicionar_popup) opcoes_.ao_posicionar_popup(area);
  return {};
}

std::expected<GdkRectangle, std::string> Janelas::colocar_no_canto(double altura) {
  GtkWidget* janela = paginas_.popup()->janela;
  const double h = altura_popup(altura);
  const int h_logico = static_cast<int>(std::lround(h));
  int largura_antes = 0, altura_antes = 0;
  gtk_window_get_size(GTK_WINDOW(janela), &largura_antes, &altura_antes);
  fixar_tamanho(GTK_WINDOW(janela), JANELA_ALERTA.largura, h_logico);
  gtk_window_resize(GTK_WINDOW(janela), JANELA_ALERTA.largura, h_logico);
  altura_popup_ = h;

  if (!gtk_widget_get_realized(janela)) gtk_widget_realize(janela);
  GdkWindow* nativa = gtk_widget_get_window(janela);
  if (!nativa) return std::unexpected(std::string("a janela do pop-up não tem janela nativa"));
  GdkDisplay* tela = gtk_widget_get_display(janela);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(tela);
  if (!monitor) monitor = gdk_display_get_monitor_at_window(tela, nativa);
  GdkRectangle moldura;
  gdk_window_get_frame_extents(nativa, &moldura);
  int ix = 0, iy = 0;
  gdk_window_get_origin(nativa, &ix, &iy);
  const int s =
      monitor ? gdk_monitor_get_scale_factor(monitor) : gtk_widget_get_scale_factor(janela);
  PontoTela cliente{ix * s, iy * s};
  if (monitor) {
    // GDK counts in logical pixels; the placement works in physical ones.
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    const PontoTela p = posicao_popup({area.x * s, area.y * s, area.width * s, area.height * s}, s,
                                      {moldura.x * s, moldura.y * s}, {ix * s, iy * s}, h);
    // A shown window moves at once and takes its new size a moment later: moved down before it
    // has shrunk, it would reach below the work area meanwhile. It moves once it has shrunk.
    movimento_pendente_.reset();
    if (gtk_widget_get_mapped(janela) && h_logico < altura_antes) {
      movimento_pendente_ = MovimentoPendente{p.x / s, p.y / s, h_logico};
    } else {
      gtk_window_move(GTK_WINDOW(janela), p.x / s, p.y / s);
    }
    cliente = {(p.x / s + ix - moldura.x) * s, (p.y / s + iy - moldura.y) * s};
  }
  return GdkRectangle{cliente.x, cliente.y, JANELA_ALERTA.largura * s, h_logico * s};
}

void Janelas::ao_configurar_popup(GtkWindow* janela, int altura) {
  if (movimento_pendente_ && movimento_pendente_->altura == altura) {
    const MovimentoPendente m = *movimento_pendente_;
    movimento_pendente_.reset();
    gtk_window_move(janela, m.x, m.y);
    gtk_widget_shape_combine_region(GTK_WIDGET(janela), nullptr);
  }
}

void Janelas::mostrar_principal() {
  if (Vista* principal = paginas_.principal()) {
    inicio_pendente_ = false;
    minimizada_sem_bandeja_ = false;
    GtkWindow* janela = GTK_WINDOW(principal->janela);
    gtk_widget_show(GTK_WIDGET(janela));
    gtk_window_deiconify(janela);
    gtk_window_present(janela);
  }
}

void Janelas::mostrar_selo(std::uint64_t n) {
  Vista* principal = paginas_.principal();
  if (principal && !icone_.pixels.empty()) {
    // No taskbar overlay here: the badge goes into the window's own icon, which taskbars show.
    const int escala = gtk_widget_get_scale_factor(principal->janela);
    const ImagemRgba i =
        icone_janela_com_selo(icone_, n, escala > 0 ? std::optional<double>(escala) : std::nullopt);
    BytesG bytes(g_bytes_new(i.pixels.data(), i.pixels.size()));
    Objeto<GdkPixbuf> imagem(gdk_pixbuf_new_from_bytes(
        bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(i.largura),
        static_cast<int>(i.altura), static_cast<int>(i.largura * 4)));
    gtk_window_set_icon(GTK_WINDOW(principal->janela), imagem.get());
  }
}

void Janelas::iniciar_minimizada(Bandeja bandeja) {
  // A start in the tray never puts the window over the user's work, and where no tray shows
  // the icon it leaves the window minimised, the one way left to the program.
  inicio_pendente_ = true;
  ajustar_principal(bandeja);
}

JanelaPrincipal Janelas::estado_principal() const {
  if (inicio_pendente_) return JanelaPrincipal::aguardando_inicio;
  if (minimizada_sem_bandeja_) return JanelaPrincipal::minimizada_sem_bandeja;
  return gtk_widget_get_visible(paginas_.principal()->janela) ? JanelaPrincipal::outra
                                                              : JanelaPrincipal::escondida;
}

void Janelas::ajustar_principal(Bandeja bandeja) {
  Vista* principal = paginas_.principal();
  if (!principal) return;
  GtkWidget* janela = principal->janela;
  switch (ao_mudar_bandeja(bandeja, estado_principal())) {
    case AoMudarBandeja::minimizar:
      // Minimised before it is mapped: it comes up minimised rather than over the user's work.
      gtk_window_iconify(GTK_WINDOW(janela));
      gtk_widget_show(janela);
      minimizada_sem_bandeja_ = true;
      inicio_pendente_ = false;
      break;
    case AoMudarBandeja::esconder:
      gtk_widget_hide(janela);
      minimizada_sem_bandeja_ = false;
      inicio_pendente_ = false;
      break;
    case AoMudarBandeja::nada:
      break;
  }
}

void Janelas::fechar_principal(Bandeja bandeja) {
  GtkWindow* janela = GTK_WINDOW(paginas_.principal()->janela);
  switch (ao_fechar_principal(bandeja)) {
    case AoFecharPrincipal::esconder:
      minimizada_sem_bandeja_ = false;
      gtk_widget_hide(GTK_WIDGET(janela));
      return;
    case AoFecharPrincipal::minimizar:
      gtk_window_iconify(janela);
      return;
  }
}

}  // namespace zelvo::interno
