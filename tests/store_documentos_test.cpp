/*
 * Pins the JSON form of a monitor and of a price search, as written by json_do_monitor and
 * json_da_pesquisa and read by monitor_do_json and pesquisa_do_json. The writing tests compare
 * whole texts, so field order, nulls and escapes are all part of the contract. The round trips
 * feed the writer's output to the reader and expect an equal value. The rest gives the reader
 * texts the writer never makes, first accepted forms and then faults, where the message must match
 * down to line and column.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/core/loja.hpp"
#include "zelvo/store/documentos.hpp"

namespace zelvo {
namespace {

// Gives the reader's message, or "lido" when the text was accepted. A fault that stops being
// noticed thus shows up as a plain difference between strings, and the other cases still run.
std::string erro_monitor(std::string_view texto) {
  auto r = monitor_do_json(texto);
  return r ? "lido" : r.error();
}

std::string erro_pesquisa(std::string_view texto) {
  auto r = pesquisa_do_json(texto);
  return r ? "lido" : r.error();
}

// A monitor with every default but the name, the one field the reader demands; the expected values
// below start from it.
MonitorCfg so_nome(std::string nome) {
  MonitorCfg m;
  m.nome = std::move(nome);
  return m;
}

// The tail of the message for an unknown shop. It names each accepted shop in order, so a shop
// added, renamed or moved changes this text too.
const std::string LOJAS_ESPERADAS =
    "one of `amazon`, `mercadolivre`, `shopee`, `aliexpress`, `magalu`, `kabum`, `casasbahia`, "
    "`americanas`, `carrefour`, `fastshop`, `decathlon`, `netshoes`, `centauro`, `nike`";

// ---------------------------------------------------------------------------------------------
// Writing

TEST(DocumentoMonitor, FormaEscritaExata) {
  // Defaults are written out, not left out: all fourteen fields appear, in a fixed order, with
  // null for an unset optional and [] for an empty list.
  EXPECT_EQ(json_do_monitor(so_nome("a")),
            R"({"id":0,"nome":"a","tipo":"produto","ativo":true,)"
            R"("casamento":{"algum":[],"todos":[],"nenhum":[]},"preco_max":null,)"
            R"("desconto_min_pct":null,"cupom_min_reais":null,"cupom_min_pct":null,"lojas":[],)"
            R"("avisar_horario_marcado":true,"nota":"","buscar_lojas":true,"busca":""})");

  MonitorCfg m;
  m.id = 42;
  m.nome = "Fone \"BT\"";
  m.tipo = TipoMonitor::cupom;
  m.ativo = false;
  m.casamento = {{"jbl", "re:tune\\s*5"}, {"fone"}, {"usado", "usado"}};
  // The writer does not judge values: a negative price goes out as it is.
  m.preco_max = -5;
  // Zero is a value and is written as 0; only an unset optional becomes null.
  m.desconto_min_pct = 0;
  m.cupom_min_reais = 1000;
  m.cupom_min_pct = 255;
  // A list with a repeat, to show that the order is kept and nothing is merged.
  m.lojas = {Loja::amazon, Loja::nike, Loja::amazon};
  m.avisar_horario_marcado = false;
  // Line break and tab are escaped, while the slash and the accented letters go out as they are.
  m.nota = "linha 1\nlinha 2\t/ação";
  m.buscar_lojas = false;
  m.busca = "jbl tune";
  EXPECT_EQ(json_do_monitor(m),
            R"({"id":42,"nome":"Fone \"BT\"","tipo":"cupom","ativo":false,)"
            R"("casamento":{"algum":["jbl","re:tune\\s*5"],"todos":["fone"],)"
            R"("nenhum":["usado","usado"]},"preco_max":-5,"desconto_min_pct":0,)"
            R"("cupom_min_reais":1000,"cupom_min_pct":255,"lojas":["amazon","nike","amazon"],)"
            R"("avisar_horario_marcado":false,"nota":"linha 1\nlinha 2\t/ação",)"
            R"("buscar_lojas":false,"busca":"jbl tune"})");
}

TEST(DocumentoPesquisa, FormaEscritaExata) {
  PesquisaPreco p;
  p.produto = "Air Fryer";
  p.preco_alvo = 39990;
  // menor_visto is left unset between two prices that are set, so its null must appear in its own
  // place.
  p.preco_tipico = 45000;
  p.confianca = Confianca::media;
  p.justificativa = "média de 3 lojas";
  // The first source has every field and the second only the url: its empty description stays a
  // string, while the missing price and date become null.
  p.fontes = {{"https://a.example/x", "loja A", 41990, "2025-03"},
              {"https://b.example/y", "", std::nullopt, std::nullopt}};
  EXPECT_EQ(json_da_pesquisa(p),
            R"({"produto":"Air Fryer","preco_alvo":39990,"menor_visto":null,)"
            R"("preco_tipico":45000,"confianca":"media","justificativa":"média de 3 lojas",)"
            R"("fontes":[{"url":"https://a.example/x","descricao":"loja A","preco":41990,)"
            R"("quando":"2025-03"},{"url":"https://b.example/y","descricao":"","preco":null,)"
            R"("quando":null}]})");
}

// ---------------------------------------------------------------------------------------------
// Round trips

TEST(DocumentoMonitor, IdaEVoltaDeTodoValor) {
  std::vector<MonitorCfg> valores;
  valores.push_back(so_nome(""));
  valores.push_back(so_nome("só nome"));
  {
    // Covers the short escapes, control characters without one, and characters beyond ASCII. The
    // slash after \x7f also ends that escape in C++, which would otherwise take in any hex digit
    // that followed.
    MonitorCfg m = so_nome("\"\\\b\f\n\r\t\x01\x1f\x7f/ção 🎉");
    // The ends of the 64-bit range must survive exactly; passing through a double would round this
    // one.
    m.id = std::numeric_limits<std::int64_t>::max();
    m.preco_max = std::numeric_limits<std::int64_t>::min();
    m.cupom_min_reais = 0;
    m.desconto_min_pct = 255;
    // The length is given because a plain literal would end at the zero byte: three letters, the
    // zero and four letters make 8.
    m.nota = std::string("nul\0meio", 8);
    // Six plain characters, starting with a backslash. Were the backslash not escaped on writing,
    // the reader would turn them into the letter A.
    m.busca = "\\u0041";
    m.casamento.algum = {"", "a\"b", "re:\\d+"};
    valores.push_back(m);
  }
  {
    MonitorCfg m = so_nome("cupom");
    m.id = -1;
    m.tipo = TipoMonitor::cupom;
    m.ativo = false;
    m.cupom_min_pct = 1;
    m.avisar_horario_marcado = false;
    m.buscar_lojas = false;
    m.lojas.assign(TODAS_AS_LOJAS.begin(), TODAS_AS_LOJAS.end());
    m.casamento.nenhum = {"x", "x"};
    valores.push_back(m);
  }
  for (const auto& m : valores) {
    const std::string texto = json_do_monitor(m);
    auto lido = monitor_do_json(texto);
    ASSERT_TRUE(lido) << texto << " -> " << lido.error();
    EXPECT_EQ(*lido, m) << texto;
    // Writing what was read must give the same text, so that saving a loaded monitor again changes
    // nothing.
    EXPECT_EQ(json_do_monitor(*lido), texto);
  }
}

TEST(DocumentoPesquisa, IdaEVoltaDeTodoValor) {
  std::vector<PesquisaPreco> valores;
  {
    PesquisaPreco p;
    p.produto = "x";
    valores.push_back(p);  // empty list of sources, no optional prices
  }
  // One search for each level of confidence, sharing the extreme prices and awkward texts below.
  for (Confianca c : {Confianca::baixa, Confianca::media, Confianca::alta}) {
    PesquisaPreco p;
    p.produto = "produto \"com\" aspas\n🎉";
    p.preco_alvo = std::numeric_limits<std::int64_t>::min();
    p.menor_visto = 0;
    p.preco_tipico = std::numeric_limits<std::int64_t>::max();
    p.confianca = c;
    p.justificativa = std::string("\x02\\", 2);
    // An empty date and a missing one must stay distinct, and the two equal sources must both come
    // back.
    p.fontes = {{"u", "d", 100, ""}, {"u", "d", std::nullopt, "ontem"}, {"u", "d", 100, ""}};
    valores.push_back(p);
  }
  for (const auto& p : valores) {
    const std::string texto = json_da_pesquisa(p);
    auto lido = pesquisa_do_json(texto);
    ASSERT_TRUE(lido) << texto << " -> " << lido.error();
    EXPECT_EQ(*lido, p) << texto;
  }
}

// ---------------------------------------------------------------------------------------------
// Reading what the writer never produces

TEST(DocumentoMonitor, SoONomeLeComOsPadroes) {
  auto m = monitor_do_json(R"({"nome":"a"})");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(*m, so_nome("a"));
  EXPECT_EQ(m->id, 0);
  EXPECT_EQ(m->tipo, TipoMonitor::produto);
  EXPECT_TRUE(m->ativo);
  EXPECT_TRUE(m->avisar_horario_marcado);
  EXPECT_TRUE(m->buscar_lojas);
  // Tests whether each optional is set, not its number: a 0 filled in by default would fail here.
  EXPECT_FALSE(m->preco_max || m->desconto_min_pct || m->cupom_min_reais || m->cupom_min_pct);
}

TEST(DocumentoMonitor, FormasAceitas) {
  // Builds an expected monitor from so_nome("a") plus the changes of one case, so each case shows
  // only what differs from the defaults.
  auto com = [](auto mudar) {
    MonitorCfg m = so_nome("a");
    mudar(m);
    return m;
  };
  struct Caso {
    std::string texto;
    MonitorCfg esperado;
  };
  const std::vector<Caso> casos = {
      {R"({"nome":"a","preco_max":null,"desconto_min_pct":null})", so_nome("a")},
      {R"({"nome":"a","desconto_min_pct":0,"cupom_min_pct":255})", com([](MonitorCfg& m) {
         m.desconto_min_pct = 0;
         m.cupom_min_pct = 255;
       })},
      {R"({"tipo":{"cupom":null},"nome":"a","id":9})", com([](MonitorCfg& m) {
         // A variant may also be written as an object with the variant as its key and null as its
         // value; it means the same as the plain string.
         m.tipo = TipoMonitor::cupom;
         m.id = 9;
       })},
      {R"({"lojas":["kabum",{"nike":null}],"nome":"a"})", com([](MonitorCfg& m) {
         // Both ways of writing a variant can be mixed in one list.
         m.lojas = {Loja::kabum, Loja::nike};
       })},
      {R"({"n\u006fme":"\u0061"})", so_nome("a")},
      {R"({"outro":{"x":[1,{"y":[]},"z",-1.5e3,null,true]},"nome":"a","Nome":"b","mais":[]})",
       so_nome("a")},
      {"\n {\r\n\t\"nome\" : \"a\" ,\n  \"ativo\" :\tfalse\n}\n",
       com([](MonitorCfg& m) { m.ativo = false; })},
      {R"({"nome":"a","casamento":{"todos":["t"]}})",
       com([](MonitorCfg& m) { m.casamento.todos = {"t"}; })},
      // The array forms.
      {R"([7,"a"])", com([](MonitorCfg& m) { m.id = 7; })},
      {R"([0,"a","cupom",false,[["x"],["y"]]])", com([](MonitorCfg& m) {
         m.tipo = TipoMonitor::cupom;
         m.ativo = false;
         m.casamento.algum = {"x"};
         m.casamento.todos = {"y"};
       })},
      {R"([0,"a","produto",true,[],1,2,3,4,["shopee"],false,"n",false,"b"])",
       com([](MonitorCfg& m) {
         // The numbers 1 to 4 differ so that two swapped positions would be noticed.
         m.preco_max = 1;
         m.desconto_min_pct = 2;
         m.cupom_min_reais = 3;
         m.cupom_min_pct = 4;
         m.lojas = {Loja::shopee};
         m.avisar_horario_marcado = false;
         m.nota = "n";
         m.buscar_lojas = false;
         m.busca = "b";
       })},
  };
  for (const auto& c : casos) {
    auto m = monitor_do_json(c.texto);
    ASSERT_TRUE(m) << c.texto << " -> " << m.error();
    EXPECT_EQ(*m, c.esperado) << c.texto;
  }
}

TEST(DocumentoPesquisa, FormasAceitas) {
  // Fields out of order, an unknown one, and optional prices left out altogether, which read like
  // null.
  auto p = pesquisa_do_json(
      R"({"fontes":[{"descricao":"d","url":"u"},{"url":"v","descricao":"","quando":""}],)"
      R"("justificativa":"j","confianca":"alta","preco_alvo":150,"produto":"p","extra":[{}]})");
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->produto, "p");
  EXPECT_EQ(p->preco_alvo, 150);
  EXPECT_EQ(p->menor_visto, std::nullopt);
  EXPECT_EQ(p->preco_tipico, std::nullopt);
  EXPECT_EQ(p->confianca, Confianca::alta);
  ASSERT_EQ(p->fontes.size(), 2u);
  EXPECT_EQ(p->fontes[0], (Fonte{"u", "d", std::nullopt, std::nullopt}));
  EXPECT_EQ(p->fontes[1].quando, std::optional<std::string>(""));  // present, empty

  // Required means present, not filled: empty texts, a zero price and an empty list are all
  // accepted.
  auto vazia = pesquisa_do_json(
      R"({"produto":"","preco_alvo":0,"confianca":"baixa","justificativa":"","fontes":[]})");
  ASSERT_TRUE(vazia) << vazia.error();
  EXPECT_TRUE(vazia->fontes.empty());

  // The array form takes seven positions, and the null in the third leaves menor_visto unset. The
  // inner array is one source: url, description, price, date.
  auto lista = pesquisa_do_json(R"(["p",1,null,2,{"media":null},"j",[["u","d",null,"q"]]])");
  ASSERT_TRUE(lista) << lista.error();
  EXPECT_EQ(lista->preco_tipico, 2);
  EXPECT_EQ(lista->confianca, Confianca::media);
  EXPECT_EQ(lista->fontes.at(0), (Fonte{"u", "d", std::nullopt, "q"}));
}

// ---------------------------------------------------------------------------------------------
// Faults

TEST(DocumentoMonitor, Falhas) {
  // The column counts the bytes read when the fault is noticed, not where the value starts. In
  // {"nome":"a","ativo":null} the null begins at column 21 and the fault is given at 24, its last
  // letter. A missing field is noticed only at the closing brace: column 8 for {"id":0}.
  struct Caso {
    std::string texto;
    // An integer out of range is an "invalid value", while another kind of value is an "invalid
    // type". 9223372036854775808, one past the i64 maximum, is still read as an integer;
    // 18446744073709551616, one past the unsigned maximum, becomes a floating point number and is
    // reported as such, already rounded.
    std::string mensagem;
  };
  // Some positions worth knowing: a repeated field is refused right after its key, before its
  // value is read; nulo fails at its o, column 15, since nul still matches null; and both [] and
  // [5] report length 1, because the id at position 0 has a default and the name at position 1 is
  // the first that cannot be missing. Skipped values must still be well formed, as [1,] under an
  // unknown key shows.
  const std::vector<Caso> casos = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {R"({"id":0})", "missing field `nome` at line 1 column 8"},
      {R"({"nome":"a","ativo":null})",
       "invalid type: null, expected a boolean at line 1 column 24"},
      {R"({"nome":"a","ativo":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 26"},
      {R"({"nome":"a","id":null})", "invalid type: null, expected i64 at line 1 column 21"},
      {R"({"nome":"a","id":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 36"},
      {R"({"nome":5})", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"nome":"a","desconto_min_pct":300})",
       "invalid value: integer `300`, expected u8 at line 1 column 34"},
      {R"({"nome":"a","cupom_min_pct":256})",
       "invalid value: integer `256`, expected u8 at line 1 column 31"},
      {R"({"nome":"a","desconto_min_pct":-1})",
       "invalid value: integer `-1`, expected u8 at line 1 column 33"},
      {R"({"nome":"a","preco_max":1999.0})",
       "invalid type: floating point `1999.0`, expected i64 at line 1 column 30"},
      {R"({"nome":"a","preco_max":1.5e3})",
       "invalid type: floating point `1500.0`, expected i64 at line 1 column 29"},
      {R"({"nome":"a","preco_max":18446744073709551616})",
       "invalid type: floating point `18446744073709552000.0`, expected i64 at line 1 column 44"},
      {R"({"nome":"a","preco_max":"1999"})",
       "invalid type: string \"1999\", expected i64 at line 1 column 30"},
      {R"({"nome":"a","tipo":"Cupom"})",
       "unknown variant `Cupom`, expected `produto` or `cupom` at line 1 column 26"},
      {R"({"nome":"a","tipo":"CUPOM"})",
       "unknown variant `CUPOM`, expected `produto` or `cupom` at line 1 column 26"},
      {R"({"nome":"a","tipo":1})", "expected value at line 1 column 20"},
      {R"({"nome":"a","tipo":null})", "expected value at line 1 column 20"},
      {R"({"nome":"a","tipo":{"Cupom":null}})",
       "unknown variant `Cupom`, expected `produto` or `cupom` at line 1 column 27"},
      {R"({"nome":"a","tipo":{"cupom":false}})",
       "invalid type: boolean `false`, expected unit at line 1 column 33"},
      {R"({"nome":"a","lojas":["amazon","foo"]})",
       "unknown variant `foo`, expected " + LOJAS_ESPERADAS + " at line 1 column 35"},
      {R"({"nome":"a","lojas":[null]})", "expected value at line 1 column 22"},
      {R"({"nome":"a","lojas":"amazon"})",
       "invalid type: string \"amazon\", expected a sequence at line 1 column 28"},
      {R"({"nome":"a","casamento":"x"})",
       "invalid type: string \"x\", expected struct CasamentoCfg at line 1 column 27"},
      {R"({"nome":"a","casamento":{"algum":"x"}})",
       "invalid type: string \"x\", expected a sequence at line 1 column 36"},
      {R"({"nome":"a","casamento":{"todos":[1]}})",
       "invalid type: integer `1`, expected a string at line 1 column 35"},
      {R"({"nome":"a","casamento":{"nenhum":[],"nenhum":[]}})",
       "duplicate field `nenhum` at line 1 column 45"},
      {R"({"nome":"a","casamento":[[],[],[],[]]})", "trailing characters at line 1 column 35"},
      {R"({"nome":"a","casamento":[[],[],[],]})", "trailing comma at line 1 column 35"},
      {"{\"nome\":\"a\tb\"}",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11"},
      {R"({"nome":"a","nome":"a"})", "duplicate field `nome` at line 1 column 18"},
      {R"({"nome":"a","x":[1,]})", "expected value at line 1 column 20"},
      {R"({"nome":"a"} x)", "trailing characters at line 1 column 14"},
      {R"({"nome":"a"},)", "trailing characters at line 1 column 13"},
      {R"({"nome":"a",})", "trailing comma at line 1 column 13"},
      {R"({nome:"a"})", "key must be a string at line 1 column 2"},
      {"{\n  \"nome\": \"a\",\n  \"ativo\": nulo\n}", "expected ident at line 3 column 15"},
      {"5", "invalid type: integer `5`, expected struct MonitorCfg at line 1 column 1"},
      {"[]", "invalid length 1, expected struct MonitorCfg with 14 elements at line 1 column 2"},
      {"[5]", "invalid length 1, expected struct MonitorCfg with 14 elements at line 1 column 3"},
      {R"([0,"a","produto",true,null])",
       "invalid type: null, expected struct CasamentoCfg at line 1 column 26"},
      {R"([0,"a","produto",true,[],null,null,null,null,[],true,"",true,"",1])",
       "trailing characters at line 1 column 65"},
      {R"([0,"a","produto",true,[],null,null,null,null,[],true,"",true,"",])",
       "trailing comma at line 1 column 65"},
  };
  // EXPECT and not ASSERT, so one wrong message does not hide those after it.
  for (const auto& c : casos) EXPECT_EQ(erro_monitor(c.texto), c.mensagem) << c.texto;
}

TEST(DocumentoPesquisa, Falhas) {
  // Three required fields already valid and the object left open, so that each case adds only the
  // part at fault and closes it.
  const std::string inicio = R"({"produto":"p","preco_alvo":100,"confianca":"alta",)";
  struct Caso {
    std::string texto;
    std::string descricao;
    std::string ate;  // reading stops right after the last occurrence of this piece
  };
  // When several required fields are missing, the message names the first in the order of the
  // struct, not of the text: with only justificativa and fontes present, it is produto. Unlike the
  // lists of a monitor, fontes has no default and must be there.
  const std::vector<Caso> casos = {
      {R"({"produto":"p","preco_alvo":100,"confianca":"alta","justificativa":"j"})",
       "missing field `fontes`", "}"},
      {R"({"preco_alvo":100,"confianca":"alta","justificativa":"j"})", "missing field `produto`",
       "}"},
      {R"({"justificativa":"j","fontes":[]})", "missing field `produto`", "}"},
      {R"({"produto":"p","confianca":"alta","justificativa":"j","fontes":[]})",
       "missing field `preco_alvo`", "}"},
      {inicio + R"("justificativa":"j","fontes":[{}]})", "missing field `url`", "{}"},
      {inicio + R"("justificativa":"j","fontes":[{"descricao":"d"}]})", "missing field `url`",
       "\"d\"}"},
      {inicio + R"("justificativa":"j","fontes":[{"url":"u"}]})", "missing field `descricao`",
       "\"u\"}"},
      {inicio + R"("justificativa":"j","fontes":[1]})",
       "invalid type: integer `1`, expected struct Fonte", "[1"},
      {inicio + R"("justificativa":"j","fontes":[["u"]]})",
       "invalid length 1, expected struct Fonte with 4 elements", "[\"u\"]"},
      {inicio + R"("justificativa":"j","fontes":[["u","d",null]]})",
       "invalid length 3, expected struct Fonte with 4 elements", "null]"},
      {inicio + R"("justificativa":"j","fontes":[["u","d",null,null,null]]})",
       "trailing characters", "null,n"},
      {inicio + R"("justificativa":"j","fontes":[{"url":"u","descricao":"d","quando":5}]})",
       "invalid type: integer `5`, expected a string", ":5"},
      {inicio + R"("justificativa":"j","fontes":[{"url":"u","descricao":"d","preco":1.5}]})",
       "invalid type: floating point `1.5`, expected i64", "1.5"},
      {inicio + R"("justificativa":"j","fontes":[],"fontes":[]})", "duplicate field `fontes`",
       "\"fontes\""},
      {inicio + R"("justificativa":"j","fontes":{}})", "invalid type: map, expected a sequence",
       "\"fontes\":"},
      {R"({"produto":"p","preco_alvo":null})", "invalid type: null, expected i64", "null"},
      {R"({"produto":"p","preco_alvo":"239.90"})", "invalid type: string \"239.90\", expected i64",
       "\"239.90\""},
      {R"({"produto":"p","menor_visto":1e2})", "invalid type: floating point `100.0`, expected i64",
       "1e2"},
      {R"({"produto":"p","confianca":null})", "expected value", "\"confianca\":n"},
      {R"({"produto":"p","confianca":"Alta"})",
       "unknown variant `Alta`, expected one of `baixa`, `media`, `alta`", "\"Alta\""},
      {R"({"produto":"p","confianca":"média"})",
       "unknown variant `média`, expected one of `baixa`, `media`, `alta`", "\"média\""},
      {R"(["p",100])", "invalid length 2, expected struct PesquisaPreco with 7 elements", "]"},
      {R"("p")", "invalid type: string \"p\", expected struct PesquisaPreco", "\"p\""},
      {inicio + R"("justificativa":"j","fontes":[]} {})", "trailing characters", "} {"},
  };
  for (const auto& c : casos) {
    // The position is worked out from the text: for ["p",100] the last "]" is at index 8 and is 1
    // long, which gives column 9. The last occurrence is needed where the piece repeats, as with
    // the second "fontes". The piece must occur in the text, or the sum means nothing. Both sides
    // count bytes, so the accent in "média" needs no care.
    const std::size_t coluna = c.texto.rfind(c.ate) + c.ate.size();
    // The line is fixed at 1, so a case with a line break in its text would not fit this table.
    EXPECT_EQ(erro_pesquisa(c.texto), fmt::format("{} at line 1 column {}", c.descricao, coluna))
        << c.texto;
  }
}

}  // namespace
}  // namespace zelvo
