// The monitor form through `salvar_monitor` on a real database file: money text, percentages,
// term lists, trimming and the search text cut, read back from the store.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zelvo/app/formulario.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using Membros = std::map<std::string, std::string>;

// A valid product form (a term and a minimum discount) with `trocas` applied: a member's JSON
// text, or "" to leave the member out.
std::string form(const Membros& trocas) {
  // Values are raw JSON text, so a string carries its own quotes and a number or bool has none.
  // The 10% minimum discount keeps the form valid when a test leaves the price blank.
  Membros m = {{"nome", R"("TV")"},        {"tipo", R"("produto")"},
               {"ativo", "true"},          {"algum", R"("tv")"},
               {"desconto_min_pct", "10"}, {"avisar_horario_marcado", "true"}};
  // Replaces a default or adds a new member; an empty value stays in the map and is skipped when
  // the text is built.
  for (const auto& [k, v] : trocas) m[k] = v;
  std::string s = R"({"form":{)";
  bool primeiro = true;
  for (const auto& [k, v] : m) {
    if (v.empty()) continue;
    if (!primeiro) s += ',';
    primeiro = false;
    // The value goes in unescaped, so a caller with arbitrary text must pass it through texto
    // first.
    s += '"' + k + "\":" + v;
  }
  return s + "}}";
}

// Returns the text as a quoted JSON string, with escapes where needed, ready to be a value in
// Membros.
std::string texto(std::string_view t) {
  std::string s;
  json::escrever_string(s, t);
  return s;
}

// GoogleTest builds a new fixture for each TEST_F, so monitors saved by one test are not seen
// through another test's amb_. Within a test, each salvar call without an id adds one more
// monitor.
class Formulario : public ::testing::Test {
 protected:
  // Saves the form and reads the stored monitor back; the error text when it was refused.
  std::expected<MonitorCfg, std::string> salvar(const Membros& trocas) {
    // Goes through the command by name, so the JSON decoding, the form checks and the store's own
    // checks all run. Their refusals arrive here as the same kind of error text.
    auto r = amb_.chamar("salvar_monitor", form(trocas));
    if (!r) return std::unexpected(r.error());
    auto id = json::analisar(*r);
    // The reply is the monitor's id as a bare JSON integer. EXPECT is used because ASSERT can't be
    // used in a function that returns a value.
    EXPECT_TRUE(id && id->como_i64()) << *r;
    auto cfg = ler_monitor(amb_.lateral(), id->como_i64().value_or(0));
    EXPECT_TRUE(cfg) << cfg.error().mensagem();
    return cfg ? *cfg : MonitorCfg{};
  }

  testes::AmbienteComandos amb_;
};

// Money is kept in centavos: "1.234,56" gives 123456. A dot before three final digits groups
// thousands, so "1.234" is 123400, while "12.50" has decimals and gives 1250. Blank text or a lone
// R$ means no limit, but an explicit zero is refused. "R$R$ 10" passes and "R$ R$10" doesn't, so a
// repeated prefix is accepted only without a space between.
TEST_F(Formulario, DinheiroEmTexto) {
  struct Caso {
    std::string digitado;
    std::optional<std::int64_t> centavos;
    std::string erro_citado;  // the quoted text of the money message, when refused
  } casos[] = {
      {"R$ 1.234,56", 123456, ""},
      {"1.234,56", 123456, ""},
      {"R$R$ 10", 1000, ""},
      {"  R$  ", std::nullopt, ""},
      {"", std::nullopt, ""},
      {" 12.50 ", 1250, ""},
      {"1.234", 123400, ""},
      {"10,", 1000, ""},
      {"9,5", 950, ""},
      {"0,01", 1, ""},
      {"\u00a0R$\u00a010\u2003", 1000, ""},
      {"0", std::nullopt, "0"},
      {"0,00", std::nullopt, "0,00"},
      {"r$ 10", std::nullopt, "r$ 10"},
      {"R$ R$10", std::nullopt, "R$ R$10"},
      {" 1234.567 ", std::nullopt, "1234.567"},
      {"10,5,0", std::nullopt, "10,5,0"},
      {"-10", std::nullopt, "-10"},
      {"dez reais", std::nullopt, "dez reais"},
      {"99999999999999999999", std::nullopt, "99999999999999999999"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.digitado);
    // Both money fields get the same text, so they must agree on each case and differ only in the
    // label that opens the message. The second form switches to a coupon monitor.
    auto preco = salvar({{"preco_max", texto(c.digitado)}});
    auto cupom = salvar({{"tipo", R"("cupom")"}, {"cupom_min_reais", texto(c.digitado)}});
    if (!c.erro_citado.empty()) {
      ASSERT_FALSE(preco);
      // The message quotes the trimmed text: " 1234.567 " is reported as "1234.567".
      EXPECT_EQ(preco.error(),
                "Preço máximo: \"" + c.erro_citado + "\" não é um valor em reais (ex.: 239,90)");
      ASSERT_FALSE(cupom);
      EXPECT_EQ(cupom.error(),
                "Cupom mínimo: \"" + c.erro_citado + "\" não é um valor em reais (ex.: 239,90)");
      continue;
    }
    ASSERT_TRUE(preco) << preco.error();
    EXPECT_EQ(preco->preco_max, c.centavos);
    ASSERT_TRUE(cupom) << cupom.error();
    EXPECT_EQ(cupom->cupom_min_reais, c.centavos);
  }
  // Called directly, the parser puts the label it was given in front of the message.
  EXPECT_EQ(ler_reais(" R$ 0 ", "X").error(), "X: \"R$ 0\" não é um valor em reais (ex.: 239,90)");
}

// When two fields are wrong only the first checked is reported, and these pairs fix the order:
// maximum price, then minimum discount, then the coupon fields. The percentage limits are
// inclusive, as 1 and 99 are saved while 0 and 100 are refused.
TEST_F(Formulario, PercentuaisEOrdemDasVerificacoes) {
  struct Caso {
    Membros trocas;
    std::string erro;  // empty: saved
  } casos[] = {
      {{{"desconto_min_pct", "0"}}, "Desconto mínimo: use de 1 a 99%"},
      {{{"desconto_min_pct", "100"}}, "Desconto mínimo: use de 1 a 99%"},
      {{{"desconto_min_pct", "255"}}, "Desconto mínimo: use de 1 a 99%"},
      {{{"desconto_min_pct", "99"}}, ""},
      {{{"desconto_min_pct", "1"}}, ""},
      {{{"desconto_min_pct", "null"}, {"preco_max", R"("100")"}}, ""},
      {{{"cupom_min_pct", "0"}}, "Cupom mínimo em %: use de 1 a 99%"},
      {{{"cupom_min_pct", "150"}, {"desconto_min_pct", "0"}}, "Desconto mínimo: use de 1 a 99%"},
      {{{"preco_max", R"("x")"}, {"cupom_min_reais", R"("y")"}},
       "Preço máximo: \"x\" não é um valor em reais (ex.: 239,90)"},
      {{{"preco_max", R"("x")"}, {"desconto_min_pct", "0"}},
       "Preço máximo: \"x\" não é um valor em reais (ex.: 239,90)"},
      {{{"cupom_min_reais", R"("y")"}, {"desconto_min_pct", "0"}},
       "Desconto mínimo: use de 1 a 99%"},
      // Every field is checked whatever the kind of monitor.
      {{{"tipo", R"("cupom")"}, {"preco_max", R"("abc")"}},
       "Preço máximo: \"abc\" não é um valor em reais (ex.: 239,90)"},
      {{{"cupom_min_reais", R"("abc")"}},
       "Cupom mínimo: \"abc\" não é um valor em reais (ex.: 239,90)"},
      // What the form does not check, the store does.
      {{{"nome", R"("   ")"}}, "monitor inválido: o monitor precisa de um nome"},
      {{{"desconto_min_pct", ""}},
       "monitor inválido: monitor de produto precisa de preço máximo ou desconto mínimo"},
      {{{"algum", R"(" , ")"}},
       "monitor inválido: monitor de produto precisa de pelo menos um termo em 'algum' ou "
       "'todos'"},
      {{{"id", "-5"}}, "monitor #-5 não existe"},
  };
  for (const Caso& c : casos) {
    // The trace shows the JSON sent, which identifies the case since the table has no names.
    SCOPED_TRACE(form(c.trocas));
    auto r = salvar(c.trocas);
    if (c.erro.empty()) {
      EXPECT_TRUE(r) << r.error();
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), c.erro);
    }
  }
}

TEST_F(Formulario, TermosTextosEPadroes) {
  // 150 letters of two bytes make 300 bytes, so a cut counted in bytes would give a different
  // result from one counted in characters.
  std::string acentos;
  for (int k = 0; k < 150; ++k) acentos += "é";
  // 99 letters plus " bcd" is 103 characters, which puts the space exactly at the 100th place.
  std::string cem_com_branco(99, 'a');
  cem_com_branco += " bcd";

  // In these raw strings \n is a JSON escape, which becomes a line break only when the form is
  // parsed.
  auto r = salvar({{"nome", R"("  TV 4k \n")"},
                   {"algum", R"("tv, ,monitor\n\n  4k  ,tv")"},
                   {"todos", R"("a;b\r\nc")"},
                   {"nenhum", R"("usado")"},
                   {"nota", R"(" nota ")"},
                   {"busca", texto(" " + acentos)},
                   {"lojas", R"(["nike",{"amazon":null},"nike"])"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->nome, "TV 4k");
  // Commas and line breaks separate terms and blank pieces are dropped, but a semicolon stays
  // inside its term. Order and duplicates are kept, so "tv" comes back twice.
  EXPECT_EQ(r->casamento.algum, (std::vector<std::string>{"tv", "monitor", "4k", "tv"}));
  EXPECT_EQ(r->casamento.todos, (std::vector<std::string>{"a;b", "c"}));
  EXPECT_EQ(r->casamento.nenhum, (std::vector<std::string>{"usado"}));
  EXPECT_EQ(r->nota, "nota");
  EXPECT_EQ(r->busca, acentos.substr(0, 200));  // 100 letters of two bytes each
  // A store may be written as a plain name or as an object with a null value; repeats are kept
  // here too.
  EXPECT_EQ(r->lojas, (std::vector<Loja>{Loja::nike, Loja::amazon, Loja::nike}));
  EXPECT_EQ(r->desconto_min_pct, 10);
  EXPECT_EQ(r->cupom_min_pct, std::nullopt);

  auto corte = salvar({{"busca", texto(cem_com_branco)}});
  ASSERT_TRUE(corte);
  // Trimming comes before the cut, so the space left at the end by the cut survives.
  EXPECT_EQ(corte->busca, std::string(99, 'a') + " ");

  // Left out: id 0 (a new monitor), no stores, no percentages, store search on.
  auto minimo = salvar({{"desconto_min_pct", ""}, {"preco_max", R"("R$ 50")"}});
  ASSERT_TRUE(minimo);
  // The id is assigned on saving, so it is above zero though the form gave none.
  EXPECT_GT(minimo->id, 0);
  EXPECT_TRUE(minimo->lojas.empty());
  EXPECT_EQ(minimo->desconto_min_pct, std::nullopt);
  EXPECT_TRUE(minimo->buscar_lojas);
  EXPECT_EQ(minimo->preco_max, 5000);

  // Text made only of separators and blanks gives an empty list, not a list of empty terms.
  EXPECT_EQ(separar_termos(""), std::vector<std::string>{});
  EXPECT_EQ(separar_termos(",\n, \t"), std::vector<std::string>{});
}

// The form may also come as a JSON array, where position decides the field. No element is true, so
// buscar_lojas ending up true shows that it comes from a default.
TEST_F(Formulario, FormaDeVetor) {
  auto r = amb_.chamar(
      "salvar_monitor",
      R"({"form":[0,"Cupons","cupom",false,"","","","",null,"R$ 20",15,["kabum"],false]})");
  ASSERT_TRUE(r) << r.error();
  auto cfg = ler_monitor(amb_.lateral(), std::stoll(*r));
  ASSERT_TRUE(cfg);
  EXPECT_EQ(cfg->tipo, TipoMonitor::cupom);
  EXPECT_FALSE(cfg->ativo);
  EXPECT_EQ(cfg->cupom_min_reais, 2000);
  EXPECT_EQ(cfg->cupom_min_pct, 15);
  EXPECT_EQ(cfg->lojas, std::vector<Loja>{Loja::kabum});
  EXPECT_FALSE(cfg->avisar_horario_marcado);
  EXPECT_TRUE(cfg->buscar_lojas);
  EXPECT_EQ(cfg->nota, "");
}

}  // namespace
}  // namespace zelvo
