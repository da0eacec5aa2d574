#pragma once
// The two windows: the main one, made hidden, with the unread count in its icon and its place as
// a tray comes and goes; the pop-up, made at the first alert and placed in the corner of the
// screen at the height its page asks for. On the main thread only.

#include <gtk/gtk.h>

#include <cstdint>
#include <expected>
#include <string>

#include "paginas.hpp"
#include "zelvo/app/imagem.hpp"
#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo::interno {

struct OpcoesShell;

void fixar_tamanho(GtkWindow* janela, int largura, int altura);

class Janelas {
 public:
  Janelas(Paginas& paginas, const OpcoesShell& opcoes, const ImagemRgba& icone);
  Janelas(const Janelas&) = delete;
  Janelas& operator=(const Janelas&) = delete;

  void criar_janela_principal();  // hidden, its page loading
  // Creates the pop-up window with its page loading, or loads the page again in the window whose
  // web process ended; the page places and shows the window once it has drawn.
  void carregar_popup();
  std::expected<void, std::string> posicionar_agora(double altura);
  void mostrar_principal();
  // The unread count in the main window's icon.
  void mostrar_selo(std::uint64_t n);
  // The end of a start with --minimizado, once the tray is built.
  void iniciar_minimizada(Bandeja bandeja);
  void ajustar_principal(Bandeja bandeja);
  // The main window's close button: hidden where a tray shows the icon, else minimised.
  void fechar_principal(Bandeja bandeja);

 private:
  JanelaPrincipal estado_principal() const;

  Paginas& paginas_;
  const OpcoesShell& opcoes_;
  const ImagemRgba& icone_;
  // A start with --minimizado whose window the tray has not placed yet: hidden, never mapped.
  bool inicio_pendente_ = false;
  // Minimised by the tray's loss, or by a start with no tray, and not brought up since: a tray
  // that comes takes it.
  bool minimizada_sem_bandeja_ = false;
};

}  // namespace zelvo::interno
