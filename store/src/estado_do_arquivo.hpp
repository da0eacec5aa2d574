#pragma once
// What the program knows of one store file, kept once for all of its connections to it (the
// watcher's, the commands' two): whose turn it is to write, and the damage any of them met. Each
// connection joins it as soon as the file is open, before it runs a statement of its own, so that
// even the open's own statements take part.

#include <memory>

#include "dano.hpp"
#include "vez.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo::interno {

struct EstadoDoArquivo {
  VezDeGravar vez;
  DanoDoArquivo dano;
};

// The state of the file `identidade` (its device and inode, as the file layer checked its
// descriptor): the one the program's other connections to it hold, else a new one. It lives as
// long as one of them does: meanwhile the file cannot lose its inode to another, and a new file
// that later gets the inode of a deleted one starts with a state of its own.
std::shared_ptr<EstadoDoArquivo> estado_do_arquivo(const Banco::Identidade& identidade);

}  // namespace zelvo::interno
