// Whether a tray shows the icon: the StatusNotifierItem watcher and its host on the session bus,
// the indicator's registration with it, and the XEmbed fallback icon. The rules are in
// zelvo/app/presenca_bandeja.hpp; this file only gathers the desktop's answers.
#include "presenca.hpp"

#include <cstdio>
#include <utility>

#include "gobjeto.hpp"
#include "indicador.hpp"

// Last: Xlib's macros (None, Status, Bool) would clash with the names above.
#include <fmt/format.h>
#include <gdk/gdkx.h>

namespace zelvo::interno {

namespace {

constexpr const char* SERVICO = "org.kde.StatusNotifierWatcher";
constexpr const char* CAMINHO = "/StatusNotifierWatcher";

constexpr unsigned MAX_INDICADORES_REFEITOS = 3;

// How long an XEmbed tray that holds the screen's tray selection is given to dock the fallback
// icon before the tray counts as absent: a tray docks it within a fraction of a second, one that
// never does must not keep the window from the taskbar for long.
constexpr guint ESPERA_XEMBED_MS = 2000;

// Whether an XEmbed tray holds this screen's tray selection (the freedesktop system tray).
bool selecao_bandeja_tem_dono() {
  GdkDisplay* tela = gdk_display_get_default();
  if (!tela || !GDK_IS_X11_DISPLAY(tela)) return false;
  Display* x = GDK_DISPLAY_XDISPLAY(tela);
  const std::string nome = fmt::format("_NET_SYSTEM_TRAY_S{}", DefaultScreen(x));
  return XGetSelectionOwner(x, gdk_x11_get_xatom_by_name_for_display(tela, nome.c_str())) != None;
}

// A pending read of the host property; a reply for a watcher that has gone since is dropped.
struct Leitura {
  Presenca* presenca;
  unsigned geracao;
};

}  // namespace

Presenca::Presenca(std::function<void(Bandeja)> ao_mudar, std::function<void()> refazer)
    : ao_mudar_(std::move(ao_mudar)), refazer_(std::move(refazer)) {}

void Presenca::observar_indicador(AppIndicator* indicador) {
  indicador_ = indicador;
  g_signal_connect(indicador_, "connection-changed",
                   G_CALLBACK(+[](AppIndicator*, gboolean conectado, gpointer eu) {
                     auto* s = static_cast<Presenca*>(eu);
                     s->sinais_bandeja_.registrado = conectado != FALSE;
                     s->bandeja_mudou();
                   }),
                   this);
  gboolean conectado = FALSE;
  g_object_get(indicador_, "connected", &conectado, nullptr);
  sinais_bandeja_.registrado = conectado != FALSE;
  observar_icone_reserva(indicador_, [this](bool embutido) {
    sinais_bandeja_.embutido = embutido;
    bandeja_mudou();
  });
}

void Presenca::observar_servico_bandeja() {
  // The indicator watches for the watcher and asks for the session bus at once; when the watcher
  // is found first, it builds its proxy on a connection it does not have yet, says so in this
  // log, and never registers the icon until the watcher restarts. Only a new indicator mends that.
  g_log_set_handler(
      "GLib-GIO", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL),
      +[](const gchar* dominio, GLogLevelFlags nivel, const gchar* mensagem, gpointer eu) {
        g_log_default_handler(dominio, nivel, mensagem, nullptr);
        auto* s = static_cast<Presenca*>(eu);
        // Later, never inside the indicator's own callback, which is still running; one idle for
        // any number of such messages. Any thread may log here.
        if (mensagem && indicador_sem_conexao(mensagem) && !s->refazer_pendente_.exchange(true)) {
          g_idle_add(
              +[](gpointer eu) {
                auto* s = static_cast<Presenca*>(eu);
                s->refazer_pendente_ = false;
                s->refazer_indicador();
                return G_SOURCE_REMOVE;
              },
              eu);
        }
      },
      this);

  const auto apareceu =
      +[](GDBusConnection* conexao, const gchar*, const gchar* dono, gpointer eu) {
        static_cast<Presenca*>(eu)->servico_bandeja_apareceu(conexao, dono);
      };
  const auto sumiu = +[](GDBusConnection*, const gchar*, gpointer eu) {
    static_cast<Presenca*>(eu)->servico_bandeja_sumiu();
  };
  // With no session bus at all this reports the name as absent at once.
  vigia_servico_ = g_bus_watch_name(G_BUS_TYPE_SESSION, SERVICO, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                    apareceu, sumiu, this, nullptr);
}

void Presenca::refazer_indicador() {
  // The race needs a watcher; with none the indicator has fallen back to its own icon.
  if (!indicador_ || sinais_bandeja_.registrado || sinais_bandeja_.servico != true ||
      indicadores_refeitos_ >= MAX_INDICADORES_REFEITOS) {
    return;
  }
  ++indicadores_refeitos_;
  std::fputs("zelvo: o ícone da bandeja não chegou ao serviço da bandeja; criando-o de novo\n",
             stderr);
  AppIndicator* velho = std::exchange(indicador_, nullptr);
  g_signal_handlers_disconnect_by_data(velho, this);
  observar_icone_reserva(velho, {});
  // Its item is exported, or will be when its bus answer comes, at the path the new one takes;
  // disposed, it has taken that back and has nothing left to export. It is never released: the
  // library took a reference for the proxy it failed to build and never gives it back, and its
  // dispose cannot run twice, which a last release after this one would do.
  g_object_run_dispose(G_OBJECT(velho));
  sinais_bandeja_.embutido = false;
  refazer_();
  bandeja_mudou();
}

void Presenca::servico_bandeja_apareceu(GDBusConnection* conexao, const char* dono) {
  soltar_servico_bandeja();
  sinais_bandeja_.servico = true;
  esperar_xembed(false);
  conexao_bandeja_.reset(G_DBUS_CONNECTION(g_object_ref(conexao)));
  dono_servico_ = dono;
  // Hosts come and go without a change of the watcher's owner; each time the property is read
  // again, as not every watcher announces it as changed.
  assinatura_servico_ = g_dbus_connection_signal_subscribe(
      conexao, dono, SERVICO, nullptr, CAMINHO, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* sinal, GVariant*,
          gpointer eu) {
        const std::string_view s(sinal);
        if (s == "StatusNotifierHostRegistered" || s == "StatusNotifierHostUnregistered") {
          static_cast<Presenca*>(eu)->ler_hospedeiro();
        }
      },
      this, nullptr);
  ler_hospedeiro();
  bandeja_mudou();
}

void Presenca::servico_bandeja_sumiu() {
  soltar_servico_bandeja();
  sinais_bandeja_.servico = false;
  // With no watcher the indicator makes its fallback icon now; an XEmbed tray docks it shortly.
  esperar_xembed(!sinais_bandeja_.embutido && selecao_bandeja_tem_dono());
  bandeja_mudou();
}

void Presenca::esperar_xembed(bool esperar) {
  if (espera_xembed_ != 0) g_source_remove(espera_xembed_);
  espera_xembed_ = 0;
  sinais_bandeja_.xembed_a_caminho = esperar;
  if (!esperar) return;
  espera_xembed_ = g_timeout_add(
      ESPERA_XEMBED_MS,
      +[](gpointer eu) {
        auto* s = static_cast<Presenca*>(eu);
        s->espera_xembed_ = 0;
        s->sinais_bandeja_.xembed_a_caminho = false;
        s->bandeja_mudou();
        return G_SOURCE_REMOVE;
      },
      this);
}

void Presenca::soltar_servico_bandeja() {
  ++geracao_servico_;
  if (assinatura_servico_ != 0 && conexao_bandeja_) {
    g_dbus_connection_signal_unsubscribe(conexao_bandeja_.get(), assinatura_servico_);
  }
  assinatura_servico_ = 0;
  conexao_bandeja_.reset();
  dono_servico_.clear();
  sinais_bandeja_.hospedeiro.reset();
}

void Presenca::ler_hospedeiro() {
  if (!conexao_bandeja_) return;
  g_dbus_connection_call(
      conexao_bandeja_.get(), dono_servico_.c_str(), CAMINHO, "org.freedesktop.DBus.Properties",
      "Get", g_variant_new("(ss)", SERVICO, "IsStatusNotifierHostRegistered"),
      G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      +[](GObject* conexao, GAsyncResult* resultado, gpointer dados) {
        std::unique_ptr<Leitura> leitura(static_cast<Leitura*>(dados));
        GError* e = nullptr;
        GVariant* resposta =
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(conexao), resultado, &e);
        ErroG erro(e);
        bool registrado = false;  // a watcher that cannot tell is taken as one with no host
        if (resposta) {
          GVariant* valor = nullptr;
          g_variant_get(resposta, "(v)", &valor);
          if (g_variant_is_of_type(valor, G_VARIANT_TYPE_BOOLEAN)) {
            registrado = g_variant_get_boolean(valor) != FALSE;
          }
          g_variant_unref(valor);
          g_variant_unref(resposta);
        }
        Presenca* s = leitura->presenca;
        if (leitura->geracao != s->geracao_servico_) return;
        s->sinais_bandeja_.hospedeiro = registrado;
        s->bandeja_mudou();
      },
      new Leitura{this, geracao_servico_});
}

void Presenca::bandeja_mudou() {
  const Bandeja agora = estado_bandeja(sinais_bandeja_);
  if (agora == bandeja_) return;
  bandeja_ = agora;
  ao_mudar_(agora);
}

}  // namespace zelvo::interno
