#include "zelvo/store/transacao.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "comum.hpp"
#include "estado_do_arquivo.hpp"

namespace zelvo {

Transacao::~Transacao() { desfazer(); }

ResultadoBanco<void> Transacao::antes_de_gravar() {
  if (aberta_) return {};
  // Before the turn and the lock: a damaged file is refused at once, and nothing touches it.
  if (auto dano = banco_->dano()) return std::unexpected(std::move(*dano));
  // The turn shares the file's state with every connection to it, and outlives the connection's
  // hold on it while this transaction is open.
  const auto& estado = banco_->estado_do_arquivo();
  std::shared_ptr<interno::VezDeGravar> vez(estado, &estado->vez);
  sqlite3* nativo = banco_->conexao().nativo();
  // One wait for the turn and the lock together: past it, the turn's holder is stuck behind
  // another program, and this write fails as if it had met that program itself.
  const auto limite =
      banco_->espera_desde().value_or(std::chrono::steady_clock::now()) + banco_->espera();
  if (vez && !vez->pegar(limite)) {
    return std::unexpected(sql::converter_erro(sql::erro_do_codigo(nativo, SQLITE_BUSY)));
  }
  // The library's own wait gets what is left of it (none: one try), and the connection's usual
  // one again for what follows.
  const auto resta =
      std::chrono::ceil<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
  sqlite3_busy_timeout(nativo, static_cast<int>(std::max<std::int64_t>(resta.count(), 0)));
  auto begun = banco_->conexao().executar("BEGIN IMMEDIATE");
  sqlite3_busy_timeout(nativo, static_cast<int>(banco_->espera().count()));
  if (!begun) {
    if (vez) vez->soltar();
    return std::unexpected(sql::converter_erro(std::move(begun.error())));
  }
  vez_ = std::move(vez);
  aberta_ = true;
  return {};
}

void Transacao::desfazer() {
  if (!std::exchange(aberta_, false)) return;
  sql::Conexao& c = banco_->conexao();
  // Some failures (a full disk, an I/O error) already rolled the transaction back.
  if (sqlite3_get_autocommit(c.nativo()) == 0) (void)c.executar("ROLLBACK");
  if (auto vez = std::exchange(vez_, nullptr)) vez->soltar();
}

ResultadoBanco<void> Transacao::confirmar() {
  if (!aberta_) return {};
  auto feito = banco_->conexao().executar("COMMIT");
  if (!feito) {
    desfazer();
    return std::unexpected(sql::converter_erro(std::move(feito.error())));
  }
  aberta_ = false;
  if (auto vez = std::exchange(vez_, nullptr)) vez->soltar();
  return {};
}

}  // namespace zelvo
