// For the test program only: makes the indicator lose the race at its start on purpose. The
// indicator watches for the tray's watcher and asks for the session bus at the same time; here its
// bus answer is held until its watch has reported the watcher, the order that leaves it without a
// proxy. Only the first indicator is held, so the one the program builds next starts normally.
// Both functions stand in for GIO's own in the whole process and pass every other call through.
#include "corrida_indicador.hpp"

#include <dlfcn.h>
#include <gio/gio.h>

#include <cstring>
#include <utility>

namespace {

bool ativa = false;

struct Corrida {
  bool vigia_tomada = false;
  bool pedido_tomado = false;
  bool vigia_respondeu = false;
  GAsyncReadyCallback resposta = nullptr;
  gpointer dados = nullptr;
  GObject* origem = nullptr;
  GAsyncResult* resultado = nullptr;
};
Corrida corrida;

bool da_biblioteca(const void* funcao) {
  Dl_info info{};
  return dladdr(funcao, &info) != 0 && info.dli_fname != nullptr &&
         std::strstr(info.dli_fname, "libayatana-appindicator") != nullptr;
}

void entregar_se_pronta() {
  if (!corrida.resultado || !corrida.vigia_respondeu) return;
  GAsyncResult* resultado = std::exchange(corrida.resultado, nullptr);
  GObject* origem = std::exchange(corrida.origem, nullptr);
  corrida.resposta(origem, resultado, corrida.dados);
  g_object_unref(resultado);
  if (origem) g_object_unref(origem);
}

struct Vigia {
  GBusNameAppearedCallback apareceu;
  GBusNameVanishedCallback sumiu;
  gpointer dados;
  GDestroyNotify soltar;
};

template <typename F>
F original(const char* nome) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, nome));
}

}  // namespace

namespace zelvo::interno {

void fazer_indicador_perder_a_corrida() { ativa = true; }

}  // namespace zelvo::interno

extern "C" void g_bus_get(GBusType tipo, GCancellable* cancelar, GAsyncReadyCallback resposta,
                          gpointer dados) {
  using F = void (*)(GBusType, GCancellable*, GAsyncReadyCallback, gpointer);
  static const F real = original<F>("g_bus_get");
  // Only the main thread calls in from the library; other threads ask for the bus too.
  if (!ativa || !da_biblioteca(reinterpret_cast<void*>(resposta)) || corrida.pedido_tomado) {
    real(tipo, cancelar, resposta, dados);
    return;
  }
  corrida.pedido_tomado = true;
  corrida.resposta = resposta;
  corrida.dados = dados;
  real(
      tipo, cancelar,
      +[](GObject* origem, GAsyncResult* resultado, gpointer) {
        corrida.origem = origem ? G_OBJECT(g_object_ref(origem)) : nullptr;
        corrida.resultado = G_ASYNC_RESULT(g_object_ref(resultado));
        entregar_se_pronta();
      },
      nullptr);
}

extern "C" guint g_bus_watch_name(GBusType tipo, const gchar* nome, GBusNameWatcherFlags opcoes,
                                  GBusNameAppearedCallback apareceu, GBusNameVanishedCallback sumiu,
                                  gpointer dados, GDestroyNotify soltar) {
  using F = guint (*)(GBusType, const gchar*, GBusNameWatcherFlags, GBusNameAppearedCallback,
                      GBusNameVanishedCallback, gpointer, GDestroyNotify);
  static const F real = original<F>("g_bus_watch_name");
  if (!ativa || !apareceu || !da_biblioteca(reinterpret_cast<void*>(apareceu)) ||
      corrida.vigia_tomada) {
    return real(tipo, nome, opcoes, apareceu, sumiu, dados, soltar);
  }
  corrida.vigia_tomada = true;
  return real(
      tipo, nome, opcoes,
      +[](GDBusConnection* conexao, const gchar* n, const gchar* dono, gpointer v) {
        auto* vigia = static_cast<Vigia*>(v);
        vigia->apareceu(conexao, n, dono, vigia->dados);
        corrida.vigia_respondeu = true;
        entregar_se_pronta();
      },
      +[](GDBusConnection* conexao, const gchar* n, gpointer v) {
        auto* vigia = static_cast<Vigia*>(v);
        if (vigia->sumiu) vigia->sumiu(conexao, n, vigia->dados);
      },
      new Vigia{apareceu, sumiu, dados, soltar},
      +[](gpointer v) {
        auto* vigia = static_cast<Vigia*>(v);
        if (vigia->soltar) vigia->soltar(vigia->dados);
        delete vigia;
      });
}
