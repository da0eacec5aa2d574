#pragma once
// Pausing the monitoring, one way for the page's command and the tray's item alike: the setting
// stored through the commands' connection, the tray's item ticked to what is stored, the
// watcher's status saying so at once (with "status" emitted), and the watcher told to read its
// settings again.

#include <expected>
#include <memory>
#include <string>

#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/estado.hpp"

namespace zelvo {

// The database's error (or the refusal of a file that was replaced) as text; then the tick is put
// back to the stored state when it can be read, and nothing else is done. May wait seconds for
// the file's lock: called on the store's lane only (the page's command, the tray's task).
[[nodiscard]] std::expected<void, std::string> aplicar_pausa(Aplicacao& aplicacao, Estado& estado,
                                                             bool pausado);

// The tray's item: aplicar_pausa on the commands' lane, behind the commands the pages called
// before; a failure marks the tray's title, a success clears it. Returns at once.
void pausar_pela_bandeja(std::shared_ptr<Aplicacao> aplicacao, Estado& estado, bool pausado);

}  // namespace zelvo
