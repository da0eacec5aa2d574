#pragma once
// The two windows: the main one, made hidden, with the unread count in its icon and its place as
// a tray comes and goes; the pop-up, made at the first alert and placed in the corner of the
// screen at the height its page asks for. On the main thread only.

#include <gtk/gtk.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "paginas.hpp"
#include "zelvo/app/imagem.hpp"
#include "zelvo/app/manifesto.hpp"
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
  // A hidden pop-up mapped in its corner, showing nothing until its page asks to be placed.
  void mostrar_popup();
  // Sizes the pop-up to the page's height, moves it into the corner and shows it.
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
  // Sized and moved, not shown: where its client area goes, in physical pixels.
  std::expected<GdkRectangle, std::string> colocar_no_canto(double altura);
  // The server's new size of the pop-up: the move that waited for it to shrink.
  void ao_configurar_popup(GtkWindow* janela, int altura);

  Paginas& paginas_;
  const OpcoesShell& opcoes_;
  const ImagemRgba& icone_;
  // A start with --minimizado whose window the tray has not placed yet: hidden, never mapped.
  bool inicio_pendente_ = false;
  // Minimised by the tray's loss, or by a start with no tray, and not brought up since: a tray
  // that comes takes it.
  bool minimizada_sem_bandeja_ = false;
  double altura_popup_ = JANELA_ALERTA.altura;  // the pop-up's height as last placed
  // Where the shown pop-up goes once it has shrunk to `altura` (logical pixels).
  struct MovimentoPendente {
    int x = 0;
    int y = 0;
    int altura = 0;
  };
  std::optional<MovimentoPendente> movimento_pendente_;
};

}  // namespace zelvo::interno
