/*
 * Keeps named text values in the config table, read directly and written under the transaction's
 * lock.
 */
#include "zelvo/store/config.hpp"

#include "comum.hpp"

namespace zelvo {

// A missing key is a success with an empty optional, which callers can tell apart from an empty
// value.
ResultadoBanco<std::optional<std::string>> ler_config(Banco& banco, std::string_view chave) {
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "SELECT valor FROM config WHERE chave = ?1"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, chave));
  ZELVO_TENTAR(bool linha, cmd.passo());
  if (!linha) return std::optional<std::string>{};
  ZELVO_TENTAR(auto valor, cmd.texto(0));
  return std::optional<std::string>{std::move(valor)};
}

ResultadoBanco<void> gravar_config(Transacao& transacao, std::string_view chave,
                                   std::string_view valor) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  // One statement both creates and replaces, so the key keeps a single row. ON CONFLICT(chave)
  // needs a unique constraint on chave, and excluded.valor is the value being offered.
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                             banco.conexao(),
                             "INSERT INTO config (chave, valor) VALUES (?1, ?2) ON CONFLICT(chave) "
                             "DO UPDATE SET valor = excluded.valor"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, chave));
  ZELVO_TENTAR_VOID(cmd.ligar(2, valor));
  ZELVO_TENTAR_VOID(cmd.executar());
  return {};
}

}  // namespace zelvo
