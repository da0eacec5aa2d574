#include "indicador.hpp"

#include <libayatana-appindicator/app-indicator-enum-types.h>

#include <utility>

namespace zelvo::interno {

namespace {

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// What one indicator keeps of its fallback icon, as object data of the indicator.
struct Reserva {
  GtkStatusIcon* icone = nullptr;  // owned by the library
  gulong handler = 0;
  std::function<void(bool)> aviso;

  bool embutido() const { return icone != nullptr && gtk_status_icon_is_embedded(icone); }
  void avisar() const {
    if (aviso) aviso(embutido());
  }
};

constexpr const char* CHAVE_RESERVA = "zelvo-reserva";

Reserva& reserva_de(AppIndicator* indicador) {
  auto* r = static_cast<Reserva*>(g_object_get_data(G_OBJECT(indicador), CHAVE_RESERVA));
  if (!r) {
    r = new Reserva;
    g_object_set_data_full(G_OBJECT(indicador), CHAVE_RESERVA, r,
                           [](gpointer d) { delete static_cast<Reserva*>(d); });
  }
  return *r;
}

GtkStatusIcon* (*fallback_original)(AppIndicator*) = nullptr;
void (*unfallback_original)(AppIndicator*, GtkStatusIcon*) = nullptr;

void ao_mudar_embutido(GObject*, GParamSpec*, gpointer indicador) {
  reserva_de(APP_INDICATOR(indicador)).avisar();
}

GtkStatusIcon* criar_reserva(AppIndicator* indicador) {
  GtkStatusIcon* icone = fallback_original ? fallback_original(indicador) : nullptr;
  Reserva& r = reserva_de(indicador);
  if (r.icone && r.handler) g_signal_handler_disconnect(r.icone, r.handler);
  r.icone = icone;
  r.handler =
      icone ? g_signal_connect(icone, "notify::embedded", G_CALLBACK(ao_mudar_embutido), indicador)
            : 0;
  r.avisar();
  return icone;
}

void largar_reserva(AppIndicator* indicador, GtkStatusIcon* icone) {
  Reserva& r = reserva_de(indicador);
  if (r.icone == icone) {
    if (r.handler) g_signal_handler_disconnect(icone, r.handler);
    r.icone = nullptr;
    r.handler = 0;
  }
  if (unfallback_original) unfallback_original(indicador, icone);
  r.avisar();
}

G_GNUC_END_IGNORE_DEPRECATIONS

void iniciar_classe(gpointer classe, gpointer) {
  // The class starts as a copy of the library's: its slots are the library's own functions.
  auto* c = static_cast<AppIndicatorClass*>(classe);
  fallback_original = c->fallback;
  unfallback_original = c->unfallback;
  c->fallback = criar_reserva;
  c->unfallback = largar_reserva;
}

GType tipo_indicador() {
  static const GType tipo = [] {
    GTypeQuery pai;
    g_type_query(APP_INDICATOR_TYPE, &pai);
    return g_type_register_static_simple(APP_INDICATOR_TYPE, "ZelvoIndicador", pai.class_size,
                                         iniciar_classe, pai.instance_size, nullptr, GTypeFlags{});
  }();
  return tipo;
}

// The category's name as the library's own constructor gives it.
const char* nome_categoria(AppIndicatorCategory categoria) {
  GEnumClass* classe = G_ENUM_CLASS(g_type_class_ref(APP_INDICATOR_TYPE_INDICATOR_CATEGORY));
  const GEnumValue* valor = g_enum_get_value(classe, categoria);
  const char* nome = valor ? valor->value_nick : nullptr;
  g_type_class_unref(classe);
  return nome;
}

}  // namespace

AppIndicator* novo_indicador(const char* id, const char* icone, AppIndicatorCategory categoria,
                             const char* pasta_icones) {
  return APP_INDICATOR(g_object_new(tipo_indicador(), "id", id, "category",
                                    nome_categoria(categoria), "icon-name", icone,
                                    "icon-theme-path", pasta_icones, nullptr));
}

void observar_icone_reserva(AppIndicator* indicador, std::function<void(bool)> aviso) {
  Reserva& r = reserva_de(indicador);
  r.aviso = std::move(aviso);
  r.avisar();
}

}  // namespace zelvo::interno
