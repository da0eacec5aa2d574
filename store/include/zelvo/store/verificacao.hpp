#pragma once
// The start's look at the store file, before anything reads or writes it: the store's tables are
// there, and every page of its tables and indexes can be read. And which errors say that the file
// is damaged.

#include "zelvo/store/banco.hpp"

namespace zelvo {

// Fails when one of the store's tables is missing (a file of a later schema, or of another
// program), with "o arquivo ... não tem as tabelas do Zelvo", or when a page of a table or an
// index does not read, with "o arquivo do banco está danificado"; the message names the file.
// Each page's header and cell count are read, not every cell as the library's quick_check does:
// on a store of 100,000 alerts that takes about half of quick_check's time with the file in the
// system's cache, and a small part of it when the file comes from the disk
// (bench/store_verificacao_bench.cpp). Damage inside a page is left to the first statement that
// meets it.
[[nodiscard]] ResultadoBanco<void> verificar_arquivo(Banco& banco);

// The error says that the file is damaged or is no longer a database at all.
bool arquivo_danificado(const ErroBanco& erro);

}  // namespace zelvo
