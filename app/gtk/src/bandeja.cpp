// The tray: an Ayatana indicator "principal" with the fixed menu. The indicator takes icons by
// name only, so every badged icon is written as a file before the indicator exists (the icon
// folder is read once).
#include <fmt/format.h>
#include <sys/stat.h>

#include <map>

#include "shell.hpp"

namespace zelvo::interno {

namespace {

struct DadosItem {
  Shell* shell;
  std::string id;
};

std::filesystem::path pasta_privada() {
  return std::filesystem::path(g_get_user_runtime_dir()) / "zelvo";
}

}  // namespace

std::expected<void, std::string> Shell::criar_bandeja(bool pausado) {
  pasta_icones_ = pasta_privada() / "icones";
  std::error_code ec;
  std::filesystem::create_directories(pasta_icones_, ec);
  if (ec) {
    return std::unexpected(
        fmt::format("não foi possível criar a pasta {}: {}", pasta_icones_.string(), ec.message()));
  }
  ::chmod(pasta_privada().c_str(), 0700);
  if (auto escritos = escrever_icones_bandeja(pasta_icones_, icone_); !escritos) return escritos;

  std::map<std::string_view, GtkWidget*> por_id;
  GtkWidget* separador = nullptr;
  for (const ItemMenu& item : itens_menu_criacao()) {
    if (item.separador) {
      separador = gtk_separator_menu_item_new();
      continue;
    }
    GtkWidget* w = item.marcavel
                       ? gtk_check_menu_item_new_with_label(std::string(item.rotulo).c_str())
                       : gtk_menu_item_new_with_label(std::string(item.rotulo).c_str());
    // Ticked before its handler exists, so the start-up state is not taken for a click.
    if (item.marcavel) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(w), pausado);
    auto* dados = new DadosItem{this, std::string(item.id)};
    const auto ao_ativar = +[](GtkMenuItem*, gpointer d) {
      auto* di = static_cast<DadosItem*>(d);
      di->shell->ao_menu(di->id);
    };
    const gulong handler = g_signal_connect_data(
        w, item.marcavel ? "toggled" : "activate", G_CALLBACK(ao_ativar), dados,
        [](gpointer d, GClosure*) { delete static_cast<DadosItem*>(d); }, GConnectFlags{});
    if (item.marcavel) {
      item_pausa_ = w;
      handler_pausa_ = handler;
    }
    por_id[item.id] = w;
  }

  menu_ = gtk_menu_new();
  for (std::string_view id : ordem_menu_exibicao()) {
    GtkWidget* w = id.empty() ? separador : por_id[id];
    if (w) gtk_menu_shell_append(GTK_MENU_SHELL(menu_), w);
  }
  gtk_widget_show_all(menu_);

  indicador_ =
      app_indicator_new_with_path("principal", nome_icone_bandeja(0).c_str(),
                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, pasta_icones_.c_str());
  if (!indicador_) return std::unexpected(std::string("não foi possível criar o ícone da bandeja"));
  const std::string dica = dica_bandeja(0);
  app_indicator_set_title(indicador_, dica.c_str());
  app_indicator_set_menu(indicador_, GTK_MENU(menu_));
  app_indicator_set_status(indicador_, APP_INDICATOR_STATUS_ACTIVE);
  return {};
}

}  // namespace zelvo::interno
