#pragma once
// The store's files are the user's alone: in a folder that others can write, another user could
// have made them first, and would read and write the alerts and the settings.

#include <filesystem>
#include <optional>

#include "zelvo/store/erro_sqlite.hpp"

namespace zelvo::sql {

// Closes the database file, its -wal and its -shm to other users where they are this user's (an
// older build left them readable by everybody, and SQLite gives the journals the file's mode),
// keeping the user's own bits: a store made read-only stays so. Refuses them, with the error that
// says which and why, when one is another user's or others can still write it. None when the file
// may be opened, or is not there yet.
std::optional<Erro> recusa_dos_arquivos(const std::filesystem::path& arquivo);

}  // namespace zelvo::sql
