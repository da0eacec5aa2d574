#include "zelvo/store/transacao.hpp"

#include <utility>

#include "comum.hpp"
#include "vez.hpp"

namespace zelvo {

Transacao::~Transacao() { desfazer(); }

ResultadoBanco<void> Transacao::antes_de_gravar() {
  if (aberta_) return {};
  // Before the turn and the lock: a damaged file is refused at once, and nothing touches it.
  if (auto dano = banco_->dano()) return std::unexpected(std::move(*dano));
  std::shared_ptr<interno::VezDeGravar> vez = interno::vez_do_arquivo(*banco_);
  // The turn waits as long as the library would for a lock: past that, its holder is stuck
  // behind another program, and this write fails as if it had met that program itself.
  if (vez && !vez->pegar(ESPERA_DO_BANCO)) {
    return std::unexpected(
        sql::converter_erro(sql::erro_do_codigo(banco_->conexao().nativo(), SQLITE_BUSY)));
  }
  if (auto begun = banco_->conexao().executar("BEGIN IMMEDIATE"); !begun) {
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
