#include "zelvo/store/transacao.hpp"

#include <utility>

#include "comum.hpp"

namespace zelvo {

Transacao::~Transacao() { desfazer(); }

ResultadoBanco<void> Transacao::antes_de_gravar() {
  if (aberta_) return {};
  ZELVO_TENTAR_VOID(banco_->conexao().executar("BEGIN IMMEDIATE"));
  aberta_ = true;
  return {};
}

void Transacao::desfazer() {
  if (!std::exchange(aberta_, false)) return;
  sql::Conexao& c = banco_->conexao();
  // Some failures (a full disk, an I/O error) already rolled the transaction back.
  if (sqlite3_get_autocommit(c.nativo()) == 0) (void)c.executar("ROLLBACK");
}

ResultadoBanco<void> Transacao::confirmar() {
  if (!aberta_) return {};
  auto feito = banco_->conexao().executar("COMMIT");
  if (!feito) {
    desfazer();
    return std::unexpected(sql::converter_erro(std::move(feito.error())));
  }
  aberta_ = false;
  return {};
}

}  // namespace zelvo
