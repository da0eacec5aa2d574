#pragma once
// The user's home folder, for the folders a program keeps its files under.

#include <filesystem>
#include <optional>

#include "zelvo/core/ambiente.hpp"

namespace zelvo {

// HOME when absolute, else the account's home folder from the password database: a program
// started by su, by a service or by a launcher without a login environment may have no HOME, and
// the current folder in its place could be anybody's. None when neither is known.
std::optional<std::filesystem::path> casa_do_usuario(const LerVariavel& ler);

// The user's data and cache folders as the desktop's conventions give them: XDG_DATA_HOME
// (XDG_CACHE_HOME) when absolute, a relative one being invalid, else ".local/share" (".cache")
// under that home. None when no home is known.
std::optional<std::filesystem::path> dados_do_usuario(const LerVariavel& ler);
std::optional<std::filesystem::path> cache_do_usuario(const LerVariavel& ler);

}  // namespace zelvo
