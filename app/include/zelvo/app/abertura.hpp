#pragma once
// The start of the back end, before the shell builds its tray: the database opened and seeded,
// the two values the tray shows first, the watcher started and the state the commands share.
// The shell calls it once, on its main thread, with its windows already made.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

struct Abertura {
  std::unique_ptr<Estado> estado;
  bool pausado = false;          // the tick the tray's pause item starts with
  std::uint64_t nao_vistos = 0;  // the counter's first value
};

// Opens the database at `caminho`, checks it (verificar_arquivo), seeds the default channels,
// reads the pause setting and the unread count (a read error gives false and 0), starts the
// watcher for `aplicacao` and hands the connection to the commands. An error carries the display
// text of the database's error; a watcher started before it ends with the state it would have had.
[[nodiscard]] std::expected<Abertura, std::string> abrir_aplicacao(
    std::shared_ptr<Aplicacao> aplicacao, const std::filesystem::path& caminho = caminho_banco());

}  // namespace zelvo
