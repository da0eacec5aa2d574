// Reading the command arguments: every failure before a body runs, with its exact text, through
// the dispatcher and through the reading-only entry.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "zelvo/app/comandos.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

// The frame shared by the argument failures: key, command, then cause. Tables pass only the cause,
// so a change of the frame is made here and in the tests below that spell it out, those for raw
// payloads, broken JSON and hostile loads.
std::string invalido(std::string_view chave, std::string_view comando, std::string_view causa) {
  return "invalid args `" + std::string(chave) + "` for command `" + std::string(comando) +
         "`: " + std::string(causa);
}

// The cause repeats the command and the key, so both appear twice in the whole message: first in
// the frame, between backquotes, and then bare in the sentence about the missing key.
std::string falta(std::string_view chave, std::string_view comando) {
  return invalido(
      chave, comando,
      "command " + std::string(comando) + " missing required key " + std::string(chave));
}

// Fixed to salvar_monitor. Rows for previa_busca, which rejects the same form with the same
// causes, call invalido with their own command name.
std::string form(std::string_view causa) { return invalido("form", "salvar_monitor", causa); }

// A form object whose four required members are there, plus `extra` (JSON members, each
// followed by a comma).
std::string objeto(std::string_view extra) {
  // `extra` goes in front of the fixed members, so a key repeated in it loses to the fixed one
  // that follows. The row with a null `nome` reads for that reason. An `extra` without its last
  // comma would break the JSON and test something else.
  return std::string(R"({"form":{)") + std::string(extra) +
         R"("nome":"TV","tipo":"produto","ativo":true,"avisar_horario_marcado":true}})";
}

// The first `n` fields of a valid form in array form.
std::string vetor(std::size_t n) {
  // Position in this table is the position of the field in the form, so entries cannot be
  // reordered. The seventeenth lies beyond the form's 16 fields and exists to make vetor(17) one
  // element too long; a larger `n` would read past the end of the table.
  static const char* const campos[] = {
      "0",     R"("TV")", R"("produto")", "true", R"("tv")", R"("")", R"("")", R"("100")", "null",
      R"("")", "null",    "[]",           "true", R"("")",   "true",  R"("")", "1"};
  std::string s = R"({"form":[)";
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0) s += ',';
    s += campos[k];
  }
  return s + "]}";
}

// The order of the names is part of the message. Both tables of rejections build on this text, so
// a shop added, renamed or moved in the reader's list changes it here once.
const char* const LOJAS_ESPERADAS =
    "expected one of `amazon`, `mercadolivre`, `shopee`, `aliexpress`, `magalu`, `kabum`, "
    "`casasbahia`, `americanas`, `carrefour`, `fastshop`, `decathlon`, `netshoes`, `centauro`, "
    "`nike`";

// One command call and its outcome. The strings are owned because many rows compose their text
// while the table is being built, and a view of such a temporary would dangle.
struct Caso {
  std::string comando;
  std::string argumentos;
  std::string esperado;  // empty: the arguments read
};

// The causes separate a wrong type from a wrong value. For an i64, 1.0 is a wrong type although it
// is whole; 9223372036854775808, one above the maximum, is a wrong value; and
// -9223372036854775808, the minimum, reads. A key in another spelling counts as absent: `Id` makes
// remover_monitor fail for lack of `id`, while `monitor_id` lets pesquisas read, because
// `monitorId` may be left out there.
std::vector<Caso> casos() {
  using std::string;
  // In the array rows the number in the message is a position counted from 0, not the length sent.
  // vetor(4) fills positions 0 to 3; positions 4 to 7 may be absent and 8 may not, so the text
  // says 8. vetor(0) says 1 because position 0 may be absent, and vetor(13) reads because 13 to 15
  // may be. Only the array that is too long reports its own length, 17.
  return {
      // Missing, null and ill-typed values; the first argument in reading order is reported.
      {"remover_monitor", "{}", falta("id", "remover_monitor")},
      {"remover_monitor", "[3]", falta("id", "remover_monitor")},
      {"remover_monitor", "null", falta("id", "remover_monitor")},
      {"remover_monitor", R"({"Id":3})", falta("id", "remover_monitor")},
      {"remover_monitor", R"({"id":null})",
       invalido("id", "remover_monitor", "invalid type: null, expected i64")},
      {"remover_monitor", R"({"id":1.0})",
       invalido("id", "remover_monitor", "invalid type: floating point `1.0`, expected i64")},
      {"remover_monitor", R"({"id":1e3})",
       invalido("id", "remover_monitor", "invalid type: floating point `1000.0`, expected i64")},
      {"remover_monitor", R"({"id":9223372036854775808})",
       invalido("id", "remover_monitor",
                "invalid value: integer `9223372036854775808`, expected i64")},
      {"remover_monitor", R"({"id":-9223372036854775808})", ""},
      {"remover_monitor", R"({"id":3,"outro":[1,{"x":null}]})", ""},
      {"ativar_monitor", "{}", falta("id", "ativar_monitor")},
      {"ativar_monitor", R"({"id":3,"ativo":1})",
       invalido("ativo", "ativar_monitor", "invalid type: integer `1`, expected a boolean")},
      {"ativar_monitor", R"({"id":3,"ativo":"sim"})",
       invalido("ativo", "ativar_monitor", R"(invalid type: string "sim", expected a boolean)")},
      {"ativar_monitor", R"({"id":3,"ativo":"a\"b\\c\nd\u0001"})",
       invalido("ativo", "ativar_monitor",
                R"(invalid type: string "a\"b\\c\nd\u{1}", expected a boolean)")},
      {"ativar_monitor", R"({"ativo":true,"id":"3"})",
       invalido("id", "ativar_monitor", R"(invalid type: string "3", expected i64)")},
      {"alertas", R"({"limite":-1})",
       invalido("limite", "alertas", "invalid value: integer `-1`, expected u64")},
      {"alertas", R"({"limite":null})", ""},
      {"alertas", "{}", ""},
      {"alertas", R"({"limite":18446744073709551615})", ""},
      {"alertas", R"({"limite":2.5})",
       invalido("limite", "alertas", "invalid type: floating point `2.5`, expected u64")},
      {"definir_intervalo", R"({"minutos":2.5})",
       invalido("minutos", "definir_intervalo",
                "invalid type: floating point `2.5`, expected u64")},
      // A negative zero is read as a float, not as the integer 0.
      {"definir_intervalo", R"({"minutos":-0})",
       invalido("minutos", "definir_intervalo",
                "invalid type: floating point `-0.0`, expected u64")},
      {"definir_busca_lojas", R"({"ligada":true,"intervalo_min":30})",
       falta("intervaloMin", "definir_busca_lojas")},
      {"aplicar_pesquisa", R"({"pesquisa_id":1,"monitor_id":2})",
       falta("pesquisaId", "aplicar_pesquisa")},
      {"aplicar_pesquisa", R"({"pesquisaId":1})", falta("monitorId", "aplicar_pesquisa")},
      {"pesquisas", R"({"monitorId":"3"})",
       invalido("monitorId", "pesquisas", R"(invalid type: string "3", expected i64)")},
      {"pesquisas", R"({"monitor_id":"3"})", ""},
      {"posicionar_popup", R"({"altura":"300"})",
       invalido("altura", "posicionar_popup", R"(invalid type: string "300", expected f64)")},
      {"posicionar_popup", R"({"altura":300})", ""},
      {"posicionar_popup", R"({"altura":-1e308})", ""},
      {"adicionar_canal", R"({"nome":null})",
       invalido("nome", "adicionar_canal", "invalid type: null, expected a string")},
      {"adicionar_canal", R"({"nome":["a"]})",
       invalido("nome", "adicionar_canal", "invalid type: sequence, expected a string")},
      {"adicionar_canal", R"({"nome":{"a":1}})",
       invalido("nome", "adicionar_canal", "invalid type: map, expected a string")},
      {"ativar_canal", R"({"nome":"canal"})", falta("ativo", "ativar_canal")},
      {"definir_pausa", R"({"pausado":"true"})",
       invalido("pausado", "definir_pausa", R"(invalid type: string "true", expected a boolean)")},
      {"definir_som", R"({"som":false})",
       invalido("som", "definir_som", "invalid type: boolean `false`, expected a string")},
      {"definir_inicio_windows", "{}", falta("ligado", "definir_inicio_windows")},
      {"abrir_link", R"({"url":" https://x.example/ "})", ""},
      // The four tasks answer the same texts once their task has run.
      {"ia_definir_ativa", R"({"ativa":1})",
       invalido("ativa", "ia_definir_ativa", "invalid type: integer `1`, expected a boolean")},
      {"pesquisar_preco", R"({"detalhes":"","monitorId":1})", falta("produto", "pesquisar_preco")},
      {"pesquisar_preco", R"({"produto":"fone"})", falta("detalhes", "pesquisar_preco")},
      {"pesquisar_preco", R"({"produto":"fone","detalhes":"","monitorId":-1.5})",
       invalido("monitorId", "pesquisar_preco",
                "invalid type: floating point `-1.5`, expected i64")},
      {"pesquisar_preco", R"({"produto":"fone","detalhes":""})", ""},

      // The monitor form, object form.
      {"salvar_monitor", "{}", falta("form", "salvar_monitor")},
      {"salvar_monitor", R"({"form":null})",
       form("invalid type: null, expected struct MonitorForm")},
      {"salvar_monitor", R"({"form":"x"})",
       form(R"(invalid type: string "x", expected struct MonitorForm)")},
      {"salvar_monitor", R"({"form":3})",
       form("invalid type: integer `3`, expected struct MonitorForm")},
      {"salvar_monitor", R"({"form":{"tipo":"produto","avisar_horario_marcado":true}})",
       form("missing field `nome`")},
      {"salvar_monitor", R"({"form":{"nome":"a","ativo":true,"avisar_horario_marcado":true}})",
       form("missing field `tipo`")},
      {"salvar_monitor", R"({"form":{"nome":"a","tipo":"cupom","ativo":true}})",
       form("missing field `avisar_horario_marcado`")},
      {"salvar_monitor", objeto(""), ""},
      {"salvar_monitor", objeto(R"("extra":[1,2],"Nome":5,)"), ""},
      {"previa_busca", R"({"form":{"tipo":"produto"}})",
       invalido("form", "previa_busca", "missing field `nome`")},
      // Members are read in the byte order of their keys: `ativo` before `tipo`, `busca`
      // before `preco_max`, whatever order the page wrote.
      {"salvar_monitor",
       R"({"form":{"tipo":"tv","nome":"a","avisar_horario_marcado":true,"ativo":"sim"}})",
       form(R"(invalid type: string "sim", expected a boolean)")},
      {"salvar_monitor", objeto(R"("preco_max":1,"busca":2,)"),
       form("invalid type: integer `2`, expected a string")},
      {"salvar_monitor", objeto(R"("nome":null,)"), ""},  // the later `nome` stays
      {"salvar_monitor",
       R"({"form":{"nome":"TV","nome":null,"tipo":"produto","ativo":true,)"
       R"("avisar_horario_marcado":true}})",
       form("invalid type: null, expected a string")},
      {"salvar_monitor", objeto(R"("id":"1",)"), form(R"(invalid type: string "1", expected i64)")},
      {"salvar_monitor", objeto(R"("id":9223372036854775808,)"),
       form("invalid value: integer `9223372036854775808`, expected i64")},
      {"salvar_monitor", objeto(R"("id":-5,)"), ""},
      {"salvar_monitor", objeto(R"("algum":null,)"), form("invalid type: null, expected a string")},
      {"salvar_monitor", objeto(R"("buscar_lojas":0,)"),
       form("invalid type: integer `0`, expected a boolean")},
      {"salvar_monitor", objeto(R"("desconto_min_pct":7.5,)"),
       form("invalid type: floating point `7.5`, expected u8")},
      {"salvar_monitor", objeto(R"("desconto_min_pct":256,)"),
       form("invalid value: integer `256`, expected u8")},
      {"salvar_monitor", objeto(R"("cupom_min_pct":-1,)"),
       form("invalid value: integer `-1`, expected u8")},
      {"salvar_monitor", objeto(R"("cupom_min_pct":null,"desconto_min_pct":255,)"), ""},
      {"salvar_monitor",
       R"({"form":{"nome":"a","tipo":"Produto","ativo":true,"avisar_horario_marcado":true}})",
       form("unknown variant `Produto`, expected `produto` or `cupom`")},
      {"salvar_monitor",
       R"({"form":{"nome":"a","tipo":{"cupom":null},"ativo":true,"avisar_horario_marcado":true}})",
       ""},
      {"salvar_monitor",
       R"({"form":{"nome":"a","tipo":{"cupom":1},"ativo":true,"avisar_horario_marcado":true}})",
       form("invalid type: integer `1`, expected unit")},
      {"salvar_monitor",
       R"({"form":{"nome":"a","tipo":{},"ativo":true,"avisar_horario_marcado":true}})",
       form("invalid value: map, expected map with a single key")},
      {"salvar_monitor",
       R"({"form":{"nome":"a","tipo":{"cupom":null,"produto":null},)"
       R"("ativo":true,"avisar_horario_marcado":true}})",
       form("invalid value: map, expected map with a single key")},
      {"salvar_monitor",
       R"({"form":{"nome":"a","tipo":3,"ativo":true,"avisar_horario_marcado":true}})",
       form("invalid type: integer `3`, expected string or map")},
      {"salvar_monitor", objeto(R"("lojas":["amazon","Kabum"],)"),
       form(string("unknown variant `Kabum`, ") + LOJAS_ESPERADAS)},
      {"salvar_monitor", objeto(R"("lojas":"amazon",)"),
       form(R"(invalid type: string "amazon", expected a sequence)")},
      {"salvar_monitor", objeto(R"("lojas":[null],)"),
       form("invalid type: null, expected string or map")},
      {"salvar_monitor", objeto(R"("lojas":[{"kabum":null},"nike","nike"],)"), ""},
      {"salvar_monitor", objeto(R"("lojas":[{"kabum":null,"nike":null}],)"),
       form("invalid value: map, expected map with a single key")},

      // The monitor form, array form: the position of the first left-out field that has no
      // default or is a percentage.
      {"salvar_monitor", vetor(0),
       form("invalid length 1, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(1),
       form("invalid length 1, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(2),
       form("invalid length 2, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(3),
       form("invalid length 3, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(4),
       form("invalid length 8, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(8),
       form("invalid length 8, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(9),
       form("invalid length 10, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(10),
       form("invalid length 10, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(11),
       form("invalid length 12, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(12),
       form("invalid length 12, expected struct MonitorForm with 16 elements")},
      {"salvar_monitor", vetor(13), ""},
      {"salvar_monitor", vetor(16), ""},
      {"salvar_monitor", vetor(17), form("invalid length 17, expected fewer elements in array")},
      {"salvar_monitor", R"({"form":[0,"TV","produto",1]})",
       form("invalid type: integer `1`, expected a boolean")},
      {"previa_busca", vetor(12),
       invalido("form", "previa_busca",
                "invalid length 12, expected struct MonitorForm with 16 elements")},
  };
}

// Each failing row goes through the reading-only entry and then through the dispatcher, and both
// must give the same text to the byte. A message changed in one path alone fails here, so the two
// cannot drift apart unnoticed.
TEST(Argumentos, FalhasAntesDoCorpoComTextoExato) {
  // One environment serves the whole table. That works because the rows sent to the dispatcher are
  // the ones expected to be refused while their arguments are read.
  testes::AmbienteComandos amb;
  for (const Caso& c : casos()) {
    SCOPED_TRACE(c.comando + " " + c.argumentos);
    auto leitura = ler_argumentos_comando(c.comando, c.argumentos);
    // An accepted row stops at the reading entry. Sending it to the dispatcher would run the
    // command itself, such as a removal or a price search, and leave its effects in the
    // environment the later rows share.
    if (c.esperado.empty()) {
      EXPECT_TRUE(leitura) << leitura.error();
      continue;
    }
    // Ends the whole test, not just this row, because the error text compared next exists only
    // when the reading failed.
    ASSERT_FALSE(leitura);
    EXPECT_EQ(leitura.error(), c.esperado);
    auto r = amb.chamar(c.comando, c.argumentos);
    ASSERT_FALSE(r) << *r;
    EXPECT_EQ(r.error(), c.esperado);
  }
}

// A value far longer than a message quotes: the rejection still names the argument and the kind
// of value met, but quotes only its first 100 characters; a long value that is right reads whole.
TEST(Argumentos, ValorGrandeSoTemOInicioCitadoNaRecusa) {
  // 4 << 20 is 4,194,304 bytes, so a message that quoted the value whole would be megabytes long
  // and could not match the expected text.
  const std::size_t n = std::size_t{4} << 20;
  const std::string grande(n, 'x');
  // The longest text quoted whole. The ellipsis is not part of it: rows whose value is cut add it
  // themselves, and the row with exactly 100 characters leaves it out.
  const std::string cem(100, 'x');
  // Adds the quotes and escapes nothing, so its input must already be valid inside a JSON string.
  // This is why `aspas` below is built from backslash and quote pairs and not from bare quotes.
  const auto texto = [](std::string_view s) { return "\"" + std::string(s) + "\""; };
  // Stops right after "expected ", so that each row can end it with the kind its field wants: a
  // boolean, i64 or the form struct.
  const auto como_texto = [&](std::string_view esperado) {
    return "invalid type: string \"" + std::string(esperado) + "\", expected ";
  };
  // Each é takes two bytes in UTF-8, so n / 2 of them fill the same 4 MiB. The first 100
  // characters are 200 bytes; a cut made at 100 bytes would keep only 50 of them and fail the row.
  std::string acentos;
  std::string cem_acentos;
  for (std::size_t k = 0; k < n / 2; ++k) acentos += "é";
  for (int k = 0; k < 100; ++k) cem_acentos += "é";
  // Each backslash and quote pair in the JSON decodes to one quote character, and the message
  // escapes it again when quoting. The limit counts the decoded characters: 100 quotes are kept,
  // which print as 200 characters. Cutting after the escaping would keep only 50 pairs.
  std::string aspas;
  std::string cem_aspas;
  for (std::size_t k = 0; k < n / 2; ++k) aspas += "\\\"";
  for (int k = 0; k < 100; ++k) cem_aspas += "\\\"";
  // Left open after its last comma: whoever uses it adds at least one member and both closing
  // braces. The fixed members come first here, the reverse of objeto, so a repeated key in the
  // added part is the one that counts. The row with the long unknown key uses this to replace
  // `ativo` with "sim".
  const std::string form_valido =
      R"({"form":{"nome":"TV","tipo":"produto","ativo":true,"avisar_horario_marcado":true,)";
  // `nome` labels the row in the test output in place of the arguments, which run to megabytes
  // here.
  struct CasoGrande {
    const char* nome;
    std::string comando;
    std::string argumentos;
    std::string esperado;  // empty: the arguments read
  };
  // Two rows pin the edge of the cut: `cem` alone is quoted whole, while `cem` plus one y loses
  // the y and gains the ellipsis. The unknown variant rows show the same limit for names, whether
  // the name is a string, the key of an object or an item of a list. Where `nota` and
  // `buscar_lojas` hold the same long text, `nota` accepts it, so the refusal must fall on the
  // boolean.
  const std::vector<CasoGrande> casos = {
      {"texto no lugar de booleano", "ativar_monitor", R"({"id":3,"ativo":)" + texto(grande) + "}",
       invalido("ativo", "ativar_monitor", como_texto(cem + "…") + "a boolean")},
      {"cortado em caracteres, nao em bytes", "remover_monitor", R"({"id":)" + texto(acentos) + "}",
       invalido("id", "remover_monitor", como_texto(cem_acentos + "…") + "i64")},
      {"escapes contados depois do corte", "definir_pausa", R"({"pausado":)" + texto(aspas) + "}",
       invalido("pausado", "definir_pausa", como_texto(cem_aspas + "…") + "a boolean")},
      {"exatamente 100 caracteres inteiros", "definir_pausa", R"({"pausado":)" + texto(cem) + "}",
       invalido("pausado", "definir_pausa", como_texto(cem) + "a boolean")},
      {"101 caracteres cortados", "definir_pausa", R"({"pausado":)" + texto(cem + "y") + "}",
       invalido("pausado", "definir_pausa", como_texto(cem + "…") + "a boolean")},
      {"form que e texto", "salvar_monitor", R"({"form":)" + texto(grande) + "}",
       form(como_texto(cem + "…") + "struct MonitorForm")},
      {"tipo desconhecido", "salvar_monitor",
       R"({"form":{"nome":"a","ativo":true,"avisar_horario_marcado":true,"tipo":)" + texto(grande) +
           "}}",
       form("unknown variant `" + cem + "…`, expected `produto` or `cupom`")},
      {"tipo como chave de objeto", "salvar_monitor",
       R"({"form":{"nome":"a","ativo":true,"avisar_horario_marcado":true,"tipo":{)" +
           texto(grande) + ":null}}}",
       form("unknown variant `" + cem + "…`, expected `produto` or `cupom`")},
      {"loja desconhecida", "salvar_monitor",
       form_valido + R"("lojas":["amazon",)" + texto(grande) + "]}}",
       form("unknown variant `" + cem + "…`, " + LOJAS_ESPERADAS)},
      // The field that fails is the same as on the whole value, whatever else is long.
      {"campo errado ao lado de texto longo certo", "salvar_monitor",
       form_valido + R"("nota":)" + texto(grande) + R"(,"buscar_lojas":)" + texto(grande) + "}}",
       form(como_texto(cem + "…") + "a boolean")},
      {"chave longa desconhecida e ignorada", "salvar_monitor",
       form_valido + texto(grande) + R"(:1,"ativo":"sim"}})",
       form(R"(invalid type: string "sim", expected a boolean)")},
      {"texto longo certo", "adicionar_canal", R"({"nome":)" + texto(grande) + "}", ""},
      {"form com nota longa", "salvar_monitor", form_valido + R"("nota":)" + texto(grande) + "}}",
       ""},
  };
  testes::AmbienteComandos amb;
  for (const CasoGrande& c : casos) {
    SCOPED_TRACE(c.nome);
    auto leitura = ler_argumentos_comando(c.comando, c.argumentos);
    if (c.esperado.empty()) {
      // Cut to 300 bytes so that an unexpected refusal that quoted the whole value would not flood
      // the output.
      EXPECT_TRUE(leitura) << leitura.error().substr(0, 300);
      continue;
    }
    ASSERT_FALSE(leitura);
    EXPECT_EQ(leitura.error(), c.esperado);
    auto r = amb.chamar(c.comando, c.argumentos);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.esperado);
  }

  // The form's own check of a money text quotes it the same way.
  auto r = amb.chamar("salvar_monitor", form_valido + R"("preco_max":)" + texto(grande) + "}}");
  // This message has no argument frame. As an argument the long string is a valid `preco_max`, so
  // the reading passes and the refusal comes from the later check of the form's content. That is
  // why only the dispatcher is asked here.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Preço máximo: \"" + cem + "…\" não é um valor em reais (ex.: 239,90)");
}

// Failures that do not depend on the kind of a value: a payload sent as bytes, JSON that breaks
// off, and a command name nobody answers to.
TEST(Argumentos, CargaBrutaTextoInvalidoENomeDesconhecido) {
  testes::AmbienteComandos amb;
  // The last argument marks the payload as raw bytes. The bytes themselves are a well-formed
  // object with the right key, so the refusal must come from the mark and not from the content.
  auto r = amb.chamar("remover_monitor", "{\"id\":3}", std::nullopt, true);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(),
            "invalid args `id` for command `remover_monitor`: command remover_monitor expected a "
            "value for key id but the IPC call used a bytes payload");
  // A command without page arguments never looks at the payload.
  EXPECT_TRUE(amb.chamar("lojas", "\x01\x02", std::nullopt, true));

  // The text ends right after the colon. The failure must still name the argument and the command;
  // the rest of the cause is printed on a mismatch but not pinned.
  auto quebrado = amb.chamar("remover_monitor", "{\"id\":");
  ASSERT_FALSE(quebrado);
  EXPECT_TRUE(quebrado.error().starts_with("invalid args `id` for command `remover_monitor`: "))
      << quebrado.error();

  // Command names are compared with their case, so Lojas is not lojas. The refusal has no argument
  // frame, as there is no command whose arguments could be read.
  EXPECT_EQ(ler_argumentos_comando("Lojas", "{}").error(), "Command Lojas not found");
}

// Arguments taken from the page and states taken from the program are read in one sequence, and
// the first that fails is the one reported. These calls have no state registered, which shows
// where in that sequence each command asks for its own.
TEST(Argumentos, EstadoNaoRegistrado) {
  testes::AmbienteComandos amb;
  const EstadosRegistrados nenhum{};
  // The payload is an empty object, so a required page argument read ahead of the state would show
  // up here as a different prefix. Only the start of the message is fixed.
  for (const char* nome : {"listar_monitores", "status", "testar_alerta", "ia_status"}) {
    auto r = amb.chamar(nome, "{}", nenhum);
    ASSERT_FALSE(r) << nome;
    EXPECT_TRUE(r.error().starts_with(
        fmt::format("state not managed for field `estado` on command `{}`", nome)))
        << r.error();
  }
  // The popup command asks for a different state, under the field name `fila`, so this catches a
  // message that names `estado` whatever the command.
  auto r = amb.chamar("conteudo_popup", "{}", nenhum);
  ASSERT_FALSE(r);
  EXPECT_TRUE(
      r.error().starts_with("state not managed for field `fila` on command `conteudo_popup`"))
      << r.error();
  // A page argument before the state in reading order is reported first.
  auto ia = amb.chamar("ia_definir_ativa", "{}", nenhum);
  // Two things are wrong in this call, the absent `ativa` and the unregistered state; only the one
  // read first may appear.
  ASSERT_FALSE(ia);
  EXPECT_EQ(ia.error(), falta("ativa", "ia_definir_ativa"));
}

}  // namespace
}  // namespace zelvo

namespace zelvo {
namespace {

// The commands the hostile payloads are tried on. A name the reader does not know would answer
// with "not found" instead of an argument text and fail the test, so a renamed command must be
// renamed here. A new command is not covered until it is added.
constexpr std::string_view OS_33[] = {
    "lojas",
    "listar_monitores",
    "salvar_monitor",
    "remover_monitor",
    "ativar_monitor",
    "previa_busca",
    "buscas_dos_monitores",
    "listar_canais",
    "adicionar_canal",
    "remover_canal",
    "ativar_canal",
    "alertas",
    "marcar_visto",
    "marcar_vistos",
    "abrir_link",
    "status",
    "escanear_agora",
    "definir_pausa",
    "definir_intervalo",
    "definir_busca_lojas",
    "definir_som",
    "definir_inicio_windows",
    "conteudo_popup",
    "posicionar_popup",
    "fechar_popup",
    "mostrar_janela",
    "testar_alerta",
    "ia_status",
    "ia_definir_ativa",
    "ia_conectar",
    "pesquisar_preco",
    "pesquisas",
    "aplicar_pesquisa",
};

// What a fuzz target feeds the reading entry: each command with hostile payloads reads or fails
// with an argument text, and never crashes.
TEST(Argumentos, CargasHostisLeemOuFalhamComTexto) {
  // 2000 arrays opened and none closed, so the text is both deeply nested and unfinished. A parser
  // that recursed once per level without a bound could run out of stack on input of this shape.
  std::string fundo(2000, '[');
  // 300 objects nested under `form`, a key the monitor commands look for, and cut off after the
  // last colon. It brings the depth through objects where the text above brings it through arrays.
  std::string objeto_fundo;
  for (int k = 0; k < 300; ++k) objeto_fundo += R"({"form":)";
  // The explicit length of 14 keeps the bytes after the embedded NUL; built from the pointer
  // alone, the string would end after 10 bytes, at the a. Other rows hold bytes that are not
  // UTF-8, a lone surrogate escape, an integer of 400 digits, exponents outside the range of a
  // double, a form array of 18 elements for 16 fields, and two objects one after the other.
  const std::string cargas[] = {
      "",
      "{",
      "}",
      "\"solto\"",
      "{\"id\":" + std::string(400, '9') + "}",
      R"({"id":1e400,"form":-1e-400,"limite":-0.0})",
      "{\"nome\":\"\xff\xfe\"}",
      R"({"nome":"\ud800"})",
      R"({"url":"a\u0000b","som":"\u0000"})",
      std::string("{\"nome\":\"a\0b\"}", 14),
      fundo,
      objeto_fundo,
      R"({"form":[0,"a","produto",true,"","","","",null,"",null,[{"kabum":null}],true,"",true,"",1,2]})",
      R"({"form":{"lojas":[[],{},{"a":1}],"tipo":{"cupom":[]}}})",
      R"({"id":3}{"id":4})",
      "{\"id\":3}   \n",
  };
  // 33 commands times 16 payloads make 528 readings. They use the reading-only entry, so no
  // command body runs and no environment has to be set up.
  for (std::string_view nome : OS_33) {
    for (const std::string& carga : cargas) {
      auto r = ler_argumentos_comando(nome, carga);
      // Neither outcome is demanded, since one payload can suit one command and not another: an
      // object with only `id` is enough for remover_monitor but lacks the `nome` of
      // adicionar_canal. What is demanded is that a failure carries the argument frame.
      if (!r) {
        EXPECT_TRUE(r.error().starts_with("invalid args `")) << nome << ": " << r.error();
      }
    }
    // With the payload marked as bytes, a command either reads, as lojas does because it takes
    // nothing from the page, or is refused for that reason. The reading is repeated because the
    // first result is not kept.
    EXPECT_TRUE(ler_argumentos_comando(nome, "", true) ||
                ler_argumentos_comando(nome, "", true).error().ends_with("bytes payload"))
        << nome;
  }
}

}  // namespace
}  // namespace zelvo
