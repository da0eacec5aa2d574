#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo {

Bandeja estado_bandeja(const SinaisBandeja& s) {
  // With no watcher the indicator falls back to a GtkStatusIcon, which only an XEmbed tray
  // shows; until one embeds it nothing is on the screen. The icon counts once GTK reports it
  // embedded, not as soon as an XEmbed tray owns the screen's tray selection: a tray may hold the
  // selection and never dock the icon (one that refuses it, or a fallback dropped for a watcher
  // that appeared), and a window hidden on the strength of the selection alone is reachable by
  // nothing. A tray that starts later docks the icon by GTK's own doing, reported the same way.
  // Docking takes a moment after the fallback is made; counted absent meanwhile, the window would
  // be minimised, and flash in the taskbar, just before its icon shows.
  if (s.embutido) return Bandeja::presente;
  if (s.servico == false) return s.xembed_a_caminho ? Bandeja::desconhecida : Bandeja::ausente;
  if (s.servico != true || !s.hospedeiro) return Bandeja::desconhecida;
  if (!*s.hospedeiro) return Bandeja::ausente;
  // A host is there; the icon shows once the item has registered, which follows shortly.
  return s.registrado ? Bandeja::presente : Bandeja::desconhecida;
}

AoFecharPrincipal ao_fechar_principal(Bandeja bandeja) {
  // While unknown, minimising is the choice that can never strand the window.
  return bandeja == Bandeja::presente ? AoFecharPrincipal::esconder : AoFecharPrincipal::minimizar;
}

AoMudarBandeja ao_mudar_bandeja(Bandeja agora, JanelaPrincipal janela) {
  using J = JanelaPrincipal;
  switch (agora) {
    case Bandeja::ausente:
      return janela == J::escondida || janela == J::aguardando_inicio ? AoMudarBandeja::minimizar
                                                                      : AoMudarBandeja::nada;
    case Bandeja::presente:
      // A start's window is hidden already; hiding it settles the start.
      return janela == J::minimizada_sem_bandeja || janela == J::aguardando_inicio
                 ? AoMudarBandeja::esconder
                 : AoMudarBandeja::nada;
    case Bandeja::desconhecida:
      // The tray may still be there (a watcher replaced by another reads its host anew), or be
      // about to answer at start: nothing moves meanwhile.
      return AoMudarBandeja::nada;
  }
  return AoMudarBandeja::nada;
}

bool indicador_sem_conexao(std::string_view mensagem_log) {
  return mensagem_log.starts_with("g_dbus_proxy_new:") &&
         mensagem_log.find("G_IS_DBUS_CONNECTION") != std::string_view::npos;
}

}  // namespace zelvo
