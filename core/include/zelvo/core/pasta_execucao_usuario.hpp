#pragma once
// The folder where a program keeps its runtime files (locks, sockets, files handed to other
// programs): the session's own, or, where the session has none (su, startx without a login
// manager, containers) or one that others may use too, a folder of the user's own, never a name
// in the shared /tmp that another user could take first.

#include <filesystem>
#include <optional>
#include <string>

#include "zelvo/core/casa_usuario.hpp"

namespace zelvo {

// XDG_RUNTIME_DIR when absolute and this user's alone (owned by the user, mode 0700, not a link),
// else the user's cache folder as GLib falls back to it: XDG_CACHE_HOME when absolute, else
// ".cache" under HOME (when absolute) or under the account's home folder. None when not even a
// home folder is known.
std::optional<std::filesystem::path> pasta_execucao_usuario(const LerVariavel& ler);

// Why an absolute XDG_RUNTIME_DIR is passed over, in Portuguese with the folder named; none when
// it is used or not set.
std::optional<std::string> execucao_recusada(const LerVariavel& ler);

}  // namespace zelvo
