/*
 * Covers the JSON layer from end to end: escaping and number formatting, the streaming Escritor,
 * the parsed Valor tree, syntax errors and typed records read through Leitor. A record reader is
 * written once and runs over raw text or over a parsed value; the tests send the same documents
 * down both paths. The results must match, but errors carry a line and column only when they come
 * from text. Most tests are tables of input and exact output, so a change to a message or a column
 * shows up here.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "../core/src/json_interno.hpp"
#include "zelvo/core/json.hpp"

namespace zelvo::json {
namespace {

// Folds both outcomes into one string so that a table can mix them; the "ok: " prefix keeps a
// written value from passing as an error message.
std::string mensagem_de(std::string_view texto) {
  auto r = analisar(texto);
  return r ? "ok: " + escrever(*r) : r.error().mensagem();
}

// ---------------------------------------------------------------------------------------------
// Writing

TEST(JsonEscrita, StringEscapaSoOQueDeve) {
  struct Caso {
    std::string entrada;
    std::string saida;
  };
  // Only quotes, backslashes and control characters are escaped; the slash, DEL and multi-byte
  // characters pass through. Control characters without a short form use four lowercase hex
  // digits. The string with control bytes passes its length, 5, because it begins with a NUL.
  const std::vector<Caso> casos = {
      {"", R"("")"},
      {"aspas \" e barra \\", R"("aspas \" e barra \\")"},
      {"/ fica", R"("/ fica")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x0b\x0e\x1f", 5), R"("\u0000\u0001\u000b\u000e\u001f")"},
      {"\x7f", "\"\x7f\""},
      {"ação 🎉 ✓", "\"ação 🎉 ✓\""},
  };
  for (const auto& c : casos) {
    std::string s;
    escrever_string(s, c.entrada);
    EXPECT_EQ(s, c.saida) << c.entrada;
  }
}

TEST(JsonEscrita, CadaByteEmCadaPosicaoDaPalavra) {
  // Clean text is skipped eight bytes at a time: every byte, at every place against those words,
  // must come out as itself, its two-character escape or "\u00XX".
  static constexpr char HEX[] = "0123456789abcdef";
  // The two strings run in parallel: the position of a character here selects its escape letter in
  // letras, so both must keep the same order. A tab is found at index 3, where letras holds "t".
  const std::string curtos = "\"\\\b\t\n\f\r";
  const std::string letras = "\"\\btnfr";
  for (int b = 0; b < 256; ++b) {
    const auto c = static_cast<char>(b);
    std::string escrito(1, c);
    if (const std::size_t k = curtos.find(c); k != std::string::npos) {
      // The test is made on the int b, not on c: where char is signed, bytes from 0x80 up are
      // negative and would wrongly count as control characters.
      escrito = std::string("\\") + letras[k];
    } else if (b < 0x20) {
      escrito = std::string("\\u00") + HEX[b >> 4] + HEX[b & 0xf];
    }
    // Twenty positions go through every offset within an eight-byte word more than once. Bytes
    // from 0x80 up are expected back unchanged even where they are not valid UTF-8, so the writer
    // does not check the encoding.
    for (std::size_t pos = 0; pos < 20; ++pos) {
      std::string entrada(20, 'a');
      entrada[pos] = c;
      entrada += "\xc3\xa7\"z";  // a multi-byte character and a late escape in the tail
      std::string saida;
      escrever_string(saida, entrada);
      ASSERT_EQ(saida, "\"" + std::string(pos, 'a') + escrito + std::string(19 - pos, 'a') +
                           "\xc3\xa7\\\"z\"")
          << "byte " << b << " em " << pos;
    }
  }
}

TEST(JsonEscrita, NumerosInteirosEReais) {
  std::string s;
  // The writers append to the string instead of replacing it, which is why the three numbers can
  // share one buffer. The extremes check that neither the sign nor the top bit is lost.
  escrever_inteiro(s, std::numeric_limits<std::int64_t>::min());
  s += ' ';
  escrever_inteiro(s, 0);
  s += ' ';
  escrever_natural(s, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(s, "-9223372036854775808 0 18446744073709551615");

  struct Caso {
    double d;
    std::string texto;
  };
  // A whole real keeps ".0", so it is still a real when read back. Plain notation holds up to 1e15
  // and down to 1e-5; 1e16 and 1e-6 switch to an exponent. NaN and infinity have no JSON form and
  // become null.
  const std::vector<Caso> reais = {
      {1.5, "1.5"},
      {1.0, "1.0"},
      {-0.0, "-0.0"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.2345e20, "1.2345e20"},
      {0.001234, "0.001234"},
      {1e-5, "0.00001"},
      {1e-6, "1e-6"},
      {-2.5e-10, "-2.5e-10"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : reais) {
    std::string t;
    escrever_real(t, c.d);
    EXPECT_EQ(t, c.texto);
    // Non-finite numbers were written as null, which does not read back as a number, so the round
    // trip covers only finite ones.
    if (std::isfinite(c.d)) {
      auto lido = analisar(t);
      ASSERT_TRUE(lido) << t;
      // -0.0 and 0.0 compare equal, so the sign of zero is settled by the text comparison above.
      EXPECT_EQ(lido->como_f64(), c.d) << t;
    }
  }
}

TEST(JsonEscrita, EscritorPoeVirgulasEDoisPontos) {
  // The calls supply no separators: the writer has to know whether it stands at the first item,
  // after a key or after a closed container. Empty containers in the middle of a list test the
  // return to the outer level. opcional writes null or calls the given function, bruto inserts
  // ready JSON unchanged, and valor writes a whole tree.
  Escritor e;
  e.objeto()
      .chave("a")
      .inteiro(-1)
      .chave("b")
      .lista()
      .texto("x")
      .nulo()
      .lista()
      .fim_lista()
      .objeto()
      .fim_objeto()
      .booleano(false)
      .fim_lista()
      .chave("c")
      .opcional(std::optional<int>{}, [](Escritor& w, int n) { w.inteiro(n); })
      .chave("d")
      .opcional(std::optional<int>{7}, [](Escritor& w, int n) { w.inteiro(n); })
      .chave("e")
      .bruto("[1,2]")
      .chave("f")
      .valor(Valor(Valor::Objeto{{"g", Valor(1.5)}}))
      .fim_objeto();
  EXPECT_EQ(e.resultado(),
            R"({"a":-1,"b":["x",null,[],{},false],"c":null,"d":7,"e":[1,2],"f":{"g":1.5}})");
}

// ---------------------------------------------------------------------------------------------
// Values

TEST(JsonValor, AnaliseGuardaOrdemRepeticoesEInteirosExatos) {
  auto v = analisar(R"( {"b":1,"a":[true,null,"x"],"b":-2,"c":{"d":18446744073709551615},
                        "e":-9223372036854775808,"f":1.5,"g":-0} )");
  ASSERT_TRUE(v) << v.error().mensagem();
  const auto* o = v->como_objeto();
  ASSERT_NE(o, nullptr);
  // Seven members, because the repeated "b" is kept rather than merged.
  ASSERT_EQ(o->size(), 7u);
  EXPECT_EQ((*o)[0].chave, "b");
  EXPECT_EQ((*o)[1].chave, "a");
  EXPECT_EQ((*o)[2].chave, "b");
  EXPECT_EQ(v->membro("b")->como_i64(), 1);  // the first of the two
  EXPECT_EQ(v->membro("c")->membro("d")->como_u64(), std::numeric_limits<std::uint64_t>::max());
  // The number exceeds the signed range, so the result is nullopt and not a wrapped negative.
  EXPECT_EQ(v->membro("c")->membro("d")->como_i64(), std::nullopt);
  EXPECT_EQ(v->membro("e")->como_i64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_TRUE(v->membro("f")->eh_real());
  EXPECT_TRUE(v->membro("g")->eh_real());  // -0 is a float, not an integer
  // signbit is needed because a comparison with 0.0 would also accept a positive zero.
  EXPECT_TRUE(std::signbit(*v->membro("g")->como_f64()));
  EXPECT_EQ(v->membro("z"), nullptr);
  // Order and repetition survive the writing, but -0 comes back as -0.0, so the output need not
  // equal the input byte for byte.
  EXPECT_EQ(escrever(*v), R"({"b":1,"a":[true,null,"x"],"b":-2,"c":{"d":18446744073709551615},)"
                          R"("e":-9223372036854775808,"f":1.5,"g":-0.0})");
}

TEST(JsonValor, NumerosNosLimites) {
  struct Caso {
    std::string texto;
    std::string escrito;
  };
  // An integer outside the 64-bit ranges turns into a real: 18446744073709551616, one past the
  // unsigned maximum, loses digits but is not refused. Numbers too small become zero with their
  // sign kept, and a zero mantissa stays zero whatever its exponent. Numbers too large are errors,
  // listed in the syntax table.
  const std::vector<Caso> casos = {
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"1E2", "100.0"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"0e999999999999", "0.0"},
      {"1e-999999999999", "0.0"},
      {"123456789012345678901234567890", "1.2345678901234568e29"},
      {"0.1e1", "1.0"},
  };
  for (const auto& c : casos) EXPECT_EQ(mensagem_de(c.texto), "ok: " + c.escrito) << c.texto;
}

TEST(JsonValor, EscapesDecodificados) {
  // The last two escapes are a surrogate pair and must join into one character; decoded separately
  // they would not be valid text.
  auto v = analisar(R"("a\"\\\/\b\f\n\r\t\u00e7\u0041\ud83c\udf89")");
  ASSERT_TRUE(v);
  EXPECT_EQ(*v->como_texto(), "a\"\\/\b\f\n\r\tçA🎉");
  // Writing and reading again gives the same text back.
  const std::string todos = [] {
    std::string s;
    // Covers all of ASCII, including NUL, quotes, backslash and DEL, so the round trip meets both
    // escape forms and unescaped text.
    for (int c = 0; c < 0x80; ++c) s += static_cast<char>(c);
    return s + "ção 🎉";
  }();
  auto volta = analisar(escrever(Valor(todos)));
  ASSERT_TRUE(volta);
  EXPECT_EQ(*volta->como_texto(), todos);
}

// ---------------------------------------------------------------------------------------------
// Syntax faults: description and the place where reading stopped

TEST(JsonSintaxe, DescricoesEPosicoes) {
  struct Caso {
    std::string texto;
    std::string mensagem;
  };
  const std::vector<Caso> casos = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulo", "expected ident at line 1 column 4"},
      {"[truE]", "expected ident at line 1 column 5"},
      {"x", "expected value at line 1 column 1"},
      {"[1,x]", "expected value at line 1 column 4"},
      {R"("\x")", "invalid escape at line 1 column 3"},
      {R"("\u12g4")", "invalid escape at line 1 column 6"},
      {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
      {"\"\\", "EOF while parsing a string at line 1 column 2"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.a", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"1 2", "trailing characters at line 1 column 3"},
      {R"("\ud800")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800x")", "unexpected end of hex escape at line 1 column 8"},
      {R"("\ud800\n")", "unexpected end of hex escape at line 1 column 9"},
      {R"("\udc00")", "lone leading surrogate in hex escape at line 1 column 7"},
      {R"("\ud800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      // Our choice for a raw control character inside a string.
      {"\"a\x01b\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
       "column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
       "column 0"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"{\n  \"a\": x}", "expected value at line 2 column 8"},
      {"[\r\n1,\n\n  ]", "trailing comma at line 4 column 3"},
      {"// comentário\n1", "expected value at line 1 column 1"},
  };
  for (const auto& c : casos) EXPECT_EQ(mensagem_de(c.texto), c.mensagem) << c.texto;
}

TEST(JsonSintaxe, TodoPrefixoDeUmDocumentoFalhaComPosicao) {
  // The document is an object without trailing space, so no proper prefix is complete. A bare
  // number would not serve, since 12 is already valid on the way to 123.
  const std::string doc =
      "{\"a\": [1, -2.5e-3, 0, true, false, null, \"x\\u00e7\\ud83c\\udf89\\n\"],\n"
      " \"b\": {\"c\": {}}, \"d\": []}";
  ASSERT_TRUE(analisar(doc)) << analisar(doc).error().mensagem();
  for (std::size_t n = 0; n < doc.size(); ++n) {
    const std::string prefixo = doc.substr(0, n);
    auto r = analisar(prefixo);
    ASSERT_FALSE(r) << prefixo;
    EXPECT_NE(r.error().linha, 0u) << prefixo;
    // Skipping the same text as an unknown field must fail as well.
    auto p = ler_texto("{\"x\":1,\"z\":" + prefixo, [](Leitor& l) {
      // The record declares no fields, so x and z both take the path for unknown members, which
      // has to check syntax without storing anything.
      return l.registro(Registro{"R", {}}, {});
    });
    EXPECT_FALSE(p) << prefixo;
  }
}

TEST(JsonSintaxe, ProfundidadeLimitadaSemEstourarAPilha) {
  // The 128th open bracket is refused as soon as it is read, so stack use stays bounded however
  // long the input is.
  EXPECT_EQ(mensagem_de(std::string(200000, '[')), "recursion limit exceeded at line 1 column 128");
  // The deepest nesting accepted is 127, one level below the refusal above.
  std::string fundo(127, '[');
  fundo += std::string(127, ']');
  EXPECT_TRUE(analisar(fundo));
}

// ---------------------------------------------------------------------------------------------
// Records

// A small record: x (required), y (optional), nome (default "sem nome"), tags (default empty),
// cor (enum, default "azul").
struct Ponto {
  std::int64_t x = 0;
  std::optional<std::int64_t> y;
  std::string nome = "sem nome";
  std::vector<std::string> tags;
  // Holds an index into CORES, not a name; the default 0 therefore means "azul".
  std::size_t cor = 0;
  bool operator==(const Ponto&) const = default;
};

// The order is part of the behaviour: it fixes the index stored in cor and the list shown in the
// unknown variant message.
constexpr std::string_view CORES[] = {"azul", "verde", "roxo"};

// variante takes either the bare name or an object with that name as its single key and null as
// its value, so "verde" and {"verde":null} both give 1.
Resultado<std::size_t> ler_cor(Leitor& l) { return l.variante(CORES); }

// Each row joins a name, a rule for absence and a function that reads the value and stores it in
// the member. The order matters as well, since a record written as an array is matched by
// position: [1,null,"n",["t"],"verde"] fills x, y, nome, tags and cor in turn.
constexpr CampoDe<Ponto> CAMPOS_PONTO[] = {
    {"x", Presenca::obrigatorio, guardar_em<&Ponto::x, &Leitor::i64>},
    {"y", Presenca::opcional, guardar_em<&Ponto::y, opcional_de<&Leitor::i64>>},
    {"nome", Presenca::com_padrao, guardar_em<&Ponto::nome, &Leitor::texto>},
    {"tags", Presenca::com_padrao, guardar_em<&Ponto::tags, vetor_de<&Leitor::texto>>},
    {"cor", Presenca::com_padrao, guardar_em<&Ponto::cor, ler_cor>},
};
// The name given here appears in messages such as "expected struct Ponto", so renaming it changes
// the expected texts.
constexpr auto PONTO = tabela("Ponto", CAMPOS_PONTO);

Resultado<Ponto> ler_ponto(Leitor& l) { return ler_registro(l, PONTO); }

// Renders the record or its error as one string, in the same format as ponto_do_valor, which lets
// FormasAceitas use one expected text for both paths.
std::string ponto_do_texto(std::string_view texto) {
  auto r = ler_texto(texto, ler_ponto);
  if (!r) return r.error().mensagem();
  return fmt::format("x={} y={} nome={} tags={} cor={}", r->x, r->y ? std::to_string(*r->y) : "-",
                     r->nome, r->tags.size(), r->cor);
}

// The same document read from its parsed value: the description without a position.
std::string ponto_do_valor(std::string_view texto) {
  auto v = analisar(texto);
  // The prefix separates a document that does not parse from one that parses but does not fit the
  // record.
  if (!v) return "analise: " + v.error().mensagem();
  auto r = ler_valor(*v, ler_ponto);
  if (!r) return r.error().mensagem();
  return fmt::format("x={} y={} nome={} tags={} cor={}", r->x, r->y ? std::to_string(*r->y) : "-",
                     r->nome, r->tags.size(), r->cor);
}

TEST(JsonRegistro, FormasAceitas) {
  struct Caso {
    std::string texto;
    std::string lido;
  };
  const std::vector<Caso> casos = {
      {R"({"x":1})", "x=1 y=- nome=sem nome tags=0 cor=0"},
      {R"({"cor":"roxo","tags":["a","a"],"y":null,"nome":"p","x":-3})",
       "x=-3 y=- nome=p tags=2 cor=2"},
      {R"({"y":5,"x":1,"outro":{"a":[1,{"b":[]}],"c":"\u00e7"},"mais":[1e5,-0.5,true]})",
       "x=1 y=5 nome=sem nome tags=0 cor=0"},
      {R"({"x":1,"cor":{"verde":null}})", "x=1 y=- nome=sem nome tags=0 cor=1"},
      {R"({"\u0078":1})", "x=1 y=- nome=sem nome tags=0 cor=0"},
      {R"([1,2])", "x=1 y=2 nome=sem nome tags=0 cor=0"},
      {R"([1,null,"n",["t"],"verde"])", "x=1 y=- nome=n tags=1 cor=1"},
      {" \n\t{ \"x\" : 1 ,\r\n \"y\" : 2 } \n", "x=1 y=2 nome=sem nome tags=0 cor=0"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ponto_do_texto(c.texto), c.lido) << c.texto;
    EXPECT_EQ(ponto_do_valor(c.texto), c.lido) << c.texto;
  }
}

TEST(JsonRegistro, FalhasDoTexto) {
  struct Caso {
    std::string texto;
    std::string mensagem;
  };
  // A wrong scalar is reported at its last byte, a list or object before its opening bracket: 1.0
  // gives column 8, [1] gives column 5. A repeated key fails before its second value is read, and
  // a missing field is noticed only at the closing brace. Skipped values are still checked, with
  // wording of their own: a comma before "]" gives "expected value" there. The array [1] fails
  // because y, although optional in an object, must have its place in an array.
  const std::vector<Caso> casos = {
      {R"({})", "missing field `x` at line 1 column 2"},
      {R"({"y":1,"nome":"a"} )", "missing field `x` at line 1 column 18"},
      {"{\n\"y\":1\n}", "missing field `x` at line 3 column 1"},
      {R"({"x":1,"x":1})", "duplicate field `x` at line 1 column 10"},
      {R"({"x":1,"x" :1})", "duplicate field `x` at line 1 column 11"},
      {R"({"x":1,"x":1,"x")", "duplicate field `x` at line 1 column 10"},
      {R"({"x":null})", "invalid type: null, expected i64 at line 1 column 9"},
      {R"({"x":true})", "invalid type: boolean `true`, expected i64 at line 1 column 9"},
      {R"({"x":false})", "invalid type: boolean `false`, expected i64 at line 1 column 10"},
      {R"({"x":1.0})", "invalid type: floating point `1.0`, expected i64 at line 1 column 8"},
      {R"({"x":-0})", "invalid type: floating point `-0.0`, expected i64 at line 1 column 7"},
      {R"({"x":2e-4})", "invalid type: floating point `0.0002`, expected i64 at line 1 column 9"},
      {R"({"x":"1"})", "invalid type: string \"1\", expected i64 at line 1 column 8"},
      {R"({"x":"a\"\n"})", "invalid type: string \"a\\\"\\n\", expected i64 at line 1 column 12"},
      {R"({"x":[1]})", "invalid type: sequence, expected i64 at line 1 column 5"},
      {R"({"x":{}})", "invalid type: map, expected i64 at line 1 column 5"},
      {R"({"x":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 24"},
      {R"({"x":1,"nome":5})", "invalid type: integer `5`, expected a string at line 1 column 15"},
      {R"({"x":1,"tags":"a"})",
       "invalid type: string \"a\", expected a sequence at line 1 column 17"},
      {R"({"x":1,"tags":[1]})", "invalid type: integer `1`, expected a string at line 1 column 16"},
      {R"({"x":1,"cor":"Azul"})",
       "unknown variant `Azul`, expected one of `azul`, `verde`, `roxo` at line 1 column 19"},
      {R"({"x":1,"cor":1})", "expected value at line 1 column 14"},
      {R"({"x":1,"cor":null})", "expected value at line 1 column 14"},
      {R"({"x":1,"cor":{"azul":1}})",
       "invalid type: integer `1`, expected unit at line 1 column 22"},
      {R"({"x":1,"cor":{"azul":null,"verde":null}})", "expected value at line 1 column 25"},
      {R"({"x":1,"cor":{}})", "expected value at line 1 column 15"},
      {R"({"x":1,"cor":{1:null}})",
       "invalid type: integer `1`, expected variant identifier at line 1 column 15"},
      {R"({"x":1,"cor":{"preto":null}})",
       "unknown variant `preto`, expected one of `azul`, `verde`, `roxo` at line 1 column 21"},
      {R"({"x":1,"cor":{"azul":null)", "EOF while parsing an object at line 1 column 25"},
      {R"({"x":1,"z":[1,]})", "expected value at line 1 column 15"},
      {R"({"x":1,"z":{"a":1,}})", "key must be a string at line 1 column 19"},
      {R"({"x":1,"z":01})", "invalid number at line 1 column 13"},
      {R"({"x":1,"z":1.})", "invalid number at line 1 column 14"},
      {R"({"x":1,"z":"\q"})", "invalid escape at line 1 column 14"},
      {R"({"x":1,"z":[1 2]})", "expected `,` or `]` at line 1 column 15"},
      {R"({"x":1,"z":{"a" 1}})", "expected `:` at line 1 column 17"},
      {R"({"x":1,"z":[)", "EOF while parsing a list at line 1 column 12"},
      {R"({"x":1,"z")", "EOF while parsing an object at line 1 column 10"},
      {R"({"x":1,})", "trailing comma at line 1 column 8"},
      {R"({"x":1} {})", "trailing characters at line 1 column 9"},
      {"5", "invalid type: integer `5`, expected struct Ponto at line 1 column 1"},
      {"\"p\"", "invalid type: string \"p\", expected struct Ponto at line 1 column 3"},
      {"null", "invalid type: null, expected struct Ponto at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[]", "invalid length 0, expected struct Ponto with 5 elements at line 1 column 2"},
      {"[1]", "invalid length 1, expected struct Ponto with 5 elements at line 1 column 3"},
      {R"([1,2,"n",[],"azul",6])", "trailing characters at line 1 column 20"},
      {R"([1,2,"n",[],"azul",])", "trailing comma at line 1 column 20"},
      {R"([1,2)", "EOF while parsing a list at line 1 column 4"},
  };
  for (const auto& c : casos) EXPECT_EQ(ponto_do_texto(c.texto), c.mensagem) << c.texto;
}

TEST(JsonRegistro, FalhasDoValorSemPosicao) {
  struct Caso {
    std::string texto;
    std::string mensagem;
  };
  // Some descriptions differ from those for text because the whole value is already known: a sixth
  // array element is an invalid length instead of trailing characters, and a number for cor names
  // the expected types instead of "expected value".
  const std::vector<Caso> casos = {
      {R"({})", "missing field `x`"},
      {R"({"x":1,"x":2})", "duplicate field `x`"},
      {R"({"x":null})", "invalid type: null, expected i64"},
      {R"({"x":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"x":"1"})", "invalid type: string \"1\", expected i64"},
      {R"({"x":18446744073709551615})",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {R"({"x":1,"tags":{}})", "invalid type: map, expected a sequence"},
      {R"({"x":1,"cor":"Azul"})",
       "unknown variant `Azul`, expected one of `azul`, `verde`, `roxo`"},
      {R"({"x":1,"cor":1})", "invalid type: integer `1`, expected string or map"},
      {R"({"x":1,"cor":{}})", "invalid value: map, expected map with a single key"},
      {R"({"x":1,"cor":{"azul":1}})", "invalid type: integer `1`, expected unit"},
      {"[1]", "invalid length 1, expected struct Ponto with 5 elements"},
      {R"([1,2,"n",[],"azul",6])", "invalid length 6, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct Ponto"},
  };
  for (const auto& c : casos) EXPECT_EQ(ponto_do_valor(c.texto), c.mensagem) << c.texto;
}

TEST(JsonRegistro, LeiturasTipadas) {
  struct Caso {
    std::string texto;
    std::string lido;
  };
  // Returns the value or the error message as text, so readers of different result types share one
  // form of check.
  auto ler = [](std::string_view texto, auto&& f) -> std::string {
    auto r = ler_texto(texto, f);
    if (!r) return r.error().mensagem();
    return fmt::format("{}", *r);
  };
  auto u8 = [](Leitor& l) { return l.u8(); };
  auto u64 = [](Leitor& l) { return l.u64(); };
  auto i32 = [](Leitor& l) { return l.i32(); };
  auto f64 = [](Leitor& l) { return l.f64(); };
  auto booleano = [](Leitor& l) { return l.booleano(); };
  EXPECT_EQ(ler("0", u8), "0");
  EXPECT_EQ(ler("255", u8), "255");
  // One past the maximum is an invalid value, not an invalid type: the kind fits but the range
  // does not, and the number must not wrap to 0.
  EXPECT_EQ(ler("256", u8), "invalid value: integer `256`, expected u8 at line 1 column 3");
  EXPECT_EQ(ler("-1", u8), "invalid value: integer `-1`, expected u8 at line 1 column 2");
  EXPECT_EQ(ler("-1", u64), "invalid value: integer `-1`, expected u64 at line 1 column 2");
  EXPECT_EQ(ler("18446744073709551615", u64), "18446744073709551615");
  EXPECT_EQ(ler("-2147483649", i32),
            "invalid value: integer `-2147483649`, expected i32 at line 1 column 11");
  // An integer literal is accepted for a real, and fmt prints 240.0 as "240". The reverse is
  // refused: 1.0 is not read as i64.
  EXPECT_EQ(ler("240", f64), "240");
  EXPECT_EQ(ler("-2.5e1", f64), "-25");
  EXPECT_EQ(ler("\"239.90\"", f64),
            "invalid type: string \"239.90\", expected f64 at line 1 column 8");
  EXPECT_EQ(ler(" true ", booleano), "true");
  EXPECT_EQ(ler("\"true\"", booleano),
            "invalid type: string \"true\", expected a boolean at line 1 column 6");
  EXPECT_EQ(ler("1", booleano), "invalid type: integer `1`, expected a boolean at line 1 column 1");
  EXPECT_EQ(ler("tru", booleano), "EOF while parsing a value at line 1 column 3");
  EXPECT_EQ(ler("", booleano), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(ler("true false", booleano), "trailing characters at line 1 column 6");
}

TEST(JsonRegistro, ErroDoProprioLeitorGanhaPosicaoNoTexto) {
  // A field reader may refuse a value with a description of its own; from text it is placed
  // where reading stopped, after the record's end.
  auto ler = [](Leitor& l) -> Resultado<int> {
    // The callback runs for a recognised field with its index and a reader placed at the value;
    // whatever error it returns becomes the result of the whole record.
    auto r = l.registro(PONTO.registro(), [&](std::size_t, Leitor& v) -> Resultado<void> {
      // The value is consumed before it is refused, and a failed read keeps its own error instead
      // of "recusado".
      if (auto x = v.i64(); !x) return std::unexpected(x.error());
      return falha("recusado");
    });
    if (!r) return std::unexpected(r.error());
    return 0;
  };
  auto r = ler_texto(R"({"x":1 })", ler);
  ASSERT_FALSE(r);
  // Column 8 is the closing brace, after the space, not the value at column 6.
  EXPECT_EQ(r.error().mensagem(), "recusado at line 1 column 8");
  auto v = analisar(R"({"x":1})");
  auto r2 = ler_valor(*v, ler);
  ASSERT_FALSE(r2);
  // A parsed value has no text positions, so the description stays bare.
  EXPECT_EQ(r2.error().mensagem(), "recusado");
}

}  // namespace
}  // namespace zelvo::json
