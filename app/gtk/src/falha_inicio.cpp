#include "falha_inicio.hpp"

#include <cstdio>
#include <functional>

namespace zelvo::interno {

void relatar_falha_inicio(const std::string& texto, const OpcoesShell& opcoes) {
  std::fprintf(stderr, "zelvo: %s\n", texto.c_str());
  std::fflush(stderr);
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialogo = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                              GTK_BUTTONS_NONE, "%s", texto.c_str());
  // GTK's own "Close" follows the system's language; every other word of the program is Portuguese.
  gtk_dialog_add_button(GTK_DIALOG(dialogo), "_Fechar", GTK_RESPONSE_CLOSE);
  gtk_window_set_title(GTK_WINDOW(dialogo), "Zelvo");
  gtk_window_set_position(GTK_WINDOW(dialogo), GTK_WIN_POS_CENTER);
  if (opcoes.ao_mostrar_falha) {
    using Relato = std::function<void(GtkWidget*)>;
    g_signal_connect_data(
        dialogo, "map",
        G_CALLBACK(+[](GtkWidget* w, gpointer relato) { (*static_cast<Relato*>(relato))(w); }),
        new Relato(opcoes.ao_mostrar_falha),
        [](gpointer relato, GClosure*) { delete static_cast<Relato*>(relato); }, GConnectFlags{});
  }
  gtk_dialog_run(GTK_DIALOG(dialogo));
  gtk_widget_destroy(dialogo);
}

}  // namespace zelvo::interno
