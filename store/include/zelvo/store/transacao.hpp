#pragma once
// One write transaction on a store connection. Every store write takes the transaction it writes
// in, so several writes land together or not at all, with one sync to disk for all of them. It
// begins at the first write: work that ends up writing nothing takes no lock and works on a file
// that cannot be written. Its lock is held until it is confirmed or dropped, so the work done
// between its writes should be only what the writes need.

#include <memory>
#include <type_traits>
#include <utility>

#include "zelvo/store/banco.hpp"

namespace zelvo {

namespace interno {
class VezDeGravar;
struct AcessoTransacao;
}  // namespace interno

class Transacao {
 public:
  explicit Transacao(Banco& banco) : banco_(&banco) {}

  // Undoes everything written through the connection since it began, unless confirmed.
  ~Transacao();
  Transacao(const Transacao&) = delete;
  Transacao& operator=(const Transacao&) = delete;

  // The connection, for what is read between the writes.
  Banco& banco() { return *banco_; }

  // Keeps the writes. On failure nothing of them is kept.
  [[nodiscard]] ResultadoBanco<void> confirmar();

 private:
  friend struct interno::AcessoTransacao;

  // The first call waits for the program's own turn at the file (behind its other connection's
  // transaction), then takes the file's write lock (waiting as any statement does for another
  // program's), so that reading and then writing inside never fails half-way on a lock. A file
  // found damaged (Banco::dano) is refused first, with neither.
  [[nodiscard]] ResultadoBanco<void> antes_de_gravar();
  void desfazer();

  Banco* banco_ = nullptr;
  std::shared_ptr<interno::VezDeGravar> vez_;  // held while the transaction is open
  bool aberta_ = false;
};

// Runs `gravar(transacao)` in a transaction of its own and confirms it when it succeeded:
// `gravar` returns a ResultadoBanco, which comes back, or the confirmation's error. A failure that
// says the file is damaged was noted as the file's by the connection that met it (Banco::dano).
template <class F>
auto em_transacao(Banco& banco, F&& gravar) -> std::invoke_result_t<F, Transacao&> {
  Transacao transacao(banco);
  auto resultado = std::forward<F>(gravar)(transacao);
  if (!resultado) return resultado;
  if (auto confirmado = transacao.confirmar(); !confirmado) {
    return std::unexpected(std::move(confirmado.error()));
  }
  return resultado;
}

}  // namespace zelvo
