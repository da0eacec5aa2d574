// The alert commands through the command door, on a real database file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/core/json.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;
using testes::Chamada;

// Statements go through `lateral()`, a connection of its own beside the one the commands use,
// which is why it still answers after `envenenar_conexao`. `ASSERT_TRUE` returns from this helper
// only: a failing statement fails the test, but the calling test carries on with its next line.
void sql(AmbienteComandos& amb, const std::string& comando) {
  auto r = amb.lateral().conexao().executar(comando);
  ASSERT_TRUE(r.has_value()) << comando << ": " << r.error().mensagem;
}

// `n` unread alerts of monitor 1, ids 1..n, each with its id in its title.
void inserir_alertas(AmbienteComandos& amb, int n) {
  // The ids are not given, so 1..n holds only for a table that has had no rows yet. The recursion
  // stops on `i < n`: for 3 it yields 1, 2 and 3. The first `SELECT 1` has no condition, so an `n`
  // of 0 would still insert one alert.
  sql(amb, fmt::format(
               "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, "
               "texto, criado_em) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
               "WHERE i < {}) SELECT 1, 'chave:' || i, 1000 + i, 'alerta ' || i, 'motivo', "
               "'amazon', 'https://t.me/canal/' || i, '@canal', 'texto', '2026-06-01T12:00:00Z' "
               "FROM n",
               n));
}

// Failures are recorded with `ADD_FAILURE`, because the `ASSERT_` macros return without a value
// and cannot be used in a function that returns one. The 0 given back then fails the test even
// where a case expects 0 elements.
std::size_t elementos(const ResultadoComando& r) {
  if (!r) {
    ADD_FAILURE() << r.error();
    return 0;
  }
  auto v = json::analisar(*r);
  if (!v || v->como_lista() == nullptr) {
    ADD_FAILURE() << "não é uma lista: " << *r;
    return 0;
  }
  return v->como_lista()->size();
}

// Reducing the calls to their types lets one vector comparison check both which calls were made
// and their order.
std::vector<std::string> tipos(const std::vector<Chamada>& chamadas) {
  std::vector<std::string> t;
  for (const Chamada& c : chamadas) t.push_back(c.tipo);
  return t;
}

TEST(Alertas, TabelaDoLimite) {
  AmbienteComandos amb;
  // The table must hold more rows than the cap of 500; with 500 or fewer, an uncapped query would
  // give the same counts.
  inserir_alertas(amb, 600);
  struct Caso {
    std::string argumentos;
    std::size_t esperado;
  };
  // A missing limit and a null one both mean 100, while an explicit 0 means an empty list, not the
  // default. Values above the cap are lowered without an error: 501 and 1000 both answer 500.
  const std::vector<Caso> casos = {
      {"{}", 100},
      {R"({"limite":null})", 100},
      {R"({"limite":200})", 200},
      {R"({"limite":500})", 500},
      {R"({"limite":501})", 500},
      {R"({"limite":1000})", 500},
      {R"({"limite":0})", 0},
      {R"({"limite":1})", 1},
      // The largest unsigned value is cut to 500 before it becomes a signed LIMIT.
      {R"({"limite":18446744073709551615})", 500},
      {R"({"limite":9223372036854775808})", 500},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.argumentos);
    EXPECT_EQ(elementos(amb.chamar("alertas", caso.argumentos)), caso.esperado);
  }
  // Values that are not unsigned integers are refused with an error that names the argument and
  // the command. A negative limit is not raised to 0, and 2.5 is not rounded.
  EXPECT_EQ(amb.chamar("alertas", R"({"limite":-1})"),
            std::unexpected(std::string("invalid args `limite` for command `alertas`: invalid "
                                        "value: integer `-1`, expected u64")));
  EXPECT_EQ(amb.chamar("alertas", R"({"limite":2.5})"),
            std::unexpected(std::string("invalid args `limite` for command `alertas`: invalid "
                                        "type: floating point `2.5`, expected u64")));
}

TEST(Alertas, ConversaoDasLinhasNovasPrimeiro) {
  AmbienteComandos amb;
  // The ids run against the dates on purpose: alert 1 has the latest valid instant but is expected
  // last, so the order must come from the id. The `\n` in the text is a real line break in the
  // database and has to come back escaped in the JSON.
  sql(amb,
      "INSERT INTO alertas (id, monitor_id, chave, preco, titulo, motivo, loja, link, origem, "
      "texto, criado_em, visto) VALUES "
      "(1, 7, 'produto:kabum:1', 219900, 'TV 50\" 4K', 'R$ 2.199,00 ≤ R$ 2.500,00', 'kabum', "
      "'https://kabum.com.br/p/1', '@canal https://t.me/canal/9', 'linha 1\nlinha 2', "
      "'2026-06-01T12:00:05Z', 1),"
      "(2, 7, 'cupom:x', NULL, 'Cupom', 'cupom de 10%', NULL, 'l', 'o', 't', 'lixo', 0),"
      "(3, 8, 'k3', 100, 't3', 'm3', 'mercadolivre', 'l', 'o', 't', '2026-06-01T12:00:00Z', 0),"
      "(4, 8, 'k4', 100, 't4', 'm4', 'Loja da Esquina', 'l', 'o', 't', '2026-06-01T12:00:00Z', 0)");
  auto r = amb.chamar("alertas");
  ASSERT_TRUE(r) << r.error();
  auto v = json::analisar(*r);
  ASSERT_TRUE(v && v->como_lista());
  const auto& lista = *v->como_lista();
  ASSERT_EQ(lista.size(), 4u);
  std::vector<std::string> lojas;
  for (const json::Valor& a : lista) {
    // The key stays in the database and is not sent to the page.
    EXPECT_EQ(a.membro("chave"), nullptr);
    const json::Valor* loja = a.membro("loja");
    // `membro` gives a null pointer for an absent member, so this asserts that `loja` is present
    // even when its value is JSON null, as for alert 2.
    ASSERT_NE(loja, nullptr);
    lojas.push_back(loja->nulo() ? "null" : *loja->como_texto());
  }
  // Known stores are turned into their display names, such as `kabum` into `KaBuM!`. An unknown
  // one, `Loja da Esquina`, passes through as stored, and a NULL store stays null.
  EXPECT_EQ(lojas,
            (std::vector<std::string>{"Loja da Esquina", "Mercado Livre", "null", "KaBuM!"}));
  // The whole of the oldest, and the unreadable instant of the coupon alert.
  EXPECT_TRUE(r->ends_with(
      R"({"id":1,"monitor_id":7,"titulo":"TV 50\" 4K","preco":219900,)"
      R"("motivo":"R$ 2.199,00 ≤ R$ 2.500,00","loja":"KaBuM!","link":"https://kabum.com.br/p/1",)"
      R"("origem":"@canal https://t.me/canal/9","texto":"linha 1\nlinha 2",)"
      R"("criado_em":"2026-06-01T12:00:05Z","visto":true}])"))
      << *r;
  EXPECT_NE(r->find(R"("preco":null,"motivo":"cupom de 10%","loja":null,)"), std::string::npos);
  // The text `lixo` is no instant, yet the alert is still listed, with the epoch in its place, so
  // one bad row does not fail the whole list.
  EXPECT_NE(r->find(R"("criado_em":"1970-01-01T00:00:00Z","visto":false)"), std::string::npos);
}

// The count goes to the tray after the lock is released, then every page hears of it; the same
// whether the alert was unread, already read or never existed.
TEST(MarcarVisto, ContaSoltaOBancoEDepoisAvisaAsPaginas) {
  AmbienteComandos amb;
  inserir_alertas(amb, 3);
  struct Caso {
    std::int64_t id;
    std::string contagem;
  };
  // The cases share one database and depend on their order. Three alerts start unread: marking 2
  // leaves 2, repeating it or sending 99 or -1 changes nothing, and marking 1 leaves 1.
  for (const Caso& caso : std::vector<Caso>{{2, "2"}, {2, "2"}, {99, "2"}, {-1, "2"}, {1, "1"}}) {
    SCOPED_TRACE(caso.id);
    const std::size_t antes = amb.app().chamadas().size();
    EXPECT_EQ(amb.chamar("marcar_visto", fmt::format(R"({{"id":{}}})", caso.id)), "null");
    // The recorded calls pile up over the cases, so only those past `antes` belong to this one.
    // Both iterators must come from the same vector, hence the local `todas`.
    const auto todas = amb.app().chamadas();
    const std::vector<Chamada> novas(todas.begin() + static_cast<std::ptrdiff_t>(antes),
                                     todas.end());
    ASSERT_EQ(tipos(novas), (std::vector<std::string>{"contador", "alertas-lidos"}));
    EXPECT_EQ(novas[0].carga, caso.contagem);
    EXPECT_EQ(novas[1].carga, "null");
    EXPECT_EQ(novas[1].janela, "");  // every window
    for (const Chamada& c : novas) EXPECT_TRUE(c.conexao_livre) << c.tipo;
  }
}

// Four alerts less the one marked first leave three, which is what the first `marcar_vistos`
// answers; the second finds none and answers 0, but still sends both notices.
TEST(MarcarVistos, ZeraOContadorSemRecontarEAvisaMesmoSemNada) {
  AmbienteComandos amb;
  inserir_alertas(amb, 4);
  EXPECT_EQ(amb.chamar("marcar_visto", R"({"id":1})"), "null");
  EXPECT_EQ(amb.chamar("marcar_vistos"), "3");
  EXPECT_EQ(amb.chamar("marcar_vistos"), "0");
  const auto chamadas = amb.app().chamadas();
  ASSERT_EQ(tipos(chamadas),
            (std::vector<std::string>{"contador", "alertas-lidos", "contador", "alertas-lidos",
                                      "contador", "alertas-lidos"}));
  // Indexes 2 and 4 are the counter calls of the two `marcar_vistos`; index 0 belongs to the
  // single mark before them.
  EXPECT_EQ(chamadas[2].carga, "0");
  EXPECT_EQ(chamadas[4].carga, "0");
  for (const Chamada& c : chamadas) EXPECT_TRUE(c.conexao_livre) << c.tipo;
  EXPECT_EQ(amb.chamar("alertas", R"({"limite":1})")->find(R"("visto":false)"), std::string::npos);
}

TEST(MarcarVisto, ErroDoBancoNaoTocaContadorNemPaginas) {
  AmbienteComandos amb;
  sql(amb, "DROP TABLE alertas");
  for (const char* comando : {"marcar_visto", "marcar_vistos", "alertas"}) {
    SCOPED_TRACE(comando);
    // The same arguments serve all three commands: the `id` that two of them do not need is
    // ignored, and each gets as far as the database error.
    const auto r = amb.chamar(comando, R"({"id":1})");
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("banco: no such table: alertas")) << r.error();
  }
  EXPECT_TRUE(amb.app().chamadas().empty());
}

TEST(Alertas, BancoEnvenenadoNaoLeNemMarca) {
  AmbienteComandos amb;
  inserir_alertas(amb, 2);
  amb.envenenar_conexao();
  for (const char* comando : {"alertas", "marcar_visto", "marcar_vistos"}) {
    EXPECT_EQ(amb.chamar(comando, R"({"id":1})"),
              std::unexpected(std::string("banco indisponível")))
        << comando;
  }
  EXPECT_TRUE(amb.app().chamadas().empty());
  // The lateral connection is not poisoned, so it can show that both alerts are still unread after
  // the refused marks.
  auto nao_vistos = contar_nao_vistos(amb.lateral());
  ASSERT_TRUE(nao_vistos.has_value());
  EXPECT_EQ(*nao_vistos, 2u);
  // Opening a link takes no lock.
  EXPECT_EQ(amb.chamar("abrir_link", R"({"url":"https://x.com"})"), "null");
}

TEST(AbrirLink, AceitaAparadoERecusaOResto) {
  struct Caso {
    std::string url;  // as JSON string content
    std::optional<std::string> aberto;
    std::string recusado;  // the text after "link recusado: "
  };
  const std::vector<Caso> casos = {
      {"https://www.amazon.com.br/dp/B0TESTE", "https://www.amazon.com.br/dp/B0TESTE", ""},
      {" \\n\\thttps://t.me/canal/1\\u00a0\\u3000", "https://t.me/canal/1", ""},
      {"http://", "http://", ""},
      // Shell syntax is plain text in one argument, opened exactly as sent.
      {"https://x.com/?q=a;rm${IFS}-rf|sh&", "https://x.com/?q=a;rm${IFS}-rf|sh&", ""},
      {"https://x.com/$(touch${IFS}/tmp/x)`id`'\\\"", "https://x.com/$(touch${IFS}/tmp/x)`id`'\"",
       ""},
      {"HTTPS://x.com", std::nullopt, "HTTPS://x.com"},
      {"Http://x.com", std::nullopt, "Http://x.com"},
      {"ftp://x.com", std::nullopt, "ftp://x.com"},
      {"javascript:alert(1)", std::nullopt, "javascript:alert(1)"},
      {"www.amazon.com.br", std::nullopt, "www.amazon.com.br"},
      {"", std::nullopt, ""},
      {"   ", std::nullopt, ""},
      {"https://a b.com", std::nullopt, "https://a b.com"},
      {"https://a\\u00a0b.com", std::nullopt, "https://a\u00a0b.com"},
      {"https://a\\u2028b.com", std::nullopt, "https://a\u2028b.com"},
      // A C string would stop at the NUL and open a different address.
      {"https://a.com\\u0000.evil.com", std::nullopt, std::string("https://a.com\0.evil.com", 23)},
      {"https://a.com\\u0007", std::nullopt, "https://a.com\a"},
      {"https://a.com\\u007f", std::nullopt, "https://a.com\x7f"},
      {"https://a.com\\u0085x", std::nullopt, "https://a.com\u0085x"},
      // A huge refused value is quoted by its start only, cut on a character.
      {"ftp://" + std::string(1 << 20, 'a'), std::nullopt, "ftp://" + std::string(94, 'a') + "…"},
      {"ftp://" + std::string(93, 'a') + "éé", std::nullopt,
       "ftp://" + std::string(93, 'a') + "é…"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.url);
    // A new environment for each case keeps the list of recorded calls to this one link.
    AmbienteComandos amb;
    // The url is pasted in without escaping, since the cases are already JSON string content. The
    // doubled braces are literal ones for fmt.
    const auto r = amb.chamar("abrir_link", fmt::format(R"({{"url":"{}"}})", caso.url));
    const auto chamadas = amb.app().chamadas();
    if (caso.aberto) {
      // The text is chosen by `r` because `error()` may be read only when the result holds no
      // value.
      EXPECT_EQ(r, "null") << (r ? "" : r.error());
      ASSERT_EQ(chamadas.size(), 1u);
      EXPECT_EQ(chamadas[0].tipo, "abrir_link");
      EXPECT_EQ(chamadas[0].carga, *caso.aberto);
    } else {
      EXPECT_EQ(r, std::unexpected("link recusado: " + caso.recusado));
      EXPECT_TRUE(chamadas.empty());
    }
  }
}

TEST(AbrirLink, FalhaDoAbridorVoltaComOTextoDele) {
  AmbienteComandos amb;
  // The link itself is accepted here, so the error comes from the opener and is passed on without
  // the `link recusado: ` prefix.
  amb.app().falha_abrir_link = "xdg-open: nenhum navegador";
  EXPECT_EQ(amb.chamar("abrir_link", R"({"url":"https://x.com"})"),
            std::unexpected(std::string("xdg-open: nenhum navegador")));
}

}  // namespace
}  // namespace zelvo
