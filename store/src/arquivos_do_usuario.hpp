#pragma once
// The store's files are the user's alone: in a folder that others can write, another user could
// make them first, or swap them between a check and the open, and would read and write the alerts
// and the settings. So the checks are made on what SQLite opens, by a file layer of our own over
// the system's: the database file, its -wal, its -shm (which the system's layer opens by itself)
// and a rollback journal are opened without following a link, in a folder no one else may write
// (unless it is sticky), and each descriptor is checked before SQLite gets it: a regular file of
// this user that no one else may write (a journal with no other name), closed to the group and the
// others while keeping the user's own bits (a store made read-only stays so). A journal left
// read-only by a run on a read-only store gets the database file's mode again.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/store/banco.hpp"

namespace zelvo::sql {

// The name of that layer, registered with SQLite at the first call, for sqlite3_open_v2.
const char* camada_dos_arquivos();

// True when `codigo` (an extended result code) is the layer's refusal of one of the files.
bool recusa_dos_arquivos(int codigo);

// Why the layer last refused a file on this thread, in Portuguese, naming the journal or the
// folder meant ("no lugar do arquivo /x/zelvo.db-wal há um link simbólico"); empty when
// `codigo` is no refusal.
std::string causa_da_recusa(int codigo);

// The database file that `db` opened through the layer, as device and inode of the descriptor the
// layer checked; none for a database without a file (in memory, a private temporary one).
std::optional<Banco::Identidade> arquivo_conferido(sqlite3* db);

// The library is built to read a name that starts with "file:" as a URI, whose parameters choose
// another file layer ("vfs=unix") and so none of these checks: such a name is refused, as a file
// is (the code of a refusal, its cause kept for causa_da_recusa); SQLITE_OK for any other name.
int recusa_do_nome(std::string_view nome);

// How many journals that others could write the layer has found on this thread, and closed to
// them. Another account that opened one before still writes it through its descriptor.
std::uint64_t diarios_fechados_aos_outros();

}  // namespace zelvo::sql
