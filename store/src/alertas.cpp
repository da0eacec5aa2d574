/*
 * Keeps alerts in the `alertas` table and decides which candidates are worth storing. A candidate
 * passes the repeat test and the insert inside one transaction, so the answer still holds when the
 * row is written. Reads take a Banco directly; writes take a Transacao, and the caller must
 * confirm it or the rows and seen marks are undone. The `visto` flag starts unset and is switched
 * on singly or for the whole table, and the unread count follows from it. Library errors return
 * through the ZELVO_TENTAR macros.
 */
#include "zelvo/store/alertas.hpp"

#include <chrono>
#include <limits>

#include "comum.hpp"
#include "zelvo/core/loja.hpp"

namespace zelvo {

// Reduces the matching rows to their lowest price and compares only with that. With 10000 and 8000
// stored in the window, a candidate at 9000 is a repeat and one at 7999 is not.
ResultadoBanco<bool> alerta_duplicado(Banco& banco, const AlertaCandidato& candidato,
                                      Instante referencia) {
  // The candidate's own price picks the window, whatever the stored rows hold: one without a price
  // looks back 7 days, even over alerts that had one.
  const std::chrono::seconds janela(candidato.preco ? JANELA_COM_PRECO : JANELA_SEM_PRECO);
  // Stored instants are fixed-width UTC text, so comparing texts compares instants. An alert
  // dated further ahead than the window itself was stamped by a clock that ran ahead and has
  // since been put back: it would hold the window for as long as the clock had been wrong.
  const std::string corte = texto_instante(referencia - janela);
  const std::string adiante = texto_instante(referencia + janela);
  // A bare MIN would return one row even with no match. HAVING drops it, so no row means no
  // earlier alert, while a NULL minimum means alerts exist but none has a price.
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                             banco.conexao(),
                             "SELECT MIN(preco) FROM alertas WHERE monitor_id = ?1 AND chave = ?2 "
                             "AND criado_em >= ?3 AND criado_em <= ?4\n"
                             "    HAVING COUNT(*) > 0"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, candidato.monitor_id));
  ZELVO_TENTAR_VOID(cmd.ligar(2, std::string_view(candidato.chave)));
  ZELVO_TENTAR_VOID(cmd.ligar(3, std::string_view(corte)));
  ZELVO_TENTAR_VOID(cmd.ligar(4, std::string_view(adiante)));
  ZELVO_TENTAR(bool linha, cmd.passo());
  if (!linha) return false;
  ZELVO_TENTAR(auto minimo, cmd.inteiro_opcional(0));
  // An equal price counts as a repeat; only a strictly lower one passes.
  if (candidato.preco && minimo) return !(*candidato.preco < *minimo);
  // With a price missing on either side nothing can be compared, so the earlier alert alone makes
  // this a repeat.
  return true;
}

// The write turn is taken before the repeat test, so no other connection can insert the same key
// between the test and the INSERT. A repeat is not stored and so does not extend the window: the
// same price passes again once the first alert is over 30 days old.
ResultadoBanco<std::optional<AlertaGravado>> inserir_alerta(Transacao& transacao,
                                                            const AlertaCandidato& candidato,
                                                            const ContextoAlerta& contexto) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(bool repetido, alerta_duplicado(banco, candidato, contexto.criado_em));
  // An empty optional is a success, distinct from an error.
  if (repetido) return std::optional<AlertaGravado>{};

  std::optional<std::string> loja;
  if (candidato.loja) loja = std::string(chave_da_loja(*candidato.loja));

  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(
                   banco.conexao(),
                   "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, "
                   "origem, texto, criado_em)\n"
                   "    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, candidato.monitor_id));
  ZELVO_TENTAR_VOID(cmd.ligar(2, std::string_view(candidato.chave)));
  ZELVO_TENTAR_VOID(cmd.ligar(3, candidato.preco));
  ZELVO_TENTAR_VOID(cmd.ligar(4, std::string_view(candidato.titulo)));
  ZELVO_TENTAR_VOID(cmd.ligar(5, std::string_view(candidato.motivo)));
  ZELVO_TENTAR_VOID(cmd.ligar(6, std::optional<std::string_view>(loja)));
  ZELVO_TENTAR_VOID(cmd.ligar(7, contexto.link));
  ZELVO_TENTAR_VOID(cmd.ligar(8, contexto.origem));
  ZELVO_TENTAR_VOID(cmd.ligar(9, contexto.texto));
  ZELVO_TENTAR_VOID(cmd.ligar(10, texto_instante(contexto.criado_em)));
  ZELVO_TENTAR_VOID(cmd.executar());

  AlertaGravado gravado;
  // Must be read before any other insert on this connection, which would replace it.
  gravado.id = banco.conexao().ultimo_id();
  gravado.monitor_id = candidato.monitor_id;
  gravado.chave = candidato.chave;
  gravado.preco = candidato.preco;
  gravado.titulo = candidato.titulo;
  gravado.motivo = candidato.motivo;
  gravado.loja = std::move(loja);
  gravado.link = std::string(contexto.link);
  gravado.origem = std::string(contexto.origem);
  gravado.texto = std::string(contexto.texto);
  gravado.criado_em = contexto.criado_em;
  gravado.visto = false;
  return std::optional<AlertaGravado>{std::move(gravado)};
}

// Newest means highest id, so insertion order decides, not `criado_em`. An error on any row
// discards those already read.
ResultadoBanco<std::vector<AlertaGravado>> ler_alertas(Banco& banco, std::uint64_t limite) {
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(banco.conexao(),
                                      "SELECT id, monitor_id, chave, preco, titulo, motivo, loja, "
                                      "link, origem, texto, criado_em, visto\n"
                                      "    FROM alertas ORDER BY id DESC LIMIT ?1"));
  // A negative LIMIT would mean "no limit"; a count that large is all rows anyway.
  constexpr auto MAXIMO = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  ZELVO_TENTAR_VOID(cmd.ligar(1, static_cast<std::int64_t>(limite < MAXIMO ? limite : MAXIMO)));
  std::vector<AlertaGravado> alertas;
  for (;;) {
    ZELVO_TENTAR(bool linha, cmd.passo());
    if (!linha) break;
    AlertaGravado a;
    ZELVO_TENTAR(a.id, cmd.inteiro(0));
    ZELVO_TENTAR(a.monitor_id, cmd.inteiro(1));
    ZELVO_TENTAR(a.chave, cmd.texto(2));
    ZELVO_TENTAR(a.preco, cmd.inteiro_opcional(3));
    ZELVO_TENTAR(a.titulo, cmd.texto(4));
    ZELVO_TENTAR(a.motivo, cmd.texto(5));
    ZELVO_TENTAR(a.loja, cmd.texto_opcional(6));
    ZELVO_TENTAR(a.link, cmd.texto(7));
    ZELVO_TENTAR(a.origem, cmd.texto(8));
    ZELVO_TENTAR(a.texto, cmd.texto(9));
    // Read as optional so that a row with a NULL time does not fail the whole list.
    ZELVO_TENTAR(auto criado, cmd.texto_opcional(10));
    ZELVO_TENTAR(a.visto, cmd.flag(11));
    a.criado_em = interno::instante_ou_epoca(criado);
    alertas.push_back(std::move(a));
  }
  return alertas;
}

ResultadoBanco<bool> marcar_alerta_visto(Transacao& transacao, std::int64_t id) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(banco.conexao(),
                                      "UPDATE alertas SET visto = 1 WHERE id = ?1 AND visto = 0"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, id));
  ZELVO_TENTAR_VOID(cmd.executar());
  // The `visto = 0` condition leaves the count at 0 for an unknown id or an alert already seen, so
  // both return false.
  return banco.conexao().mudancas() == 1;
}

ResultadoBanco<std::uint64_t> marcar_todos_vistos(Transacao& transacao) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "UPDATE alertas SET visto = 1 WHERE visto = 0"));
  ZELVO_TENTAR_VOID(cmd.executar());
  // Counts only the rows that were unread; a second call in a row returns 0.
  return static_cast<std::uint64_t>(banco.conexao().mudancas());
}

ResultadoBanco<std::uint64_t> contar_nao_vistos(Banco& banco) {
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "SELECT COUNT(*) FROM alertas WHERE visto = 0"));
  ZELVO_TENTAR(bool linha, cmd.passo());
  if (!linha) return std::uint64_t{0};
  ZELVO_TENTAR(auto n, cmd.inteiro(0));
  return static_cast<std::uint64_t>(n);
}

}  // namespace zelvo
