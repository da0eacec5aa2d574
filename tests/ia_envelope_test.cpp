/*
 * Checks how the printed output of claude is turned into data, in two stages tested apart.
 * ler_envelope finds the envelope in the raw text, tells success from failure and returns the
 * answer with its cost; ler_pesquisa_bruta maps an already parsed JSON value onto a PesquisaBruta.
 * Tables pair inputs with results or exact error texts. Where the wording of an error is left
 * open, the first table still checks the frame around it, the second just the refusal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "zelvo/ia/envelope.hpp"

namespace zelvo {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Ends in an open parenthesis: a row appends the reader's message and the closing one.
const std::string ILEGIVEL = "resposta fora do formato pedido: envelope do claude ilegível (";

// Either the answer (as compact JSON) and the cost, or the error's text.
struct Esperado {
  // Present means that the row expects success. The text has no spaces between tokens, so {"b":
  // [1, 2]} in the input is expected as {"b":[1,2]}.
  std::optional<std::string> resposta;
  // Compared in successful rows only; none stands for a cost that is absent or null.
  std::optional<double> custo;
  // In a failing row, left empty when only the frame ILEGIVEL is to be checked.
  std::string erro;
};

// Text for a failed ASSERT, which may meet either outcome; it tests r first because only one side
// can be read.
std::string descrever(const std::expected<RespostaEnvelope, ErroIa>& r) {
  if (!r) return "erro: " + r.error().mensagem();
  return "resposta: " + json::escrever(r->resposta);
}

// The envelope has to fit on one line, the one that starts with "{" after any leading spaces.
// Progress lines before it are skipped, whereas an envelope spread over several lines fails: its
// first line is just "{", hence the end of input at column 1.
TEST(LerEnvelope, EscolheALinhaDoEnvelopeEDecideOResultado) {
  // 503 characters, with a tail unlike the rest, so that a message that was not cut at 500 shows
  // up.
  const std::string quinhentos_e_mais = std::string(500, 'e') + "FIM";
  struct Caso {
    const char* nome;
    // In the rows, \\\" yields a backslash and a quote, the way a quote is written inside the JSON
    // string of result.
    std::string saida;
    Esperado esperado;
  };
  // An object in structured_output wins; otherwise the answer is cut from result, from its first
  // "{" to its last "}". Thus {"a":1} {"b":2} is read as one piece and fails at column 9, where
  // the second object starts, and "}{" holds no JSON. Failure comes from is_error being true or
  // from a subtype like error_max_budget_usd, even beside is_error false and a structured_output;
  // "Error-like" with a capital is no failure. The failure's text is result, or else the subtype.
  const std::vector<Caso> casos = {
      {"progresso antes do envelope",
       "Pesquisando...\n{\"type\":\"result\",\"subtype\":\"success\",\"is_error\":false,"
       "\"structured_output\":{\"a\":1},\"total_cost_usd\":0.25}\n",
       {"{\"a\":1}", 0.25, ""}},
      {"linhas com CRLF e espaço antes da chave",
       "ok\r\n   {\"structured_output\":{\"a\":1}}\r\n",
       {"{\"a\":1}", std::nullopt, ""}},
      {"resultado ignorado quando ha structured_output",
       "{\"structured_output\":{\"a\":1},\"result\":\"nada de json\"}",
       {"{\"a\":1}", std::nullopt, ""}},
      {"structured_output que nao e objeto cai para as chaves de result",
       "{\"structured_output\":\"texto\",\"result\":\"Aqui: {\\\"b\\\": [1, 2]} fim\","
       "\"total_cost_usd\":1}",
       {"{\"b\":[1,2]}", 1.0, ""}},
      {"structured_output nulo e custo nulo",
       "{\"structured_output\":null,\"result\":\"{\\\"c\\\":true}\",\"total_cost_usd\":null}",
       {"{\"c\":true}", std::nullopt, ""}},
      {"subtype com Error maiusculo nao e falha",
       "{\"subtype\":\"Error-like\",\"structured_output\":{}}",
       {"{}", std::nullopt, ""}},
      {"chaves desconhecidas sao ignoradas",
       "{\"session_id\":\"x\",\"usage\":{\"n\":1},\"structured_output\":{\"a\":1}}",
       {"{\"a\":1}", std::nullopt, ""}},
      {"envelope em varias linhas: a primeira e so {",
       "{\n  \"structured_output\": {\"a\": 1}\n}\n",
       {std::nullopt, std::nullopt, ILEGIVEL + "EOF while parsing an object at line 1 column 1)"}},
      {"nenhuma linha com { : tenta a saida inteira",
       "erro fatal\nsem json\n",
       {std::nullopt, std::nullopt, ""}},
      {"saida vazia", "", {std::nullopt, std::nullopt, ""}},
      {"texto depois do envelope na mesma linha",
       "{\"structured_output\":{}} e mais",
       {std::nullopt, std::nullopt, ILEGIVEL + "trailing characters at line 1 column 26)"}},
      {"is_error nulo",
       "{\"is_error\":null,\"structured_output\":{}}",
       {std::nullopt, std::nullopt, ""}},
      {"subtype nulo",
       "{\"subtype\":null,\"structured_output\":{}}",
       {std::nullopt, std::nullopt, ""}},
      {"chave repetida", "{\"result\":\"a\",\"result\":\"b\"}", {std::nullopt, std::nullopt, ""}},
      {"envelope em forma de lista",
       "[false,\"success\",null,{\"a\":1},0.1]",
       {std::nullopt, std::nullopt,
        ILEGIVEL + "invalid type: sequence, expected struct Envelope at line 1 column 1)"}},
      {"custo como texto",
       "{\"structured_output\":{},\"total_cost_usd\":\"0.1\"}",
       {std::nullopt, std::nullopt, ""}},
      {"result com dois objetos separados",
       "{\"result\":\"{\\\"a\\\":1} {\\\"b\\\":2}\"}",
       {std::nullopt, std::nullopt,
        "resposta fora do formato pedido: trailing characters at line 1 column 9"}},
      {"result }{",
       "{\"result\":\"}{\"}",
       {std::nullopt, std::nullopt, "resposta fora do formato pedido: a resposta não trouxe JSON"}},
      {"result sem chaves",
       "{\"result\":\"o preço é 10\"}",
       {std::nullopt, std::nullopt, "resposta fora do formato pedido: a resposta não trouxe JSON"}},
      {"sucesso sem result nem structured_output",
       "{\"subtype\":\"success\"}",
       {std::nullopt, std::nullopt, "resposta fora do formato pedido: a resposta não trouxe JSON"}},
      {"subtype error com is_error falso e falha",
       "{\"is_error\":false,\"subtype\":\"error_max_budget_usd\",\"structured_output\":{}}",
       {std::nullopt, std::nullopt, "o Claude Code devolveu erro: error_max_budget_usd"}},
      {"is_error verdadeiro com mensagem",
       "{\"is_error\":true,\"subtype\":\"success\",\"result\":\"limite de uso atingido\","
       "\"total_cost_usd\":0.5}",
       {std::nullopt, std::nullopt, "o Claude Code devolveu erro: limite de uso atingido"}},
      {"falha sem result usa o subtype",
       "{\"is_error\":true,\"subtype\":\"error_during_execution\"}",
       {std::nullopt, std::nullopt, "o Claude Code devolveu erro: error_during_execution"}},
      {"falha sem result nem subtype",
       "{\"is_error\":true}",
       {std::nullopt, std::nullopt, "o Claude Code devolveu erro: "}},
      {"mensagem longa cortada em 500 caracteres",
       "{\"is_error\":true,\"result\":\"" + quinhentos_e_mais + "\"}",
       {std::nullopt, std::nullopt, "o Claude Code devolveu erro: " + std::string(500, 'e')}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const auto r = ler_envelope(caso.saida);
    if (caso.esperado.resposta) {
      // r-> below is undefined when r holds an error, so the test must stop here.
      ASSERT_TRUE(r.has_value()) << descrever(r);
      EXPECT_EQ(json::escrever(r->resposta), *caso.esperado.resposta);
      // Exact comparison is sound because the costs in successful rows, 0.25 and 1, have exact
      // binary forms.
      EXPECT_EQ(r->custo_usd, caso.esperado.custo);
      continue;
    }
    ASSERT_FALSE(r.has_value()) << descrever(r);
    // Rows without an error text cover input that cannot be read as an envelope, including null
    // for is_error or subtype and a repeated key.
    if (caso.esperado.erro.empty()) {
      // The reader's own wording, inside the fixed frame.
      EXPECT_TRUE(r.error().e<ErroIa::FormatoInvalido>());
      EXPECT_THAT(r.error().mensagem(), StartsWith(ILEGIVEL));
      EXPECT_THAT(r.error().mensagem(), EndsWith(")"));
    } else {
      // Here the whole text counts, including the cut to 500 characters and the bare prefix when
      // neither result nor subtype is given.
      EXPECT_EQ(r.error().mensagem(), caso.esperado.erro);
    }
  }
}

// Failures whose text speaks of login get their own error kind. The mixed spellings, such as OAuth
// and OAUTH, require a match that ignores case.
TEST(LerEnvelope, FalhaQueFalaDeLoginEhNaoLogado) {
  const std::vector<std::string> textos = {
      "Invalid API key · Please run /login",     "OAuth token has expired", "OAUTH token revoked",
      "authentication_error: invalid x-api-key", "AUTHENTICATION failed",   "Not Logged In",
  };
  for (const auto& t : textos) {
    SCOPED_TRACE(t);
    // The text is pasted into the JSON unescaped, so entries in the list must not contain quotes
    // or backslashes.
    const auto r = ler_envelope("{\"is_error\":true,\"result\":\"" + t + "\"}");
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().e<ErroIa::NaoLogado>());
    // One fixed piece of advice replaces the text that claude gave, whichever entry matched.
    EXPECT_EQ(r.error().mensagem(),
              "o Claude Code não está logado (ou o login expirou): abra um terminal, rode "
              "`claude` e use /login");
  }
  // The same words in a successful run are just text.
  const auto ok = ler_envelope("{\"result\":\"oauth {\\\"a\\\":1}\"}");
  // An envelope with neither is_error nor subtype counts as a success, and the object after the
  // word is cut out as the answer.
  ASSERT_TRUE(ok.has_value());
}

// Gathers the accepted variations in one sample: a whole number and an exponent for prices, null
// for optional fields, unknown keys at both levels, and sources that lack descricao, preco or
// quando.
const char* const BRUTA_COMPLETA = R"({
  "produto": "Air Fryer Mondial 4L",
  "preco_alvo": 299.9,
  "menor_preco_visto": 289,
  "preco_tipico": null,
  "confianca": "media",
  "justificativa": "Já saiu por 289.",
  "extra": [1, 2],
  "fontes": [
    {"url": "https://zoom.com.br/x", "descricao": "Zoom", "preco": 2.899e2, "quando": "março"},
    {"url": "https://pelando.com.br/y", "preco": null, "quando": null},
    {"url": "https://loja.com.br/z", "descricao": "Loja", "outra": true}
  ]
})";

TEST(LerPesquisaBruta, LeOsCamposComSuasFormas) {
  const auto valor = json::analisar(BRUTA_COMPLETA);
  ASSERT_TRUE(valor.has_value());
  const auto r = ler_pesquisa_bruta(*valor);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  // preco_tipico is not assigned below: the null in the sample must leave it as in a fresh record.
  PesquisaBruta esperado;
  esperado.produto = "Air Fryer Mondial 4L";
  esperado.preco_alvo = 299.9;
  esperado.menor_preco_visto = 289.0;
  esperado.confianca = Confianca::media;
  esperado.justificativa = "Já saiu por 289.";
  // Order is kept. 2.899e2 reads as 289.9, and for preco and quando null (second source) and
  // absence (third) both give no value.
  esperado.fontes = {
      {"https://zoom.com.br/x", "Zoom", 289.9, "março"},
      {"https://pelando.com.br/y", "", std::nullopt, std::nullopt},
      {"https://loja.com.br/z", "Loja", std::nullopt, std::nullopt},
  };
  EXPECT_EQ(*r, esperado);
}

// Shapes are strict: a number in quotes is not converted, a list in field order does not replace
// an object, and confianca takes just its three exact spellings, so "Alta" and "média" are
// refused.
TEST(LerPesquisaBruta, RecusaFormasErradasComAMensagemDoLeitor) {
  // Holds the four required fields without the outer braces, so a row can append to it before
  // closing. Appending a second produto is how the duplicate is made.
  const std::string base =
      R"("produto":"X","preco_alvo":240,"confianca":"alta","justificativa":"j")";
  struct Caso {
    std::string json;
    // "_" means refused with any wording; other text must match in full.
    std::string mensagem;  // empty: accepted
  };
  const std::vector<Caso> casos = {
      {"{" + base + "}", ""},
      {"{" + base + R"(,"fontes":[{"url":"https://a.com"}])" + "}", ""},
      {R"({"preco_alvo":240,"confianca":"alta","justificativa":"j"})", "missing field `produto`"},
      {R"({"produto":"X","confianca":"alta","justificativa":"j"})", "missing field `preco_alvo`"},
      {R"({"produto":"X","preco_alvo":240,"justificativa":"j"})", "missing field `confianca`"},
      {R"({"produto":"X","preco_alvo":240,"confianca":"alta"})", "missing field `justificativa`"},
      {R"({"produto":"X","preco_alvo":"239.90","confianca":"alta","justificativa":"j"})",
       "invalid type: string \"239.90\", expected f64"},
      {R"({"produto":"X","preco_alvo":240,"confianca":"Alta","justificativa":"j"})",
       "unknown variant `Alta`, expected one of `baixa`, `media`, `alta`"},
      {R"({"produto":7,"preco_alvo":240,"confianca":"alta","justificativa":"j"})", "_"},
      {"{" + base + R"(,"produto":"Y"})", "duplicate field `produto`"},
      {"{" + base + R"(,"fontes":[{"descricao":"sem link"}]})", "missing field `url`"},
      {"{" + base + R"(,"fontes":[{"url":null}]})", "_"},
      {"{" + base + R"(,"fontes":[{"url":"https://a.com","quando":3}]})", "_"},
      {"{" + base + R"(,"fontes":{}})", "_"},
      {R"(["X",240,null,null,"alta","j",[]])",
       "invalid type: sequence, expected struct PesquisaBruta"},
      {"{" + base + R"(,"fontes":[["https://a.com","d",1,null]]})",
       "invalid type: sequence, expected struct FonteBruta"},
      {R"({"produto":"X","preco_alvo":240,"confianca":{"alta":null},"justificativa":"j"})",
       "invalid type: map, expected a string"},
      {R"({"produto":"X","preco_alvo":240,"confianca":"média","justificativa":"j"})",
       "unknown variant `média`, expected one of `baixa`, `media`, `alta`"},
      {"{" + base + R"(,"menor_preco_visto":"1"})", "_"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.json);
    const auto valor = json::analisar(caso.json);
    // Every input is valid JSON, even the one with a repeated key: the parser has to accept it for
    // ler_pesquisa_bruta to be the one that refuses it.
    ASSERT_TRUE(valor.has_value());
    const auto r = ler_pesquisa_bruta(*valor);
    if (caso.mensagem.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error().mensagem();
      // The accepted rows are built from base, whose whole number 240 must arrive as a
      // floating-point price.
      EXPECT_EQ(r->preco_alvo, 240.0);
      continue;
    }
    ASSERT_FALSE(r.has_value());
    // For "_" the refusal asserted above is the whole check.
    if (caso.mensagem != "_") {
      EXPECT_EQ(r.error().mensagem(), caso.mensagem);
    }
  }
  // An absent list of sources is an empty one (the validation refuses it later).
  const auto sem_fontes = ler_pesquisa_bruta(*json::analisar("{" + base + "}"));
  ASSERT_TRUE(sem_fontes.has_value());
  EXPECT_TRUE(sem_fontes->fontes.empty());
  // Not an object at all: the message names the record.
  const auto lista = ler_pesquisa_bruta(json::Valor("texto"));
  ASSERT_FALSE(lista.has_value());
  // Looks for the record's name alone, leaving the rest of the wording open.
  EXPECT_THAT(lista.error().mensagem(), HasSubstr("struct PesquisaBruta"));
}

}  // namespace
}  // namespace zelvo
