#pragma once
// One write transaction on a store connection, so that several writes land together or not at
// all, with one sync to disk for all of them. It begins at the first write: work that ends up
// writing nothing takes no lock and works on a file that cannot be written.

#include "zelvo/store/banco.hpp"

namespace zelvo {

class Transacao {
 public:
  explicit Transacao(Banco& banco) : banco_(&banco) {}

  // Undoes everything written through the connection since it began, unless confirmed.
  ~Transacao();
  Transacao(const Transacao&) = delete;
  Transacao& operator=(const Transacao&) = delete;

  // Called before each write. The first call takes the file's write lock (waiting as any
  // statement does for another connection's), so that reading and then writing inside never
  // fails half-way on a lock.
  [[nodiscard]] ResultadoBanco<void> antes_de_gravar();

  // Keeps the writes. On failure nothing of them is kept.
  [[nodiscard]] ResultadoBanco<void> confirmar();

 private:
  void desfazer();

  Banco* banco_ = nullptr;
  bool aberta_ = false;
};

}  // namespace zelvo
