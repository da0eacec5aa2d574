// The tray: an Ayatana indicator "principal" with the fixed menu. The indicator takes icons by
// name only, so every badged icon is written as a file before the indicator exists (the icon
// folder is read once).
#include "zelvo/app/bandeja.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

#include <cstdio>
#include <map>
#include <utility>

#include "icone_bandeja.hpp"
#include "indicador.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo::interno {

namespace {

struct DadosItem {
  IconeBandeja* bandeja;
  std::string id;
};

}  // namespace

IconeBandeja::IconeBandeja(const std::atomic<std::uint64_t>& contador,
                           const std::atomic<bool>& falha_banco, Presenca& presenca,
                           std::function<void(std::string_view id)> ao_menu)
    : contador_(contador),
      falha_banco_(falha_banco),
      presenca_(presenca),
      ao_menu_(std::move(ao_menu)) {}

std::expected<void, std::string> IconeBandeja::criar_bandeja(const ImagemRgba& icone,
                                                             bool pausado) {
  ZELVO_TENTAR(icones_bandeja_, preparar_icones_bandeja(icone));

  std::map<std::string_view, GtkWidget*> por_id;
  GtkWidget* separador = nullptr;
  for (const ItemMenu& item : ORDEM_CRIACAO_MENU) {
    const bool marcavel = item.tipo == TipoItemMenu::marcavel;
    if (item.tipo == TipoItemMenu::separador) {
      separador = gtk_separator_menu_item_new();
      continue;
    }
    GtkWidget* w = marcavel ? gtk_check_menu_item_new_with_label(std::string(item.rotulo).c_str())
                            : gtk_menu_item_new_with_label(std::string(item.rotulo).c_str());
    // Ticked before its handler exists, so the start-up state is not taken for a click.
    if (marcavel) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), pausado);
    auto* dados = new DadosItem{this, std::string(item.id)};
    const auto ao_ativar = +[](GtkMenuItem*, gpointer d) {
      auto* di = static_cast<DadosItem*>(d);
      di->bandeja->ao_menu_(di->id);
    };
    const gulong handler = g_signal_connect_data(
        w, marcavel ? "toggled" : "activate", G_CALLBACK(ao_ativar), dados,
        [](gpointer d, GClosure*) { delete static_cast<DadosItem*>(d); }, GConnectFlags{});
    if (marcavel) {
      item_pausa_ = w;
      handler_pausa_ = handler;
    }
    por_id[item.id] = w;
  }

  // Ours for the program's life: an indicator made anew takes the same menu, and the one it
  // replaces drops its own reference.
  menu_ = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  for (const ItemMenu& item : ORDEM_EXIBICAO_MENU) {
    GtkWidget* w = item.tipo == TipoItemMenu::separador ? separador : por_id[item.id];
    if (w) gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
  }
  gtk_widget_show_all(menu_);

  // With no tray host the indicator falls back to a GtkStatusIcon and looks for its icon folder
  // in GTK's search path with a loop that, when the folder is absent, runs on past the list's
  // terminating NULL, reading heap words until one is not zero. Found in the list, the folder
  // ends that loop before the terminator; the fallback would have appended it there anyway.
  gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icones_bandeja_.pasta.c_str());
  item_abrir_ = por_id[ITEM_ABRIR.id];
  presenca_.observar_servico_bandeja();
  return criar_indicador();
}

std::expected<void, std::string> IconeBandeja::criar_indicador() {
  const std::uint64_t n = contador_.load(std::memory_order_relaxed);
  indicador_ =
      novo_indicador(std::string(ID_BANDEJA).c_str(), icones_bandeja_.nome_para(n).c_str(),
                     APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icones_bandeja_.pasta.c_str());
  if (!indicador_) return std::unexpected(std::string("não foi possível criar o ícone da bandeja"));
  app_indicator_set_title(
      indicador_, texto_dica_bandeja(n, falha_banco_.load(std::memory_order_relaxed)).c_str());
  app_indicator_set_menu(indicador_, GTK_MENU(menu_));
  // The middle click is the one click on the icon the indicator hands on.
  app_indicator_set_secondary_activate_target(indicador_, item_abrir_);
  app_indicator_set_status(indicador_, APP_INDICATOR_STATUS_ACTIVE);
  presenca_.observar_indicador(indicador_);
  return {};
}

void IconeBandeja::refazer_indicador() {
  if (auto r = criar_indicador(); !r) {
    std::fprintf(stderr, "zelvo: %s\n", r.error().c_str());
  }
}

void IconeBandeja::mostrar_contador(std::uint64_t n) {
  if (indicador_) {
    const std::string dica = texto_dica_bandeja(n, falha_banco_.load(std::memory_order_relaxed));
    app_indicator_set_title(indicador_, dica.c_str());
    app_indicator_set_icon_full(indicador_, icones_bandeja_.nome_para(n).c_str(), dica.c_str());
  }
}

void IconeBandeja::marcar_item_pausa(bool marcado) {
  if (!item_pausa_) return;
  // Setting the tick emits "toggled"; unblocked, the handler would toggle the pause again.
  g_signal_handler_block(item_pausa_, handler_pausa_);
  gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item_pausa_), marcado);
  g_signal_handler_unblock(item_pausa_, handler_pausa_);
}

std::optional<bool> IconeBandeja::pausa_marcada() const {
  if (!item_pausa_) return std::nullopt;
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item_pausa_)) != FALSE;
}

}  // namespace zelvo::interno
