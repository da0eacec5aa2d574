#include "falha_inicio.hpp"

#include <cstdio>

namespace zelvo::interno {

void relatar_falha_inicio(const std::string& texto, const OpcoesShell& opcoes) {
  std::fprintf(stderr, "zelvo: %s\n", texto.c_str());
  std::fflush(stderr);
  if (gdk_display_get_default() == nullptr) return;
  GtkWidget* dialogo = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                              GTK_BUTTONS_CLOSE, "%s", texto.c_str());
  gtk_window_set_title(GTK_WINDOW(dialogo), "Zelvo");
  gtk_window_set_position(GTK_WINDOW(dialogo), GTK_WIN_POS_CENTER);
  if (opcoes.ao_mostrar_falha) {
    g_signal_connect(dialogo, "map", G_CALLBACK(+[](GtkWidget* w, gpointer o) {
                       static_cast<const OpcoesShell*>(o)->ao_mostrar_falha(w);
                     }),
                     const_cast<OpcoesShell*>(&opcoes));
  }
  gtk_dialog_run(GTK_DIALOG(dialogo));
  gtk_widget_destroy(dialogo);
}

}  // namespace zelvo::interno
