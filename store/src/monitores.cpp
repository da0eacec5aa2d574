/*
 * Stores monitors as JSON documents in a row with their id, and price researches in a table of
 * their own. Monitor reads go through ler_linhas, which hands over each row as a monitor or as the
 * error of its document, and each reader decides what a bad row means. Applying a research ties
 * both halves together: it takes the target price from the research, saves the monitor again
 * through gravar_monitor and marks the research, all in the caller's transaction.
 */
#include "zelvo/store/monitores.hpp"

#include <limits>

#include "comum.hpp"
#include "zelvo/store/documentos.hpp"

namespace zelvo {

// An id of 0 asks for a new monitor, and another id replaces the document of that row. The id is
// returned in both cases. `cfg` itself is not changed, so a caller that saved a new monitor has to
// take its id from the result.
ResultadoBanco<std::int64_t> gravar_monitor(Transacao& transacao, const MonitorCfg& cfg,
                                            Instante agora) {
  // Compiled only as a check, and the result is thrown away. It comes before the lock, so a
  // monitor that does not compile is refused without holding up another writer.
  if (auto compilado = compilar_monitor(cfg); !compilado) {
    return std::unexpected(ErroBanco{ErroBanco::Monitor{std::move(compilado.error())}});
  }
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  const std::string json = json_do_monitor(cfg);
  const std::string quando = texto_instante(agora);

  if (cfg.id != 0) {
    ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                               banco.conexao(),
                               "UPDATE monitores SET cfg = ?1, atualizado_em = ?2 WHERE id = ?3"));
    ZELVO_TENTAR_VOID(cmd.ligar(1, std::string_view(json)));
    ZELVO_TENTAR_VOID(cmd.ligar(2, std::string_view(quando)));
    ZELVO_TENTAR_VOID(cmd.ligar(3, cfg.id));
    ZELVO_TENTAR_VOID(cmd.executar());
    // No row matched, so the id does not exist. An update does not create the row, and without
    // this test the monitor would be lost with no error.
    if (banco.conexao().mudancas() == 0) {
      return std::unexpected(ErroBanco{ErroBanco::MonitorInexistente{cfg.id}});
    }
    return cfg.id;
  }

  // The document carries the id, which is known only after the insert, so a new monitor is written
  // twice. It goes in with "id" 0; if the table then gives it 7, the document is written again
  // with "id" 7.
  std::int64_t novo_id = 0;
  {
    ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                               banco.conexao(),
                               "INSERT INTO monitores (cfg, criado_em, atualizado_em) VALUES (?1, "
                               "?2, ?2)"));
    ZELVO_TENTAR_VOID(cmd.ligar(1, std::string_view(json)));
    // ?2 stands twice in the statement, so this one binding gives criado_em and atualizado_em the
    // same instant.
    ZELVO_TENTAR_VOID(cmd.ligar(2, std::string_view(quando)));
    ZELVO_TENTAR_VOID(cmd.executar());
    // Read right after the insert, since a later insert on the same connection would replace it.
    novo_id = banco.conexao().ultimo_id();
  }
  MonitorCfg copia = cfg;
  copia.id = novo_id;
  const std::string json_com_id = json_do_monitor(copia);
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "UPDATE monitores SET cfg = ?1 WHERE id = ?2"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, std::string_view(json_com_id)));
  ZELVO_TENTAR_VOID(cmd.ligar(2, novo_id));
  ZELVO_TENTAR_VOID(cmd.executar());
  return novo_id;
}

namespace {

// Every row in id order, each as its monitor or the error of its document.
ResultadoBanco<std::vector<ResultadoBanco<MonitorCfg>>> ler_linhas(Banco& banco) {
  // The outer result fails only for an error of SQLite, which ends the reading. A document that
  // does not parse takes its place in the list as an error, and the rows after it are still read.
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(banco.conexao(),
                                                "SELECT id, cfg FROM monitores ORDER BY id"));
  std::vector<ResultadoBanco<MonitorCfg>> linhas;
  for (;;) {
    ZELVO_TENTAR(bool linha, cmd.passo());
    if (!linha) break;
    ZELVO_TENTAR(std::int64_t id, cmd.inteiro(0));
    ZELVO_TENTAR(std::string cfg, cmd.texto(1));
    auto monitor = monitor_do_json(cfg);
    if (!monitor) {
      linhas.emplace_back(std::unexpected(
          ErroBanco{ErroBanco::MonitorCorrompido{id, std::string(std::move(monitor.error()))}}));
      continue;
    }
    // The id of the row wins over the one in the document: row 7 comes back as monitor 7 even if
    // its document says 0.
    monitor->id = id;
    linhas.emplace_back(std::move(*monitor));
  }
  return linhas;
}

}  // namespace

// All or nothing: the first row with an unreadable document becomes the error of the call,
// whatever the other rows hold.
ResultadoBanco<std::vector<MonitorCfg>> ler_monitores(Banco& banco) {
  ZELVO_TENTAR(auto linhas, ler_linhas(banco));
  std::vector<MonitorCfg> monitores;
  for (auto& linha : linhas) {
    if (!linha) return std::unexpected(std::move(linha.error()));
    monitores.push_back(std::move(*linha));
  }
  return monitores;
}

// Searches the full list from ler_monitores, so an unreadable document in another row is reported
// even when the row of `id` is fine.
ResultadoBanco<MonitorCfg> ler_monitor(Banco& banco, std::int64_t id) {
  ZELVO_TENTAR(auto monitores, ler_monitores(banco));
  for (auto& m : monitores) {
    if (m.id == id) return std::move(m);
  }
  return std::unexpected(ErroBanco{ErroBanco::MonitorInexistente{id}});
}

// False means that there was no such monitor, which is not an error.
ResultadoBanco<bool> excluir_monitor(Transacao& transacao, std::int64_t id) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(banco.conexao(), "DELETE FROM monitores WHERE id = ?1"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, id));
  ZELVO_TENTAR_VOID(cmd.executar());
  return banco.conexao().mudancas() > 0;
}

// One bad monitor does not stop the others, unlike in ler_monitores. Of three rows, one with a
// broken document, one inactive and one good, the result has one entry in `ignorados` and one in
// `compilados`, and the inactive one appears in neither.
ResultadoBanco<MonitoresAtivos> monitores_ativos(Banco& banco) {
  ZELVO_TENTAR(auto linhas, ler_linhas(banco));
  MonitoresAtivos ativos;
  for (auto& linha : linhas) {
    if (!linha) {
      // Counts on ler_linhas putting only MonitorCorrompido in its rows; another kind of error
      // there would make std::get throw. The name is unknown because the document did not parse.
      // The id is read before the error is moved, since a braced list is evaluated from left to
      // right.
      const auto& corrompido = std::get<ErroBanco::MonitorCorrompido>(linha.error().erro);
      ativos.ignorados.push_back(
          MonitorIgnorado{corrompido.id, std::nullopt, std::move(linha.error())});
      continue;
    }
    // Tested before compiling, so an inactive monitor that no longer compiles is not reported.
    if (!linha->ativo) continue;
    // Both are taken now because the monitor is moved into compilar_monitor, and a failure still
    // has to be reported by id and name.
    const std::int64_t id = linha->id;
    std::string nome = linha->nome;
    auto compilado = compilar_monitor(std::move(*linha));
    if (!compilado) {
      ativos.ignorados.push_back(MonitorIgnorado{
          id, std::move(nome), ErroBanco{ErroBanco::Monitor{std::move(compilado.error())}}});
      continue;
    }
    ativos.compilados.push_back(std::move(*compilado));
  }
  return ativos;
}

// Returns the id of the new research. `monitor_id` may be empty, for a research not tied to a
// monitor. The product and the target price are stored twice, in columns of their own and inside
// the document, and aplicar_preco_alvo reads the column.
ResultadoBanco<std::int64_t> gravar_pesquisa(Transacao& transacao, const PesquisaPreco& pesquisa,
                                             std::optional<std::int64_t> monitor_id,
                                             std::optional<double> custo_usd, Instante agora) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  if (monitor_id) {
    // Only the check matters here, and the monitor read is dropped. It runs after the lock is
    // taken, so another connection cannot delete the monitor before the insert.
    ZELVO_TENTAR_VOID(ler_monitor(banco, *monitor_id));
  }
  const std::string json = json_da_pesquisa(pesquisa);
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                             banco.conexao(),
                             "INSERT INTO pesquisas_preco (monitor_id, produto, preco_alvo, dados, "
                             "custo_usd, criado_em)\n"
                             "    VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, monitor_id));
  ZELVO_TENTAR_VOID(cmd.ligar(2, std::string_view(pesquisa.produto)));
  ZELVO_TENTAR_VOID(cmd.ligar(3, pesquisa.preco_alvo));
  ZELVO_TENTAR_VOID(cmd.ligar(4, std::string_view(json)));
  ZELVO_TENTAR_VOID(cmd.ligar(5, custo_usd));
  ZELVO_TENTAR_VOID(cmd.ligar(6, texto_instante(agora)));
  ZELVO_TENTAR_VOID(cmd.executar());
  return banco.conexao().ultimo_id();
}

// Newest first, by id. Without `monitor_id` the first condition holds for each row, so the
// researches of all monitors are listed, along with those tied to none.
ResultadoBanco<std::vector<PesquisaGravada>> ler_pesquisas(Banco& banco,
                                                           std::optional<std::int64_t> monitor_id,
                                                           std::uint64_t limite) {
  ZELVO_TENTAR(auto cmd, sql::Comando::preparar(
                             banco.conexao(),
                             "SELECT id, monitor_id, dados, custo_usd, aplicada, criado_em FROM "
                             "pesquisas_preco\n"
                             "    WHERE ?1 IS NULL OR monitor_id = ?1 ORDER BY id DESC LIMIT ?2"));
  // LIMIT takes a signed number, and SQLite reads a negative one as no limit. The largest uint64_t
  // cast directly would become -1, so larger values are cut to the int64_t maximum.
  constexpr auto MAXIMO = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  ZELVO_TENTAR_VOID(cmd.ligar(1, monitor_id));
  ZELVO_TENTAR_VOID(cmd.ligar(2, static_cast<std::int64_t>(limite < MAXIMO ? limite : MAXIMO)));
  std::vector<PesquisaGravada> pesquisas;
  for (;;) {
    ZELVO_TENTAR(bool linha, cmd.passo());
    if (!linha) break;
    PesquisaGravada p;
    ZELVO_TENTAR(p.id, cmd.inteiro(0));
    ZELVO_TENTAR(p.monitor_id, cmd.inteiro_opcional(1));
    ZELVO_TENTAR(std::string dados, cmd.texto(2));
    ZELVO_TENTAR(p.custo_usd, cmd.real_opcional(3));
    ZELVO_TENTAR(p.aplicada, cmd.flag(4));
    ZELVO_TENTAR(auto criado, cmd.texto_opcional(5));
    p.criado_em = interno::instante_ou_epoca(criado);
    auto pesquisa = pesquisa_do_json(dados);
    // An unreadable document fails the whole list and names its research, while an unreadable date
    // only becomes the epoch.
    if (!pesquisa) {
      return std::unexpected(
          ErroBanco{ErroBanco::PesquisaCorrompida{p.id, std::string(std::move(pesquisa.error()))}});
    }
    p.pesquisa = std::move(*pesquisa);
    pesquisas.push_back(std::move(p));
  }
  return pesquisas;
}

// Checks first and writes after: an unknown research, an unknown monitor or a coupon monitor
// returns an error before either row is changed. On success it returns the monitor with its new
// limit.
ResultadoBanco<MonitorCfg> aplicar_preco_alvo(Transacao& transacao, std::int64_t pesquisa_id,
                                              std::int64_t monitor_id, Instante agora) {
  ZELVO_TENTAR_VOID(interno::gravar_em(transacao));
  Banco& banco = transacao.banco();
  std::int64_t preco_alvo = 0;
  {
    // The block ends this SELECT before the updates below run.
    ZELVO_TENTAR(auto cmd,
                 sql::Comando::preparar(banco.conexao(),
                                        "SELECT preco_alvo FROM pesquisas_preco WHERE id = ?1"));
    ZELVO_TENTAR_VOID(cmd.ligar(1, pesquisa_id));
    ZELVO_TENTAR(bool linha, cmd.passo());
    if (!linha) return std::unexpected(ErroBanco{ErroBanco::PesquisaInexistente{pesquisa_id}});
    ZELVO_TENTAR(preco_alvo, cmd.inteiro(0));
  }
  ZELVO_TENTAR(MonitorCfg monitor, ler_monitor(banco, monitor_id));
  if (monitor.tipo == TipoMonitor::cupom) {
    return std::unexpected(ErroBanco{ErroBanco::AlvoEmMonitorDeCupom{}});
  }
  // The target replaces the old limit, whether higher or lower: a monitor at 500 with a target of
  // 420 goes to 420. The rest of its configuration stays as read.
  monitor.preco_max = preco_alvo;
  // Saving through gravar_monitor checks the monitor again with its new limit and renews
  // atualizado_em.
  ZELVO_TENTAR_VOID(gravar_monitor(transacao, monitor, agora));

  // The research now belongs to the monitor it was applied to, even if it was made for another or
  // for none. This update shares the transaction with the monitor's, so both are kept or dropped
  // together.
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(
                   banco.conexao(),
                   "UPDATE pesquisas_preco SET aplicada = 1, monitor_id = ?1 WHERE id = ?2"));
  ZELVO_TENTAR_VOID(cmd.ligar(1, monitor_id));
  ZELVO_TENTAR_VOID(cmd.ligar(2, pesquisa_id));
  ZELVO_TENTAR_VOID(cmd.executar());
  return monitor;
}

}  // namespace zelvo
