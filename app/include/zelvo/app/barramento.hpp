#pragma once
// Where the session bus is looked for when the session names none.

#include <optional>
#include <string>

#include "zelvo/core/ambiente.hpp"
#include "zelvo/core/pasta_privada.hpp"

namespace zelvo {

// The address to give DBUS_SESSION_BUS_ADDRESS before GLib looks for a bus: none when the session
// set one, or when its runtime folder is this user's alone and holds the session's "bus" (GLib
// finds it there). Else a name in `privada` where no one else can start a bus, or without a
// private folder a path under a file, which nobody can make: without it GLib would start a bus of
// its own that outlives the program, or take one that another account runs in a runtime folder
// it may write, and obey that account's calls (a "quit").
std::optional<std::string> endereco_sem_barramento(const LerVariavel& ler,
                                                   const PastaPrivada* privada);

}  // namespace zelvo
