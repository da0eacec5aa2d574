#pragma once
// The Ayatana indicator, made so that the shell learns whether the GtkStatusIcon it falls back to
// (when no StatusNotifierItem watcher is on the bus) is shown by an XEmbed tray: the library keeps
// that icon to itself.

#include <libayatana-appindicator/app-indicator.h>

#include <functional>

namespace zelvo::interno {

// Same as app_indicator_new_with_path.
AppIndicator* novo_indicador(const char* id, const char* icone, AppIndicatorCategory categoria,
                             const char* pasta_icones);

// `aviso` is called with whether the fallback icon is embedded: at once, and at every change
// (false again when the library drops the fallback for a watcher that appeared).
void observar_icone_reserva(AppIndicator* indicador, std::function<void(bool)> aviso);

}  // namespace zelvo::interno
