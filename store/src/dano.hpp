#pragma once
// The damage met in one store file, as the program's own state of that file: once any of its
// connections has noted it, every connection of the program to the file refuses to write, as the
// library's own pager does once it is in its error state. A damaged file still takes new rows at
// its end while the pages that hold the older ones no longer read; what is written then is shown
// and gone, and writes over what a repair could still save.

#include <memory>
#include <mutex>
#include <optional>

#include "zelvo/store/banco.hpp"

namespace zelvo::interno {

class DanoDoArquivo {
 public:
  // Keeps the first damage noted; a later one changes nothing.
  void notar(const sql::Erro& erro);
  // The error every write answers once the damage was noted: the noted one, naming the file, with
  // "; nada mais é gravado nele até o Zelvo ser aberto de novo".
  std::optional<sql::Erro> recusa() const;

 private:
  mutable std::mutex m_;
  std::optional<sql::Erro> recusa_;
};

// The state shared by every connection of the program that has the file `identidade` open. It
// lives as long as one of them does: the file cannot lose its inode to a new file meanwhile, so a
// new file that gets the inode of a deleted one starts undamaged.
std::shared_ptr<DanoDoArquivo> dano_do_arquivo(const Banco::Identidade& identidade);

}  // namespace zelvo::interno
