#pragma once
// Whether a tray shows the program's icon, from what the desktop tells: many desktops have no
// tray at all (GNOME without an extension), and there the program must act as a window program,
// or a start in the tray leaves nothing on the screen that reaches it.

#include <optional>
#include <string_view>

namespace zelvo {

// Each signal is unknown until the desktop has answered it.
struct SinaisBandeja {
  std::optional<bool> servico;     // org.kde.StatusNotifierWatcher has an owner on the bus
  std::optional<bool> hospedeiro;  // the watcher's IsStatusNotifierHostRegistered
  bool registrado = false;         // the indicator's item registered with the watcher
  bool embutido = false;           // the indicator's GtkStatusIcon fallback sits in an XEmbed tray
  // With no watcher, an XEmbed tray holds the screen's tray selection and the fallback icon has
  // not yet had its bounded time to dock there.
  bool xembed_a_caminho = false;
};

enum class Bandeja { desconhecida, ausente, presente };

Bandeja estado_bandeja(const SinaisBandeja& sinais);

enum class AoFecharPrincipal { esconder, minimizar };

// Closing the main window hides it only where a tray can bring it back; elsewhere it is
// minimised and keeps its taskbar button.
AoFecharPrincipal ao_fechar_principal(Bandeja bandeja);

// What a change of the tray does to the main window. A window hidden in a tray that has gone (a
// panel that quit, an extension turned off) is reachable by nothing else: it is minimised, where
// it has a taskbar entry without coming up over the user's work. When a tray is back and the
// window is still minimised where that loss put it, it goes back into the tray.
// A start with --minimizado is the same case from its first moment: at login the panel and the
// programs of the session start together, and the tray is often not there yet. Its window waits,
// never mapped, while the tray is unknown; where none shows the icon it is minimised, and a tray
// that comes later takes it as it takes a window minimised by a tray's loss. Only the user's own
// request shows it.
enum class JanelaPrincipal { aguardando_inicio, escondida, minimizada_sem_bandeja, outra };
enum class AoMudarBandeja { nada, minimizar, esconder };
AoMudarBandeja ao_mudar_bandeja(Bandeja agora, JanelaPrincipal janela);

// Whether a GLib message is the indicator library's failure to build its watcher proxy, which it
// hits when the watcher is found before its own session bus connection is there: that indicator
// never registers its icon.
bool indicador_sem_conexao(std::string_view mensagem_log);

}  // namespace zelvo
