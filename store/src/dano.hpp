#pragma once
// The damage met in one store file, as the program's own state of that file: once any of its
// connections has noted it, every connection of the program to the file refuses to write, as the
// library's own pager does once it is in its error state. A damaged file still takes new rows at
// its end while the pages that hold the older ones no longer read; what is written then is shown
// and gone, and writes over what a repair could still save.

#include <mutex>
#include <optional>

#include "zelvo/store/erro_sqlite.hpp"

namespace zelvo::interno {

// The library's error says that the file is damaged or is no longer a database at all.
bool erro_de_dano(const sql::Erro& erro);

class DanoDoArquivo {
 public:
  // Keeps `erro` when it says the file is damaged (erro_de_dano) and none was kept before; any
  // other error changes nothing.
  void notar(const sql::Erro& erro);
  // The error every write answers once the damage was noted: the noted one, naming the file, with
  // "; nada mais é gravado nele até o Zelvo ser aberto de novo".
  std::optional<sql::Erro> recusa() const;

 private:
  mutable std::mutex m_;
  std::optional<sql::Erro> recusa_;
};

}  // namespace zelvo::interno
