#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo {

Bandeja estado_bandeja(const SinaisBandeja& s) {
  if (s.embutido) return Bandeja::presente;
  // With no watcher the indicator falls back to a GtkStatusIcon, which only an XEmbed tray
  // shows; until one embeds it nothing is on the screen.
  if (s.servico == false) return Bandeja::ausente;
  if (s.servico != true || !s.hospedeiro) return Bandeja::desconhecida;
  if (!*s.hospedeiro) return Bandeja::ausente;
  // A host is there; the icon shows once the item has registered, which follows shortly.
  return s.registrado ? Bandeja::presente : Bandeja::desconhecida;
}

std::optional<bool> mostrar_ao_iniciar(bool minimizado, Bandeja bandeja) {
  if (!minimizado) return true;
  switch (bandeja) {
    case Bandeja::presente:
      return false;
    case Bandeja::ausente:
      return true;
    case Bandeja::desconhecida:
      return std::nullopt;
  }
  return std::nullopt;
}

AoFecharPrincipal ao_fechar_principal(Bandeja bandeja) {
  // While unknown, minimising is the choice that can never strand the window.
  return bandeja == Bandeja::presente ? AoFecharPrincipal::esconder : AoFecharPrincipal::minimizar;
}

AoMudarBandeja ao_mudar_bandeja(Bandeja agora, JanelaPrincipal janela) {
  // While unknown the tray may still be there: a watcher replaced by another reads its host anew.
  if (agora == Bandeja::ausente && janela == JanelaPrincipal::escondida) {
    return AoMudarBandeja::minimizar;
  }
  if (agora == Bandeja::presente && janela == JanelaPrincipal::minimizada_sem_bandeja) {
    return AoMudarBandeja::esconder;
  }
  return AoMudarBandeja::nada;
}

bool indicador_sem_conexao(std::string_view mensagem_log) {
  return mensagem_log.starts_with("g_dbus_proxy_new:") &&
         mensagem_log.find("G_IS_DBUS_CONNECTION") != std::string_view::npos;
}

}  // namespace zelvo
