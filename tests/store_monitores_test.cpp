/*
 * Exercises the store of monitors and price researches against a real SQLite file, from writing a
 * row to reading it back, compiling it for the cycle and applying a target price. Each test gets
 * its own database through the fixture, writes through functions that need a transaction, and
 * checks the result both through the readers and with plain SQL. Rows that the store would refuse
 * to write are planted with raw SQL, which is how the tests reach the corrupt-document paths.
 * Expected ids such as 1 and 2 hold only because each test starts from an empty database and
 * inserts in a fixed order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "store_apoio.hpp"
#include "zelvo/store/documentos.hpp"
#include "zelvo/store/monitores.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// A valid product monitor with no id set, so writing it inserts a row. The escaped quotes in the
// note make each round trip also cover JSON escaping. Some tests splice this JSON into a
// single-quoted SQL literal, so an apostrophe in any field here would break those statements.
MonitorCfg produto(std::string nome) {
  MonitorCfg m;
  m.nome = std::move(nome);
  m.casamento.algum = {"fone", "headset"};
  m.casamento.nenhum = {"usado"};
  m.preco_max = 20'000;
  m.lojas = {Loja::amazon, Loja::kabum};
  m.nota = "nota \"livre\"";
  return m;
}

// Has no search terms at all, which is accepted for this type but refused for a product monitor.
// The maximum price is left unset, and the last test relies on that.
MonitorCfg cupom(std::string nome) {
  MonitorCfg m;
  m.nome = std::move(nome);
  m.tipo = TipoMonitor::cupom;
  m.cupom_min_pct = 15;
  return m;
}

// Depends only on its arguments, so a test can call it again with the same ones and compare the
// result with what was read. The lowest price seen follows the target: 19'990 gives 18'990.
PesquisaPreco pesquisa(std::string produto, std::int64_t alvo) {
  PesquisaPreco p;
  p.produto = std::move(produto);
  p.preco_alvo = alvo;
  p.menor_visto = alvo - 1'000;
  p.confianca = Confianca::media;
  p.justificativa = "histórico de preços";
  p.fontes = {Fonte{"https://www.pelando.com.br/d/1", "oferta", alvo, "ontem"}};
  return p;
}

// Member order matters: the folder must exist before the database opens in it, and since members
// are destroyed in reverse, the database closes before the folder object goes away.
class MonitoresTeste : public ::testing::Test {
 protected:
  testes::PastaDeTeste pasta;
  Banco banco = testes::abrir(pasta / "zelvo.db");
  const Instante t = testes::instante_base();

  // Returns -1 on failure, after recording it. It uses EXPECT because ASSERT returns without a
  // value and would not compile in a function that returns an id. The message is evaluated only
  // when the expectation fails, so error() is not called on a success.
  std::int64_t gravar(const MonitorCfg& m, Instante quando) {
    auto r = em_transacao(banco, [&](Transacao& tr) { return gravar_monitor(tr, m, quando); });
    EXPECT_TRUE(r.has_value()) << r.error().mensagem();
    return r.value_or(-1);
  }
  // Gives the row as text, with columns joined by "|" and a null shown as NULL, as in "0|NULL".
  std::string coluna(const std::string& sql) { return testes::valor(testes::nativo(banco), sql); }
};

TEST_F(MonitoresTeste, GravaNovoELeDeVoltaComOId) {
  MonitorCfg m = produto("Fone");
  const std::int64_t id = gravar(m, t);
  EXPECT_EQ(id, 1);
  auto lido = ler_monitor(banco, id);
  ASSERT_TRUE(lido.has_value()) << lido.error().mensagem();
  // The new id comes back only as the return value; the configuration passed in is const and keeps
  // its old id, so the expected copy needs it set by hand.
  MonitorCfg esperado = m;
  esperado.id = id;
  EXPECT_EQ(*lido, esperado);

  // The stored document carries its own row id.
  auto doc = monitor_do_json(coluna("SELECT cfg FROM monitores WHERE id = 1"));
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->id, 1);
  EXPECT_EQ(coluna("SELECT criado_em, atualizado_em FROM monitores"),
            "2026-06-01T12:00:00Z|2026-06-01T12:00:00Z");

  EXPECT_EQ(gravar(cupom("Cupons"), t), 2);
  auto todos = ler_monitores(banco).value();
  ASSERT_EQ(todos.size(), 2u);
  EXPECT_EQ(todos[0].id, 1);
  EXPECT_EQ(todos[1].id, 2);
  EXPECT_EQ(todos[1].tipo, TipoMonitor::cupom);
}

TEST_F(MonitoresTeste, SubstituirGuardaCriadoEmEAtualizaOResto) {
  const std::int64_t id = gravar(produto("Fone"), t);
  // Reading the monitor back supplies its id, and that id makes the next write replace the row
  // instead of inserting a second one.
  MonitorCfg m = ler_monitor(banco, id).value();
  m.nome = "Fone novo";
  m.ativo = false;
  // 90 seconds after 12:00:00 is 12:01:30, which must show up in atualizado_em alone.
  EXPECT_EQ(gravar(m, t + 90s), id);
  EXPECT_EQ(ler_monitor(banco, id).value(), m);
  EXPECT_EQ(coluna("SELECT criado_em, atualizado_em FROM monitores"),
            "2026-06-01T12:00:00Z|2026-06-01T12:01:30Z");
  EXPECT_EQ(coluna("SELECT count(*) FROM monitores"), "1");
}

TEST_F(MonitoresTeste, RecusasAoGravar) {
  MonitorCfg sem_termos = produto("Fone");
  sem_termos.casamento = {};
  // Excluded terms alone do not make a product monitor searchable, so this must fail just as an
  // empty match would.
  sem_termos.casamento.nenhum = {"usado"};
  auto r = em_transacao(banco, [&](Transacao& tr) { return gravar_monitor(tr, sem_termos, t); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().mensagem(),
            "monitor inválido: monitor de produto precisa de pelo menos um termo em 'algum' ou "
            "'todos'");
  EXPECT_EQ(coluna("SELECT count(*) FROM monitores"), "0");

  MonitorCfg inexistente = produto("Fone");
  // An id that is set means replace, so an unknown one is an error and does not create row 42.
  inexistente.id = 42;
  r = em_transacao(banco, [&](Transacao& tr) { return gravar_monitor(tr, inexistente, t); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().mensagem(), "monitor #42 não existe");
  EXPECT_EQ(coluna("SELECT count(*) FROM monitores"), "0");

  // An invalid change leaves the stored row as it was.
  const std::int64_t id = gravar(produto("Fone"), t);
  MonitorCfg sem_nome = ler_monitor(banco, id).value();
  // A name made only of spaces counts as missing.
  sem_nome.nome = "   ";
  r = em_transacao(banco, [&](Transacao& tr) { return gravar_monitor(tr, sem_nome, t + 1s); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().mensagem(), "monitor inválido: o monitor precisa de um nome");
  EXPECT_EQ(ler_monitor(banco, id).value().nome, "Fone");
}

TEST_F(MonitoresTeste, IdDaLinhaValeMaisQueODoDocumento) {
  MonitorCfg m = produto("Fone");
  // The document says 77 while the row is 5. Raw SQL is needed because gravar_monitor refuses an
  // id that has no row. The 'x' dates do not stop the monitor from being read.
  m.id = 77;
  testes::executar(banco.conexao(),
                   "INSERT INTO monitores (id, cfg, criado_em, atualizado_em) VALUES (5, '" +
                       json_do_monitor(m) + "', 'x', 'x')");
  auto lidos = ler_monitores(banco).value();
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_EQ(lidos[0].id, 5);
  EXPECT_EQ(ler_monitor(banco, 5).value().nome, "Fone");
  auto ausente = ler_monitor(banco, 77);
  ASSERT_FALSE(ausente.has_value());
  EXPECT_EQ(ausente.error().mensagem(), "monitor #77 não existe");
}

TEST_F(MonitoresTeste, DocumentoCorrompidoDerrubaTodasAsLeituras) {
  gravar(produto("Fone"), t);
  testes::executar(banco.conexao(),
                   "INSERT INTO monitores (id, cfg, criado_em, atualizado_em) VALUES (9, 'não é "
                   "json', 'x', 'x')");
  // A failed ASSERT inside this lambda leaves only the lambda; the test itself goes on to its next
  // check.
  auto verificar = [](const ErroBanco& e) {
    const auto* c = std::get_if<ErroBanco::MonitorCorrompido>(&e.erro);
    ASSERT_NE(c, nullptr) << e.depuracao();
    EXPECT_EQ(c->id, 9);
    EXPECT_FALSE(c->erro.empty());
    EXPECT_TRUE(e.mensagem().starts_with("monitor #9 gravado com JSON inválido: ")) << e.mensagem();
  };
  verificar(ler_monitores(banco).error());
  // Monitor 1 is intact, yet asking for it reports the error of row 9: one corrupt document fails
  // the single read too.
  verificar(ler_monitor(banco, 1).error());
  // The cycle leaves only that one out, named by its id.
  auto ativos = monitores_ativos(banco);
  ASSERT_TRUE(ativos.has_value()) << ativos.error().mensagem();
  ASSERT_EQ(ativos->compilados.size(), 1u);
  EXPECT_EQ(ativos->compilados[0].cfg.nome, "Fone");
  ASSERT_EQ(ativos->ignorados.size(), 1u);
  EXPECT_EQ(ativos->ignorados[0].id, 9);
  // The name lives inside the document, so when that cannot be parsed only the row id is left to
  // identify the monitor.
  EXPECT_EQ(ativos->ignorados[0].nome, std::nullopt);
  verificar(ativos->ignorados[0].erro);
  // It can still be deleted.
  EXPECT_TRUE(em_transacao(banco, [&](Transacao& tr) { return excluir_monitor(tr, 9); }).value());
  EXPECT_EQ(ler_monitores(banco).value().size(), 1u);

  // A document that is not text is a database error, not a corrupt document.
  testes::executar(banco.conexao(), "UPDATE monitores SET cfg = X'7B7D'");
  // The X'' literal stores a BLOB, so the column's type is refused before its content matters.
  auto r = ler_monitores(banco);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(r.error().erro)) << r.error().depuracao();
}

TEST_F(MonitoresTeste, AtivosCompiladosEmOrdemDeId) {
  gravar(produto("A"), t);
  MonitorCfg desligado = produto("B");
  desligado.ativo = false;
  const std::int64_t id_b = gravar(desligado, t);
  gravar(cupom("C"), t);
  // A switched-off monitor that would not compile does no harm.
  MonitorCfg invalido = desligado;
  // A product monitor without terms cannot go through gravar_monitor, hence the direct UPDATE
  // below.
  invalido.casamento = {};
  testes::executar(banco.conexao(), "UPDATE monitores SET cfg = '" + json_do_monitor(invalido) +
                                        "' WHERE id = " + std::to_string(id_b));

  auto ativos = monitores_ativos(banco);
  ASSERT_TRUE(ativos.has_value()) << ativos.error().mensagem();
  // Of the three rows only A and C are compiled. B is switched off, so it is neither compiled nor
  // listed as ignored.
  ASSERT_EQ(ativos->compilados.size(), 2u);
  EXPECT_EQ(ativos->compilados[0].cfg.nome, "A");
  EXPECT_EQ(ativos->compilados[0].cfg.id, 1);
  EXPECT_EQ(ativos->compilados[0].casamento.algum.size(), 2u);
  EXPECT_EQ(ativos->compilados[1].cfg.nome, "C");
  EXPECT_TRUE(ativos->ignorados.empty());

  // An active one that does not compile (stored by another version, say) is left out and
  // listed with its error; the others still come.
  invalido.ativo = true;
  testes::executar(banco.conexao(), "UPDATE monitores SET cfg = '" + json_do_monitor(invalido) +
                                        "' WHERE id = " + std::to_string(id_b));
  auto r = monitores_ativos(banco);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  ASSERT_EQ(r->compilados.size(), 2u);
  EXPECT_EQ(r->compilados[0].cfg.nome, "A");
  EXPECT_EQ(r->compilados[1].cfg.nome, "C");
  ASSERT_EQ(r->ignorados.size(), 1u);
  EXPECT_EQ(r->ignorados[0].id, id_b);
  // Here the JSON parses and only the compilation fails, so the name is known, and the error is of
  // the Monitor kind and not MonitorCorrompido.
  EXPECT_EQ(r->ignorados[0].nome, "B");
  EXPECT_TRUE(std::holds_alternative<ErroBanco::Monitor>(r->ignorados[0].erro.erro))
      << r->ignorados[0].erro.depuracao();
}

TEST_F(MonitoresTeste, PesquisasGravadasEListadas) {
  const std::int64_t m1 = gravar(produto("Fone"), t);
  const std::int64_t m2 = gravar(produto("Mouse"), t);
  auto p1 = em_transacao(banco, [&](Transacao& tr) {
    return gravar_pesquisa(tr, pesquisa("Fone X", 19'990), m1, 0.25, t);
  });
  auto p2 = em_transacao(banco, [&](Transacao& tr) {
    return gravar_pesquisa(tr, pesquisa("Mouse Y", 5'000), m2, std::nullopt, t + 1s);
  });
  auto p3 = em_transacao(banco, [&](Transacao& tr) {
    return gravar_pesquisa(tr, pesquisa("Avulsa", 3'000), std::nullopt, 1.0, t + 2s);
  });
  // Guards the dereferences of p1, p2 and p3 further down.
  ASSERT_TRUE(p1 && p2 && p3);
  EXPECT_EQ(coluna("SELECT produto, preco_alvo, aplicada FROM pesquisas_preco WHERE id = 1"),
            "Fone X|19990|0");

  auto todas = ler_pesquisas(banco, std::nullopt, 200).value();
  ASSERT_EQ(todas.size(), 3u);
  // Newest first: p3 was written at t + 2s and p1 at t. Ids rise in the same order, so this does
  // not tell sorting by id from sorting by time.
  EXPECT_EQ(todas[0].id, *p3);
  EXPECT_EQ(todas[2].id, *p1);
  EXPECT_EQ(todas[2].pesquisa, pesquisa("Fone X", 19'990));
  EXPECT_EQ(todas[2].monitor_id, m1);
  EXPECT_EQ(todas[2].custo_usd, 0.25);
  EXPECT_FALSE(todas[2].aplicada);
  EXPECT_EQ(todas[2].criado_em, t);
  EXPECT_EQ(todas[1].custo_usd, std::nullopt);
  EXPECT_EQ(todas[0].monitor_id, std::nullopt);

  auto do_m2 = ler_pesquisas(banco, m2, 200).value();
  ASSERT_EQ(do_m2.size(), 1u);
  EXPECT_EQ(do_m2[0].id, *p2);
  auto uma = ler_pesquisas(banco, std::nullopt, 1).value();
  ASSERT_EQ(uma.size(), 1u);
  // The limit cuts after the ordering, so a limit of 1 yields the latest research.
  EXPECT_EQ(uma[0].id, *p3);

  // For a monitor that does not exist nothing is written.
  auto r = em_transacao(banco, [&](Transacao& tr) {
    return gravar_pesquisa(tr, pesquisa("X", 1'000), 99, std::nullopt, t);
  });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().mensagem(), "monitor #99 não existe");
  EXPECT_EQ(coluna("SELECT count(*) FROM pesquisas_preco"), "3");

  // Deleting the monitor leaves the research without one.
  EXPECT_TRUE(em_transacao(banco, [&](Transacao& tr) { return excluir_monitor(tr, m1); }).value());
  // Deleting a monitor that is already gone succeeds with false; it is not an error.
  EXPECT_FALSE(em_transacao(banco, [&](Transacao& tr) { return excluir_monitor(tr, m1); }).value());
  // Index 2 is still p1, the research that pointed to the deleted monitor.
  EXPECT_EQ(ler_pesquisas(banco, std::nullopt, 200).value()[2].monitor_id, std::nullopt);
}

TEST_F(MonitoresTeste, PesquisaComColunasInesperadas) {
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
    return gravar_pesquisa(tr, pesquisa("Fone", 1'000), std::nullopt, std::nullopt, t);
  }));
  // An integer cost reads as a float, an unreadable instant as the epoch.
  testes::executar(banco.conexao(), "UPDATE pesquisas_preco SET custo_usd = 2, criado_em = '?'");
  auto lida = ler_pesquisas(banco, std::nullopt, 10).value();
  EXPECT_EQ(lida[0].custo_usd, 2.0);
  EXPECT_EQ(lida[0].criado_em, Instante{});

  // Text in the flag column is a database error; it is not coerced to true or false.
  testes::executar(banco.conexao(), "UPDATE pesquisas_preco SET aplicada = 'sim'");
  auto r = ler_pesquisas(banco, std::nullopt, 10);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(r.error().erro));

  // The flag goes back to 0 first, so that the failure can only come from the document. '[1]' is
  // well-formed JSON of the wrong shape, and that counts as corrupt as well.
  testes::executar(banco.conexao(), "UPDATE pesquisas_preco SET aplicada = 0, dados = '[1]'");
  r = ler_pesquisas(banco, std::nullopt, 10);
  ASSERT_FALSE(r.has_value());
  const auto* c = std::get_if<ErroBanco::PesquisaCorrompida>(&r.error().erro);
  ASSERT_NE(c, nullptr) << r.error().depuracao();
  EXPECT_EQ(c->id, 1);
  EXPECT_TRUE(r.error().mensagem().starts_with("pesquisa #1 gravada com JSON inválido: "));
}

TEST_F(MonitoresTeste, AplicarPrecoAlvo) {
  const std::int64_t m = gravar(produto("Fone"), t);
  const std::int64_t c = gravar(cupom("Cupons"), t);
  // The research is recorded for this monitor but applied to another, so the check on monitor_id
  // below shows that applying moves the link.
  const std::int64_t outro = gravar(produto("Outro"), t);
  const std::int64_t p = em_transacao(banco, [&](Transacao& tr) {
                           return gravar_pesquisa(tr, pesquisa("Fone X", 19'990), outro, 0.1, t);
                         }).value();

  auto salvo =
      em_transacao(banco, [&](Transacao& tr) { return aplicar_preco_alvo(tr, p, m, t + 60s); });
  ASSERT_TRUE(salvo.has_value()) << salvo.error().mensagem();
  // The limit drops from 20'000 to the research's target of 19'990, and the returned configuration
  // equals the stored one.
  EXPECT_EQ(salvo->preco_max, 19'990);
  EXPECT_EQ(ler_monitor(banco, m).value(), *salvo);
  EXPECT_EQ(coluna("SELECT atualizado_em FROM monitores WHERE id = " + std::to_string(m)),
            "2026-06-01T12:01:00Z");
  auto lida = ler_pesquisas(banco, std::nullopt, 10).value().at(0);
  EXPECT_TRUE(lida.aplicada);
  EXPECT_EQ(lida.monitor_id, m);

  struct Caso {
    std::int64_t pesquisa_id, monitor_id;
    const char* mensagem;
  };
  const std::int64_t p2 = em_transacao(banco, [&](Transacao& tr) {
                            return gravar_pesquisa(tr, pesquisa("Y", 5'000), std::nullopt, {}, t);
                          }).value();
  // Each case must fail with its own message; the second has both ids missing, which fixes the
  // order of the checks.
  const Caso casos[] = {
      {p2, c, "preço-alvo só se aplica a monitor de produto"},
      {999, 998, "pesquisa #999 não existe"},  // the research is checked first
      {p2, 998, "monitor #998 não existe"},
  };
  for (const auto& caso : casos) {
    auto r = em_transacao(banco, [&](Transacao& tr) {
      return aplicar_preco_alvo(tr, caso.pesquisa_id, caso.monitor_id, t + 120s);
    });
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), caso.mensagem);
  }
  // The refusals leave no trace: the coupon monitor gains no price limit, and the research stays
  // unapplied and unlinked.
  EXPECT_EQ(ler_monitor(banco, c).value().preco_max, std::nullopt);
  EXPECT_EQ(
      coluna("SELECT aplicada, monitor_id FROM pesquisas_preco WHERE id = " + std::to_string(p2)),
      "0|NULL");
}

}  // namespace
}  // namespace zelvo
