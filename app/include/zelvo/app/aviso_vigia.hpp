#pragma once
// What the watcher's channel carries: a command or the tray asks for a scan now, or says that the
// settings changed, so that the watcher reads them again (and runs no cycle for it).

namespace zelvo {

enum class AvisoVigia { escanear_agora, ajustes_mudaram };

}  // namespace zelvo
