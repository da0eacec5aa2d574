/*
 * Reads and changes the rows of the canais table, which the statements find by name. The list is
 * read straight from a Banco. A change takes a Transacao instead, asks gravar_em for the write
 * lock and only then runs its statement on the transaction's own connection. A step that fails
 * returns its error at once through ZELVO_TENTAR, leaving it to the owner of the transaction to
 * keep or drop what came before. Seeding the default channels also leans on a mark in the config
 * table, so that it happens once per store.
 */
#include "zelvo/store/canais.hpp"

#include "comum.hpp"
#include "zelvo/store/config.hpp"

namespace zelvo {

using interno::instante_opcional;

// Lists active and inactive channels alike, in name order. A column that fails to read ends the
// call with its error, and the channels gathered so far are dropped.
ResultadoBanco<std::vector<Canal>> ler_canais(Banco& banco) {
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                             banco.conexao(),
                             "SELECT nome, ativo, ultimo_post, ultima_leitura, ultimo_erro, "
                             "descanso_ate FROM canais ORDER BY nome"));
  std::vector<Canal> canais;
  for (;;) {
    ZELVO_TENTAR(bool linha, cmd.passo());
    if (!linha) break;
    Canal canal;
    ZELVO_TENTAR(canal.nome, cmd.texto(0));
    ZELVO_TENTAR(canal.ativo, cmd.flag(1));
    ZELVO_TENTAR(canal.ultimo_post, cmd.inteiro_opcional(2));
    // The two dates are text in the table, so they pass through locals before becoming instants. A
    // NULL or unreadable date leaves the field empty and the channel still counts.
    ZELVO_TENTAR(auto leitura, cmd.texto_opcional(3));
    ZELVO_TENTAR(canal.ultimo_erro, cmd.texto_opcional(4));
    ZELVO_TENTAR(auto descanso, cmd.texto_opcional(5));
    canal.ultima_leitura = instante_opcional(leitura);
    canal.descanso_ate = instante_opcional(descanso);
    canais.push_back(std::move(canal));
  }
  return canais;
}

namespace {

// True means a new row, false that the name was already there and is now active. An existing row
// keeps its history: a channel switched off with ultimo_post 120 comes back with 120, not from
// zero. It takes no lock itself, so its callers call gravar_em first.
ResultadoBanco<bool> inserir_ou_religar(Banco& banco, std::string_view nome) {
  {
    ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                               banco.conexao(), "INSERT OR IGNORE INTO canais (nome) VALUES (?1)"));
    ZELVO_TENTAR_VOID(cmd.ligar(1, nome));
    ZELVO_TENTAR_VOID(cmd.executar());
    // The count speaks of the insert just run, and an ignored insert counts 0. It has to be read
    // before another statement changes it.
    if (banco.conexao().mudancas() > 0) return true;
  }
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "UPDATE canais SET ativo = 1 WHERE nome = ?1"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, nome));
  ZELVO_TENTAR_VOID(cmd.executar());
  return false;
}

}  // namespace

ResultadoBanco<bool> inserir_canal(Transacao& transacao, std::string_view nome) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  return inserir_ou_religar(banco, nome);
}

// An unknown name is not an error: nothing is deleted and the answer is false.
ResultadoBanco<bool> excluir_canal(Transacao& transacao, std::string_view nome) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(banco.conexao(), "DELETE FROM canais WHERE nome = ?1"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, nome));
  ZELVO_TENTAR_VOID(cmd.executar());
  return banco.conexao().mudancas() > 0;
}

ResultadoBanco<bool> definir_canal_ativo(Transacao& transacao, std::string_view nome, bool ativo) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "UPDATE canais SET ativo = ?1 WHERE nome = ?2"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, std::int64_t{ativo ? 1 : 0}));
  ZELVO_TENTAR_VOID(cmd.ligar(2, nome));
  ZELVO_TENTAR_VOID(cmd.executar());
  // SQLite counts the rows matched, even when the value stays the same. Activating a channel that
  // is already active therefore gives true, and false means that no channel has this name.
  return banco.conexao().mudancas() > 0;
}

// Records a failed reading without touching ultimo_post, so the next reading can go on from the
// same post. ultima_leitura moves to `agora` here too, which makes it the time of the last
// attempt, successful or not. An unknown name updates no row and still returns success.
ResultadoBanco<void> registrar_falha_canal(Transacao& transacao, std::string_view nome,
                                           std::string_view erro,
                                           std::optional<Instante> descanso_ate, Instante agora) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(banco.conexao(),
                                      "UPDATE canais SET ultimo_erro = ?1, descanso_ate = ?2, "
                                      "ultima_leitura = ?3 WHERE nome = ?4"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, erro));
  // Holds the text that the optional view below points into, so it has to outlive that call. With
  // no `descanso_ate` it stays empty, and the update replaces a rest period stored earlier.
  std::optional<std::string> descanso;
  if (descanso_ate) descanso = texto_instante(*descanso_ate);
  ZELVO_TENTAR_VOID(cmd.ligar(2, std::optional<std::string_view>(descanso)));
  ZELVO_TENTAR_VOID(cmd.ligar(3, texto_instante(agora)));
  ZELVO_TENTAR_VOID(cmd.ligar(4, nome));
  ZELVO_TENTAR_VOID(cmd.executar());
  return {};
}

// Records a successful reading, and clears the error and the rest period that
// registrar_falha_canal may have left.
ResultadoBanco<void> registrar_leitura_canal(Transacao& transacao, std::string_view nome,
                                             std::int64_t ultimo_post, Instante agora) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  // The stored post number never goes back: with 120 stored, a reading that ends at 115 keeps 120,
  // and one that ends at 130 stores 130. COALESCE is needed because SQLite's two-argument MAX
  // gives NULL when either side is NULL, so a channel never read before would stay NULL.
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                             banco.conexao(),
                             "UPDATE canais SET ultimo_post = MAX(COALESCE(ultimo_post, 0), ?1), "
                             "ultima_leitura = ?2,\n"
                             "    ultimo_erro = NULL, descanso_ate = NULL WHERE nome = ?3"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, ultimo_post));
  ZELVO_TENTAR_VOID(cmd.ligar(2, texto_instante(agora)));
  ZELVO_TENTAR_VOID(cmd.ligar(3, nome));
  ZELVO_TENTAR_VOID(cmd.executar());
  return {};
}

// Returns how many default channels were new, and 0 when the store was seeded before. Only the
// presence of the mark counts, not its value.
ResultadoBanco<std::size_t> semear_canais(Transacao& transacao) {
  Banco& banco = transacao.banco();
  // Every start comes here. The mark is read before the lock, so a store seeded long ago starts
  // while another program (a backup tool, sqlite3 in a terminal) holds the file.
  ZELVO_TENTAR(auto marcador, ler_config(banco, "canais_semeados"));
  if (marcador) return std::size_t{0};
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  // Read again under the lock: another start of the same store may have seeded it meanwhile,
  // and the user may have deleted a channel since.
  ZELVO_TENTAR(marcador, ler_config(banco, "canais_semeados"));
  if (marcador) return std::size_t{0};
  std::size_t novos = 0;
  for (std::string_view nome : CANAIS_PADRAO) {
    // A default channel that the user had already added is switched on and left out of the count.
    ZELVO_TENTAR(bool inserido, inserir_ou_religar(banco, nome));
    if (inserido) ++novos;
  }
  // Written last and in the same transaction as the channels, so the mark and the rows are kept or
  // dropped together. Once it is there, a default channel the user deletes does not come back at
  // the next start.
  ZELVO_TENTAR_VOID(gravar_config(transacao, "canais_semeados", "1"));
  return novos;
}

}  // namespace zelvo
