/*
 * Tests the alert store: when an alert counts as a repeat, what an insert writes and returns, how
 * the list and the seen flag behave, and which indexes the statements use. An insert runs in a
 * transaction and applies the repeat rule first, so it has three outcomes: a stored record,
 * nothing for a repeat, or a database error. Most tests use one connection to a temporary file.
 * The last two use the same file from two threads with a connection each, and from a child process
 * that is killed while writing.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store_apoio.hpp"
#include "zelvo/store/alertas.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

// Monitor, key and price are what the repeat rule looks at; the fixed title and reason play no
// part in it.
AlertaCandidato candidato(std::int64_t monitor_id, std::string chave,
                          std::optional<std::int64_t> preco, std::optional<Loja> loja = {}) {
  AlertaCandidato c;
  c.preco = preco;
  c.chave = std::move(chave);
  c.titulo = "Fone Bluetooth";
  c.motivo = "motivo";
  c.monitor_id = monitor_id;
  c.loja = loja;
  return c;
}

class AlertasTeste : public ::testing::Test {
 protected:
  // Declared before the database, which is opened inside it, so the database is closed before the
  // folder goes away.
  testes::PastaDeTeste pasta;
  Banco banco = testes::abrir(pasta / "zelvo.db");
  const Instante t = testes::instante_base();

  // An empty result means a repeat. A database error also comes back empty, but it has already
  // failed the test by then.
  std::optional<AlertaGravado> inserir(const AlertaCandidato& c, Instante quando) {
    ContextoAlerta ctx{"https://t.me/canal/1", "canal", "texto do post", quando};
    auto r = em_transacao(banco, [&](Transacao& tr) { return inserir_alerta(tr, c, ctx); });
    EXPECT_TRUE(r.has_value()) << r.error().mensagem();
    return r ? *r : std::nullopt;
  }
};

// An earlier alert counts if it has the same monitor and key and lies within the window: 30 days
// for a candidate with a price, 7 for one without. The candidate is then a repeat unless it has a
// price strictly below the lowest earlier price. If no earlier alert has a price, it is a repeat.
TEST_F(AlertasTeste, RegraDeRepeticaoComAsDuasJanelas) {
  constexpr std::int64_t M = 1;
  constexpr auto DIA = 24h;
  struct Anterior {
    std::int64_t monitor_id;
    std::optional<std::int64_t> preco;
    // How long before the base instant the alert was stored; a negative age dates it ahead.
    std::chrono::nanoseconds idade;
    std::string chave = "produto:x";
  };
  struct Caso {
    const char* nome;
    std::vector<Anterior> anteriores;
    std::optional<std::int64_t> preco;
    bool repetido;
    // Moves "now" by a fraction of a second. Stored instants have whole seconds, so a cut-off that
    // kept the 999 ms would wrongly drop a row exactly 30 days old.
    std::chrono::nanoseconds deslocamento_referencia = 0ns;
  };
  const std::optional<std::int64_t> sem;
  // With earlier prices 120'000 and 100'000, a candidate at 110'000 is a repeat because the lowest
  // counts, and one at 99'999 is not. An alert 8 days old holds against a candidate with a price
  // but not against one without.
  const Caso casos[] = {
      {"nada antes", {}, 100'000, false},
      {"preço abaixo do anterior", {{M, 120'000, 10 * DIA}}, 100'000, false},
      {"preço igual ao anterior", {{M, 120'000, 10 * DIA}}, 120'000, true},
      {"preço acima do anterior", {{M, 120'000, 10 * DIA}}, 130'000, true},
      {"abaixo de um mas não do mínimo",
       {{M, 120'000, 10 * DIA}, {M, 100'000, 5 * DIA}},
       110'000,
       true},
      {"abaixo do mínimo", {{M, 120'000, 10 * DIA}, {M, 100'000, 5 * DIA}}, 99'999, false},
      {"outro monitor não conta", {{2, 100, 1 * DIA}}, 130'000, false},
      {"outra chave não conta", {{M, 100, 1 * DIA, "produto:y"}}, 130'000, false},
      {"com preço: exatamente no corte está dentro", {{M, 120'000, 30 * DIA}}, 130'000, true},
      {"com preço: um segundo antes do corte está fora",
       {{M, 120'000, 30 * DIA + 1s}},
       130'000,
       false},
      {"com preço: 31 dias está fora", {{M, 120'000, 31 * DIA}}, 130'000, false},
      {"com preço: fração da referência não empurra o corte",
       {{M, 120'000, 30 * DIA}},
       130'000,
       true,
       999ms},
      {"sem preço: 8 dias está fora da janela curta", {{M, 120'000, 8 * DIA}}, sem, false},
      {"sem preço: exatamente 7 dias está dentro", {{M, sem, 7 * DIA}}, sem, true},
      {"sem preço: 7 dias e um segundo está fora", {{M, sem, 7 * DIA + 1s}}, sem, false},
      {"com preço contra anterior sem preço de 8 dias", {{M, sem, 8 * DIA}}, 1'000, true},
      {"todos sem preço, candidato com preço", {{M, sem, 1 * DIA}, {M, sem, 2 * DIA}}, 100, true},
      {"todos sem preço, candidato sem preço", {{M, sem, 1 * DIA}, {M, sem, 2 * DIA}}, sem, true},
      {"candidato sem preço contra anterior com preço", {{M, 120'000, 1 * DIA}}, sem, true},
      {"mínimo ignora os sem preço", {{M, sem, 1 * DIA}, {M, 500, 2 * DIA}}, 499, false},
      // Dated ahead of now by a clock that ran ahead: within the window ahead it still holds;
      // further ahead than the window it holds nothing.
      {"com preço: um dia adiante está dentro", {{M, 120'000, -1 * DIA}}, 130'000, true},
      {"com preço: exatamente a janela adiante está dentro",
       {{M, 120'000, -30 * DIA}},
       130'000,
       true},
      {"com preço: a janela e um segundo adiante está fora",
       {{M, 120'000, -30 * DIA - 1s}},
       130'000,
       false},
      {"com preço: um ano adiante está fora", {{M, 120'000, -365 * DIA}}, 130'000, false},
      {"sem preço: exatamente 7 dias adiante está dentro", {{M, sem, -7 * DIA}}, sem, true},
      {"sem preço: 8 dias adiante está fora da janela curta", {{M, sem, -8 * DIA}}, sem, false},
      {"com preço: 8 dias adiante ainda na janela longa", {{M, sem, -8 * DIA}}, 1'000, true},
      {"um ano adiante não entra no mínimo",
       {{M, 100'000, -365 * DIA}, {M, 120'000, 1 * DIA}},
       110'000,
       false},
  };
  for (const auto& c : casos) {
    // A new database for each case, so rows of one case cannot count in another.
    testes::PastaDeTeste p;
    Banco b = testes::abrir(p / "dedupe.db");
    for (const auto& a : c.anteriores) {
      // Inserted directly, bypassing the rule under test.
      sql::Comando cmd =
          sql::Comando::preparar(b.conexao(),
                                 "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, "
                                 "link, origem, texto, criado_em) VALUES (?1, ?2, ?3, 't', 'm', "
                                 "'l', 'o', 'x', ?4)")
              .value();
      ASSERT_TRUE(cmd.ligar(1, a.monitor_id).has_value());
      ASSERT_TRUE(cmd.ligar(2, a.chave).has_value());
      ASSERT_TRUE(cmd.ligar(3, a.preco).has_value());
      // Subtracting a negative age gives an instant after t.
      ASSERT_TRUE(cmd.ligar(4, texto_instante(t - a.idade)).has_value());
      ASSERT_TRUE(cmd.executar().has_value());
    }
    auto r = alerta_duplicado(b, candidato(M, "produto:x", c.preco), t + c.deslocamento_referencia);
    ASSERT_TRUE(r.has_value()) << c.nome << ": " << r.error().mensagem();
    EXPECT_EQ(*r, c.repetido) << c.nome;
  }
}

TEST_F(AlertasTeste, SequenciaDePrecosPeloInserir) {
  // 240 hours is 10 days, inside the 30-day window of the priced candidates that follow.
  ASSERT_TRUE(inserir(candidato(1, "produto:amazon:B0X", 120'000), t - 240h).has_value());
  struct Passo {
    std::int64_t preco;
    bool gravado;
  };
  // Each stored price becomes part of the history for the next step: 100'000 beats 120'000,
  // 110'000 does not beat 100'000, an equal 100'000 does not either, and 99'999 does.
  for (auto [preco, gravado] :
       {Passo{100'000, true}, Passo{110'000, false}, Passo{100'000, false}, Passo{99'999, true}}) {
    auto r = inserir(candidato(1, "produto:amazon:B0X", preco), t);
    EXPECT_EQ(r.has_value(), gravado) << preco;
  }
  // The first alert plus the two steps that were stored.
  EXPECT_EQ(testes::valor(testes::nativo(banco), "SELECT count(*) FROM alertas"), "3");
}

// The statements of `prefixo` that `acao` runs on the connection, in order.
template <typename Acao>
std::vector<std::string> comandos_de(Banco& banco, std::string_view prefixo, Acao acao) {
  struct Registro {
    std::string_view prefixo;
    std::vector<std::string> sql;
  } registro{prefixo, {}};
  // It captures nothing, so it converts to the plain function pointer SQLite wants; the record
  // reaches it through the context argument.
  auto registrar = [](unsigned, void* destino, void* stmt, void*) -> int {
    auto* r = static_cast<Registro*>(destino);
    // This is the text with its placeholders, not the bound values, so it can be passed on to
    // EXPLAIN QUERY PLAN.
    std::string sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
    // An empty prefix matches every statement.
    if (sql.starts_with(r->prefixo)) r->sql.push_back(std::move(sql));
    return 0;
  };
  sqlite3_trace_v2(testes::nativo(banco), SQLITE_TRACE_STMT, registrar, &registro);
  acao();
  // SQLite keeps a plain pointer to `registro`, so tracing must be off before the function
  // returns. A failed ASSERT inside `acao` leaves only that lambda, so this line is still reached.
  sqlite3_trace_v2(testes::nativo(banco), 0, nullptr, nullptr);
  return registro.sql;
}

// EXPLAIN QUERY PLAN describes the statement without running it, so the placeholders can stay
// unbound and an UPDATE changes nothing.
std::string plano(Banco& banco, const std::string& sql) {
  std::string detalhes;
  for (const auto& linha : testes::linhas(testes::nativo(banco), "EXPLAIN QUERY PLAN " + sql)) {
    detalhes += linha + "\n";
  }
  return detalhes;
}

// The repeat test runs for every match of every cycle; it must be answered from a range of
// the index alertas_dedupe whether or not the candidate has a price, never by a table scan.
TEST_F(AlertasTeste, TesteDeRepeticaoUsaOIndice) {
  const auto consultas = comandos_de(banco, "SELECT", [&] {
    ASSERT_TRUE(inserir(candidato(1, "produto:x", 100), t).has_value());
    ASSERT_TRUE(inserir(candidato(1, "cupom:x", std::nullopt), t).has_value());
  });

  // One SELECT per insert: the first for a candidate with a price, the second for one without.
  ASSERT_EQ(consultas.size(), 2u);
  for (const auto& sql : consultas) {
    const std::string detalhes = plano(banco, sql);
    // Both limits on the instant must be part of the index search, the older one and the one ahead
    // of now.
    EXPECT_NE(detalhes.find("USING INDEX alertas_dedupe (monitor_id=? AND chave=? AND criado_em>? "
                            "AND criado_em<?)"),
              std::string::npos)
        << detalhes;
    EXPECT_EQ(detalhes.find("SCAN"), std::string::npos) << detalhes;
  }
}

// The count follows every click on an alert, and marking all read follows one click too: both
// walk only the unread rows of the partial index, never the whole table.
TEST_F(AlertasTeste, ContagemEMarcarTodosPercorremSoOsNaoVistos) {
  auto comandos = comandos_de(banco, "", [&] {
    ASSERT_TRUE(contar_nao_vistos(banco).has_value());
    ASSERT_TRUE(
        em_transacao(banco, [&](Transacao& tr) { return marcar_todos_vistos(tr); }).has_value());
  });
  // The transaction's own statements read no table.
  std::erase_if(comandos, [](const std::string& sql) {
    return sql.starts_with("BEGIN") || sql.starts_with("COMMIT");
  });
  // The count and the update that marks all as seen.
  ASSERT_EQ(comandos.size(), 2u);
  for (const auto& sql : comandos) {
    const std::string detalhes = plano(banco, sql);
    EXPECT_NE(detalhes.find("USING INDEX alertas_nao_vistos"), std::string::npos) << sql << "\n"
                                                                                  << detalhes;
  }
}

TEST_F(AlertasTeste, InserirDevolveORegistroEGravaAsColunas) {
  auto c = candidato(7, "cupom:ABC20", std::nullopt, Loja::mercadolivre);
  c.titulo = "Título \"com\" aspas\ne linha";
  // The 250 ms show the difference between the returned record, which keeps them, and the row,
  // which has whole seconds.
  ContextoAlerta ctx{"https://t.me/urubupromo/99", "urubupromo", "Post 🔥 inteiro", t + 250ms};
  auto r = em_transacao(banco, [&](Transacao& tr) { return inserir_alerta(tr, c, ctx); });
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  ASSERT_TRUE(r->has_value());
  const AlertaGravado& g = **r;
  EXPECT_EQ(g.id, 1);
  EXPECT_EQ(g.monitor_id, 7);
  EXPECT_EQ(g.chave, "cupom:ABC20");
  EXPECT_EQ(g.preco, std::nullopt);
  EXPECT_EQ(g.titulo, c.titulo);
  EXPECT_EQ(g.loja, "mercadolivre");
  EXPECT_EQ(g.link, "https://t.me/urubupromo/99");
  EXPECT_EQ(g.origem, "urubupromo");
  EXPECT_EQ(g.texto, "Post 🔥 inteiro");
  EXPECT_EQ(g.criado_em, t + 250ms);  // the instant itself, not the stored text
  EXPECT_FALSE(g.visto);

  EXPECT_EQ(
      testes::valor(testes::nativo(banco), "SELECT preco, loja, criado_em, visto FROM alertas"),
      "NULL|mercadolivre|2026-06-01T12:00:00Z|0");
  auto lidos = ler_alertas(banco, 10).value();
  ASSERT_EQ(lidos.size(), 1u);
  AlertaGravado esperado = g;
  // The instant is the one field in which the row read back may differ from the returned record.
  esperado.criado_em = t;
  EXPECT_EQ(lidos[0], esperado);

  // Without a store the column is NULL and the record says none.
  auto sem_loja = inserir(candidato(7, "produto:y", 5'000), t);
  ASSERT_TRUE(sem_loja.has_value());
  EXPECT_EQ(sem_loja->loja, std::nullopt);
  EXPECT_EQ(testes::valor(testes::nativo(banco), "SELECT loja FROM alertas WHERE id = 2"), "NULL");
  EXPECT_EQ(ler_alertas(banco, 1).value().at(0).loja, std::nullopt);
}

TEST_F(AlertasTeste, ListaDoMaisNovoComLimite) {
  for (int i = 0; i < 5; ++i) {
    // Each key is different, so none is a repeat. All share one instant, so the order expected
    // below can only come from the ids.
    ASSERT_TRUE(inserir(candidato(1, "k" + std::to_string(i), 1'000), t).has_value());
  }
  EXPECT_TRUE(ler_alertas(banco, 0).value().empty());
  auto dois = ler_alertas(banco, 2).value();
  ASSERT_EQ(dois.size(), 2u);
  EXPECT_EQ(dois[0].id, 5);
  EXPECT_EQ(dois[1].id, 4);
  // This limit does not fit SQLite's signed 64-bit integers; it must still give the whole list.
  EXPECT_EQ(ler_alertas(banco, UINT64_MAX).value().size(), 5u);
}

TEST_F(AlertasTeste, MarcarVistos) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(inserir(candidato(1, "k" + std::to_string(i), 1'000), t).has_value());
  }
  EXPECT_EQ(contar_nao_vistos(banco).value(), 3u);
  // True only when the alert goes from unseen to seen. The second call for the same id and the
  // call for the unknown id 99 both give false.
  EXPECT_TRUE(
      em_transacao(banco, [&](Transacao& tr) { return marcar_alerta_visto(tr, 2); }).value());
  EXPECT_EQ(contar_nao_vistos(banco).value(), 2u);
  EXPECT_FALSE(
      em_transacao(banco, [&](Transacao& tr) { return marcar_alerta_visto(tr, 2); }).value());
  EXPECT_FALSE(
      em_transacao(banco, [&](Transacao& tr) { return marcar_alerta_visto(tr, 99); }).value());
  // Returns how many alerts changed, not how many exist: one of the three was already seen.
  EXPECT_EQ(em_transacao(banco, [&](Transacao& tr) { return marcar_todos_vistos(tr); }).value(),
            2u);
  EXPECT_EQ(em_transacao(banco, [&](Transacao& tr) { return marcar_todos_vistos(tr); }).value(),
            0u);
  EXPECT_EQ(contar_nao_vistos(banco).value(), 0u);
  const auto lidos = ler_alertas(banco, 10).value();
  for (const auto& a : lidos) EXPECT_TRUE(a.visto);

  // Any non-zero integer is seen.
  testes::executar(banco.conexao(), "UPDATE alertas SET visto = 7 WHERE id = 1");
  // The list starts with the newest, so the last entry is the changed row, id 1.
  EXPECT_TRUE(ler_alertas(banco, 10).value().back().visto);
}

TEST_F(AlertasTeste, LinhaComValorDoTipoErradoFalhaALista) {
  ASSERT_TRUE(inserir(candidato(1, "k", 1'000), t).has_value());
  // An unreadable instant is the epoch, not a failure.
  testes::executar(banco.conexao(), "UPDATE alertas SET criado_em = 'quando?'");
  EXPECT_EQ(ler_alertas(banco, 10).value().at(0).criado_em, Instante{});

  // Where a statement moves on to another column it first sets the earlier one to a valid value,
  // so each failure comes from a single column.
  for (const char* sql : {"UPDATE alertas SET preco = 'R$ 10'", "UPDATE alertas SET preco = 2.5",
                          "UPDATE alertas SET preco = 1, loja = X'00'",
                          "UPDATE alertas SET loja = NULL, visto = 'sim'",
                          "UPDATE alertas SET visto = 0, monitor_id = 'um'"}) {
    testes::executar(banco.conexao(), sql);
    auto r = ler_alertas(banco, 10);
    ASSERT_FALSE(r.has_value()) << sql;
    EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(r.error().erro)) << sql;
  }
}

// The watcher writes alerts through its connection while the command layer reads and marks them
// through its own: SQLite's locking with the busy time-out keeps both going, and every alert
// turns from unread to seen exactly once.
TEST(AlertasConcorrencia, DuasConexoesEscrevendoELendo) {
  testes::PastaDeTeste pasta;
  const auto arquivo = pasta / "zelvo.db";
  // One connection per thread; the main thread uses `comandos` again only after both have ended.
  Banco vigia = testes::abrir(arquivo);
  Banco comandos = testes::abrir(arquivo);
  constexpr int N = 400;
  const Instante t = testes::instante_base();

  // The writer alone touches `erros_escrita` and `ids`, the reader alone `erros_leitura` and
  // `marcados`, and the main thread reads them after the joins. Only `fim` is shared while they
  // run, so only it is atomic.
  std::vector<std::string> erros_escrita, erros_leitura;
  std::vector<std::int64_t> ids;
  std::atomic<bool> fim{false};
  std::uint64_t marcados = 0;

  std::thread escritor([&] {
    for (int i = 0; i < N; ++i) {
      const std::string chave = "produto:" + std::to_string(i);
      ContextoAlerta ctx{"link", "canal", "texto", t};
      auto r = em_transacao(vigia, [&](Transacao& tr) {
        return inserir_alerta(tr, candidato(1, chave, 1'000 + i), ctx);
      });
      if (!r) {
        erros_escrita.push_back(r.error().mensagem());
      } else if (!r->has_value()) {
        erros_escrita.push_back("repetido: " + chave);
      } else {
        ids.push_back((*r)->id);
      }
    }
    fim = true;
  });
  std::thread leitor([&] {
    auto registrar = [&](const ErroBanco& e) { erros_leitura.push_back(e.mensagem()); };
    int volta = 0;
    // Three more rounds start after the writer has finished, so alerts inserted after the reader's
    // last look are still marked.
    while (!fim || volta < 3) {
      if (fim) ++volta;
      auto lista = ler_alertas(comandos, 50);
      if (!lista) {
        registrar(lista.error());
        continue;
      }
      for (const auto& a : *lista) {
        // Even ids are marked one by one and odd ones are left to the bulk call, so both ways of
        // marking run against the writer.
        if (a.id % 2 != 0) continue;
        auto m =
            em_transacao(comandos, [&](Transacao& tr) { return marcar_alerta_visto(tr, a.id); });
        if (!m)
          registrar(m.error());
        else if (*m)
          ++marcados;
      }
      auto todos = em_transacao(comandos, [&](Transacao& tr) { return marcar_todos_vistos(tr); });
      if (!todos)
        registrar(todos.error());
      else
        marcados += *todos;
      if (auto n = contar_nao_vistos(comandos); !n) registrar(n.error());
    }
  });
  escritor.join();
  leitor.join();

  EXPECT_TRUE(erros_escrita.empty()) << erros_escrita.front();
  EXPECT_TRUE(erros_leitura.empty()) << erros_leitura.front();
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(N));
  // The limit is above N so that surplus rows would show up in the size check.
  auto todos = ler_alertas(comandos, N + 10).value();
  ASSERT_EQ(todos.size(), static_cast<std::size_t>(N));
  std::set<std::int64_t> gravados;
  for (const auto& a : todos) {
    gravados.insert(a.id);
    EXPECT_TRUE(a.visto) << a.id;
  }
  EXPECT_EQ(gravados, std::set<std::int64_t>(ids.begin(), ids.end()));
  // Each change to seen is counted once. A lost mark would make the sum smaller than N, a double
  // one larger.
  EXPECT_EQ(marcados, static_cast<std::uint64_t>(N));
}

// A child process inserts alerts in a burst and reports each id that returned; it is killed
// mid-burst. The file must be intact and hold every reported insert.
TEST(AlertasDurabilidade, ProcessoMortoNoMeioDeUmaRajada) {
  testes::PastaDeTeste pasta;
  const auto arquivo = pasta / "zelvo.db";
  { testes::abrir(arquivo); }

  int canal[2];
  ASSERT_EQ(pipe(canal), 0);
  // The database opened above was closed at the end of its block: an SQLite connection must not be
  // carried across a fork. The child opens its own.
  const pid_t filho = fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    close(canal[0]);
    auto banco = abrir_banco(arquivo);
    // _exit skips the exit handlers and buffers inherited from the test program. The different
    // codes tell which step failed.
    if (!banco) _exit(2);
    const Instante t = testes::instante_base();
    // Far more inserts than the 300 the parent waits for, so the child is still busy when it is
    // killed.
    for (int i = 0; i < 1'000'000; ++i) {
      ContextoAlerta ctx{"link", "canal", "um texto de post razoavelmente longo", t};
      auto r = em_transacao(*banco, [&](Transacao& tr) {
        return inserir_alerta(tr, candidato(1, "k" + std::to_string(i), 1'000), ctx);
      });
      if (!r || !r->has_value()) _exit(3);
      const std::int64_t id = (*r)->id;
      // Sent only after the transaction has returned, so a reported id stands for a committed
      // alert. A write this small to a pipe is atomic, so the parent does not get half an id.
      if (write(canal[1], &id, sizeof id) != sizeof id) _exit(4);
    }
    _exit(0);
  }
  // While the parent held its own copy of the write end, reading would not reach end of file after
  // the child's death and the draining loop would hang.
  close(canal[1]);

  std::vector<std::int64_t> confirmados;
  // read may return fewer bytes than asked, so it is repeated until the id is complete. End of
  // file or an error gives false and adds nothing.
  auto ler_um = [&]() {
    std::int64_t id = 0;
    std::size_t lido = 0;
    while (lido < sizeof id) {
      ssize_t n = read(canal[0], reinterpret_cast<char*>(&id) + lido, sizeof id - lido);
      if (n <= 0) return false;
      lido += static_cast<std::size_t>(n);
    }
    confirmados.push_back(id);
    return true;
  };
  while (confirmados.size() < 300 && ler_um()) {
  }
  // Fewer than 300 means the child ended by itself, through one of its error codes.
  ASSERT_EQ(confirmados.size(), 300u) << "o filho parou antes da hora";
  ASSERT_EQ(kill(filho, SIGKILL), 0);
  int estado = 0;
  ASSERT_EQ(waitpid(filho, &estado, 0), filho);
  // Confirms that the signal ended the child and not a normal exit, so the kill did interrupt the
  // burst.
  EXPECT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL);
  // Ids already in the pipe outlive the child and must be checked as well.
  while (ler_um()) {  // what was reported before the kill
  }
  close(canal[0]);

  // Opening the file again lets SQLite recover from whatever the killed process left unfinished.
  Banco banco = testes::abrir(arquivo);
  EXPECT_EQ(testes::valor(testes::nativo(banco), "PRAGMA integrity_check"), "ok");
  std::set<std::int64_t> gravados;
  for (const auto& linha : testes::linhas(testes::nativo(banco), "SELECT id FROM alertas")) {
    gravados.insert(std::stoll(linha));
  }
  for (std::int64_t id : confirmados) EXPECT_TRUE(gravados.contains(id)) << id;
  // There may be more rows than reports: the child can die after a commit and before writing the
  // id.
  EXPECT_GE(gravados.size(), confirmados.size());
}

}  // namespace
}  // namespace zelvo
