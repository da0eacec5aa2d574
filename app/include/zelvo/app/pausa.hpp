#pragma once
// Pausing the monitoring, one way for the page's command and the tray's item alike: the setting
// stored through the commands' connection, the tray's item ticked to match, the watcher's status
// saying so at once (with "status" emitted), and the watcher told to read its settings again.

#include <expected>
#include <string>

#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/estado.hpp"

namespace zelvo {

// The database's error (or the refusal of a file that was replaced) as text; then nothing else
// is done.
[[nodiscard]] std::expected<void, std::string> aplicar_pausa(Aplicacao& aplicacao, Estado& estado,
                                                             bool pausado);

}  // namespace zelvo
