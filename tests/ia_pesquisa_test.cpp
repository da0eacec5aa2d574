/*
 * Checks the price research from the prompt to the validated result. Most tests call `pesquisar`
 * with `ExecutorGravador`: `resposta` builds the answer's JSON, `envelope` wraps it as the tool
 * would print it, and the test compares the parsed prices, notes or exact error message. The last
 * tests go through `tarefa_pesquisa` and start a shell script as the tool, so arguments, input,
 * working folder and exit status are covered too. Those tests share one temporary folder: the
 * script must be installed there before the call, and what it recorded is read back afterwards.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/core/json.hpp"
#include "zelvo/ia/pesquisa.hpp"
#include "zelvo/ia/testes/ferramenta_falsa.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testes::AmbienteFixo;
using testes::ler_arquivo;
using testes::PastaDeTeste;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Hands back a canned output and keeps what it was asked.
class ExecutorGravador final : public Executor {
 public:
  explicit ExecutorGravador(std::expected<std::string, ErroIa> saida) : saida_(std::move(saida)) {}

  // Returns a copy of the stored output, so a second call would get the same answer. Only the last
  // prompt and schema are kept; `chamadas` tells whether there was a call at all.
  std::expected<std::string, ErroIa> executar(const std::string& prompt,
                                              const std::string& esquema) override {
    ++chamadas;
    this->prompt = prompt;
    this->esquema = esquema;
    return saida_;
  }

  // Zero after `pesquisar` means the request was turned down before the executor was reached.
  int chamadas = 0;
  std::string prompt;
  std::string esquema;

 private:
  // Either the text the tool would have printed or the error of a run that gave none, so both
  // paths can be tested without a process.
  std::expected<std::string, ErroIa> saida_;
};

// Both arguments go in as raw JSON, unquoted: `resposta` must be a whole JSON value, and `custo`
// may be "null" for an envelope without a cost. The text has no line break of its own, which
// matters because the envelope is read from a single line.
std::string envelope(std::string_view resposta, std::string_view custo = "0.31") {
  return fmt::format(
      "{{\"type\":\"result\",\"subtype\":\"success\",\"is_error\":false,\"result\":\"ok\","
      "\"structured_output\":{},\"total_cost_usd\":{}}}",
      resposta, custo);
}

// The spaces around the first address are deliberate: the parsed source must come out without
// them. Both sources carry a price, so a high confidence would stand, and 289.9 backs the lowest
// price of 289.9 that several tests claim.
const std::string FONTES_OK =
    R"([{"url":" https://zoom.com.br/p ","descricao":"Zoom","preco":289.9,"quando":"jan"},)"
    R"({"url":"https://buscape.com.br/q","descricao":"Buscapé","preco":310,"quando":null}])";

// The prices are text, not numbers, so a test can write `null`, `2.4e2` or `1e13` exactly as the
// parser should meet them. `confianca` is put between quotes here, while `fontes` must be a
// complete JSON array.
std::string resposta(std::string_view alvo, std::string_view menor, std::string_view tipico,
                     std::string_view confianca, std::string_view fontes) {
  // Doubled braces are how fmt writes one literal brace; a single pair is a slot for an argument.
  return fmt::format(
      R"({{"produto":"Air Fryer","preco_alvo":{},"menor_preco_visto":{},"preco_tipico":{},)"
      R"("confianca":"{}","justificativa":"Boa época.","fontes":{}}})",
      alvo, menor, tipico, confianca, fontes);
}

TEST(Constantes, EsquemaEPromptTemOsTamanhosEsperados) {
  // Sizes are in bytes, so an accented letter in UTF-8 counts as two. Any edit to the schema or
  // the prompt, even of one character, has to update these numbers.
  EXPECT_EQ(ESQUEMA_PESQUISA.size(), 1227u);
  EXPECT_TRUE(ESQUEMA_PESQUISA.starts_with("{\n  \"type\": \"object\",\n"));
  EXPECT_TRUE(ESQUEMA_PESQUISA.ends_with("\n    }\n  }\n}"));
  EXPECT_TRUE(json::analisar(ESQUEMA_PESQUISA).has_value());
  EXPECT_EQ(PROMPT_PESQUISA.abertura.size(), 95u);
  EXPECT_EQ(PROMPT_PESQUISA.fecho.size(), 1057u);
  EXPECT_TRUE(PROMPT_PESQUISA.fecho.starts_with("\n\nPesquise na web o histórico de preço"));
  EXPECT_TRUE(PROMPT_PESQUISA.fecho.ends_with("\n\nResponda só com o JSON pedido."));
  EXPECT_EQ(MODELO_PADRAO, "sonnet");
  EXPECT_EQ(LIMITE_PESQUISA, 600);
}

TEST(MontarPrompt, LinhaDeDetalhesSoQuandoHaDetalhes) {
  const std::string a(PROMPT_PESQUISA.abertura);
  const std::string f(PROMPT_PESQUISA.fecho);
  // The details are trimmed at both ends before they join the prompt, and the label comes with its
  // own line break, so it appears only when something is left after the trim.
  EXPECT_EQ(montar_prompt("Kindle 11", "  16 GB, preto \n"),
            a + "Kindle 11\nDetalhes: 16 GB, preto" + f);
  // Details made only of blanks count as none: the prompt equals the one for an empty string, with
  // no label left dangling.
  EXPECT_EQ(montar_prompt("Kindle 11", " \t\n "), a + "Kindle 11" + f);
  EXPECT_EQ(montar_prompt("Kindle 11", ""), a + "Kindle 11" + f);
}

TEST(Pesquisar, ProdutoInvalidoNaoChegaAFerramenta) {
  const std::string msg = "resposta fora do formato pedido: diga o produto em até 200 caracteres";
  // 200 of these letters take 400 bytes in UTF-8. The case that accepts them shows that the limit
  // counts characters; a byte count would refuse it.
  std::string duzentos_acentos;
  for (int i = 0; i < 200; ++i) duzentos_acentos += "ã";
  struct Caso {
    std::string produto;
    bool aceito;
  };
  // The limit applies after trimming: two blanks on each side of 200 letters make 204 characters
  // and still pass, while 201 letters do not. The no-break space counts as blank too, so a product
  // made of it is as empty as "".
  for (const auto& caso : std::vector<Caso>{
           {"", false},
           {" \t\n\u00a0", false},
           {std::string(201, 'a'), false},
           {duzentos_acentos + "ã", false},
           {duzentos_acentos, true},
           {"  " + std::string(200, 'a') + "  ", true},
       }) {
    SCOPED_TRACE(caso.produto);
    // The canned answer is valid, so a refusal can only come from the check on the product.
    ExecutorGravador exec(envelope(resposta("299.9", "289.9", "399", "media", FONTES_OK)));
    const auto r = pesquisar(exec, caso.produto, "");
    if (caso.aceito) {
      ASSERT_TRUE(r.has_value()) << r.error().mensagem();
      EXPECT_EQ(exec.chamadas, 1);
      continue;
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().e<ErroIa::FormatoInvalido>());
    EXPECT_EQ(r.error().mensagem(), msg);
    // The refusal must come before the executor runs: a bad product never costs a call to the
    // tool.
    EXPECT_EQ(exec.chamadas, 0);
  }
}

TEST(Pesquisar, PromptComProdutoAparadoEDetalhesCortadosAntesDeAparar) {
  ExecutorGravador exec(envelope(resposta("299.9", "289.9", "399", "media", FONTES_OK)));
  // 600 characters: the cut at 500 leaves the two leading spaces and 498 letters, then the trim.
  const std::string detalhes = "  " + std::string(498, 'd') + std::string(100, 'X');
  ASSERT_TRUE(pesquisar(exec, "  Air Fryer Mondial \n", detalhes).has_value());
  // The order of cut and trim shows in the result. Trimming first would leave 598 characters, and
  // the cut at 500 would then keep 498 `d` and two `X`; here no `X` may appear.
  EXPECT_EQ(exec.prompt, std::string(PROMPT_PESQUISA.abertura) + "Air Fryer Mondial\nDetalhes: " +
                             std::string(498, 'd') + std::string(PROMPT_PESQUISA.fecho));
  EXPECT_EQ(exec.esquema, ESQUEMA_PESQUISA);
}

TEST(Pesquisar, RespostaValidaViraResultado) {
  // The envelope need not be the first line: the noise before it has no brace and is skipped.
  const std::string saida =
      "carregando...\n" + envelope(resposta("299.9", "289.9", "399", "media", FONTES_OK)) + "\n";
  ExecutorGravador exec(saida);
  const auto r = pesquisar(exec, "Air Fryer", "");
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  // Prices arrive in reais and are kept in whole cents, so 299.9 becomes 29990. The lowest price
  // stays as the answer gave it because the first source has the same value, 28990. A null
  // `quando` becomes an empty optional.
  PesquisaPreco esperado;
  esperado.produto = "Air Fryer";
  esperado.preco_alvo = 29990;
  esperado.menor_visto = 28990;
  esperado.preco_tipico = 39900;
  esperado.confianca = Confianca::media;
  esperado.justificativa = "Boa época.";
  esperado.fontes = {{"https://zoom.com.br/p", "Zoom", 28990, "jan"},
                     {"https://buscape.com.br/q", "Buscapé", 31000, std::nullopt}};
  EXPECT_EQ(r->pesquisa, esperado);
  EXPECT_EQ(r->custo_usd, 0.31);
  EXPECT_EQ(r->resposta, saida);  // as printed, noise line included
}

TEST(Pesquisar, FalhasDaFerramentaEDoEnvelopePassamAdiante) {
  struct Caso {
    const char* nome;
    // An error here is returned by the executor itself; a text gets as far as the parser.
    std::expected<std::string, ErroIa> saida;
    std::string mensagem;
  };
  // The order of decisions shows in these cases. Executor errors pass through unchanged. A failure
  // is told by `is_error` or by a subtype starting with "error", even when a good answer comes
  // along; the subtype is the message when there is no result, and with neither the message ends
  // after the colon. In a text result the answer runs from the first opening brace to the last
  // closing one: two objects become one span and fail on trailing characters, and "}{" has no span
  // at all.
  const std::vector<Caso> casos = {
      {"tempo esgotado", std::unexpected(ErroIa{ErroIa::TempoEsgotado{}}),
       "a pesquisa passou de 10 minutos e foi interrompida"},
      {"falha ao rodar", std::unexpected(ErroIa{ErroIa::FalhaAoRodar{"sem memória"}}),
       "não consegui rodar o Claude Code: sem memória"},
      {"nao logado", "{\"is_error\":true,\"result\":\"Please run /login\"}",
       "o Claude Code não está logado (ou o login expirou): abra um terminal, rode `claude` e use "
       "/login"},
      {"erro da ferramenta", "{\"is_error\":true,\"subtype\":\"error_max_turns\"}",
       "o Claude Code devolveu erro: error_max_turns"},
      {"sem JSON", "{\"result\":\"não achei nada\"}",
       "resposta fora do formato pedido: a resposta não trouxe JSON"},
      {"resposta que nao e PesquisaBruta",
       envelope(R"({"produto":"X","preco_alvo":"239.90","confianca":"alta","justificativa":""})"),
       "resposta fora do formato pedido: invalid type: string \"239.90\", expected f64"},
      {"confianca maiuscula",
       envelope(R"({"produto":"X","preco_alvo":239.9,"confianca":"Alta","justificativa":""})"),
       "resposta fora do formato pedido: unknown variant `Alta`, expected one of `baixa`, "
       "`media`, `alta`"},
      {"fonte sem url", envelope(resposta("240", "null", "null", "baixa", R"([{"preco":1}])")),
       "resposta fora do formato pedido: missing field `url`"},
      {"envelope em varias linhas: so a primeira, um { sozinho, e lida",
       "{\n  \"structured_output\": " + resposta("240", "null", "null", "baixa", FONTES_OK) +
           "\n}\n",
       "resposta fora do formato pedido: envelope do claude ilegível (EOF while parsing an object "
       "at line 1 column 1)"},
      {"nenhuma linha com {: a saida inteira nao e envelope", "Erro: sem rede\ntente de novo\n",
       "resposta fora do formato pedido: envelope do claude ilegível (expected value at line 1 "
       "column 1)"},
      {"result com dois objetos separados", R"({"result":"{\"a\":1}\n{\"b\":2}"})",
       "resposta fora do formato pedido: trailing characters at line 2 column 1"},
      {"result }{", R"({"result":"}{"})",
       "resposta fora do formato pedido: a resposta não trouxe JSON"},
      {"subtype error com is_error falso",
       R"({"is_error":false,"subtype":"error_max_budget_usd","structured_output":)" +
           resposta("240", "null", "null", "baixa", FONTES_OK) + "}",
       "o Claude Code devolveu erro: error_max_budget_usd"},
      {"OAuth em caixa mista", R"({"is_error":true,"result":"OAuth token has expired"})",
       "o Claude Code não está logado (ou o login expirou): abra um terminal, rode `claude` e use "
       "/login"},
      {"falha sem result nem subtype", R"({"is_error":true})", "o Claude Code devolveu erro: "},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ExecutorGravador exec(caso.saida);
    const auto r = pesquisar(exec, "Air Fryer", "");
    // ASSERT leaves the whole test, so a case that fails here also stops the ones after it. It is
    // needed because the next line reads the error, which a success does not hold.
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().mensagem(), caso.mensagem);
  }
}

TEST(Pesquisar, FormasAceitasDoEnvelopeEDaResposta) {
  // Neither source has a description, which is allowed and gives an empty text, whereas a missing
  // `url` is an error.
  const std::string sem_descricao =
      R"([{"url":"https://a.com.br/1","preco":250},{"url":"https://b.com.br/2","preco":260}])";
  const std::string valida = resposta("240", "null", "null", "media", FONTES_OK);
  // The defaults describe the common answer: a target of 240 reais, "Zoom" as first source and no
  // cost. A case spells out only what differs.
  struct Caso {
    const char* nome;
    std::string saida;
    std::int64_t preco_alvo = 24000;
    std::string descricao = "Zoom";  // of the first source
    std::optional<double> custo = std::nullopt;
  };
  // An object in `structured_output` wins and `result` is ignored; if it is a text, the answer is
  // cut from `result` by its braces, past the words around it. `json::escrever` escapes the line
  // breaks and quotes, which keeps that envelope on one line. The match on the subtype is
  // case-sensitive, so "Error_like" is no failure. 2.4e2 is 240 and gives 24000 cents.
  const std::vector<Caso> casos = {
      {"structured_output objeto: result nem e olhado",
       R"({"is_error":false,"structured_output":)" + valida + R"(,"result":"sem json"})"},
      {"structured_output texto: a resposta vem das chaves de result",
       R"({"structured_output":"x","result":)" +
           json::escrever(json::Valor("Segue:\n" + valida + "\nfim")) + R"(,"total_cost_usd":0.5})",
       24000, "Zoom", 0.5},
      {"subtype com Error maiusculo nao e falha",
       R"({"subtype":"Error_like","structured_output":)" + valida + "}"},
      {"preco_alvo inteiro", envelope(resposta("240", "null", "null", "media", FONTES_OK), "null"),
       24000},
      {"preco_alvo com expoente", envelope(resposta("2.4e2", "null", "null", "media", FONTES_OK)),
       24000, "Zoom", 0.31},
      {"fonte sem descricao", envelope(resposta("240", "null", "null", "media", sem_descricao)),
       24000, "", 0.31},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ExecutorGravador exec(caso.saida);
    const auto r = pesquisar(exec, "Air Fryer", "");
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->pesquisa.preco_alvo, caso.preco_alvo);
    // Guards the index on the next line, which is undefined on an empty vector.
    ASSERT_FALSE(r->pesquisa.fontes.empty());
    EXPECT_EQ(r->pesquisa.fontes[0].descricao, caso.descricao);
    EXPECT_EQ(r->custo_usd, caso.custo);
    EXPECT_EQ(r->resposta, caso.saida);
  }
}

TEST(Pesquisar, ValidacaoDaResposta) {
  // Two usable links without a price, one null and one absent. They satisfy the rule that a source
  // is required, yet give no price to compare with or to fill in.
  const std::string sem_preco =
      R"([{"url":"https://a.com.br/1","preco":null},{"url":"https://b.com.br/2"}])";
  const auto uma_fonte = [](std::string_view preco) {
    return fmt::format(R"([{{"url":"https://a.com.br/1","preco":{}}}])", preco);
  };
  const auto duas_fontes = [](std::string_view p1, std::string_view p2) {
    return fmt::format(R"([{{"url":"https://a.com.br/1","preco":{}}},)"
                       R"({{"url":"https://b.com.br/2","preco":{}}}])",
                       p1, p2);
  };
  struct Caso {
    const char* nome;
    std::string resposta;
    // Also picks the branch in the loop: with a text here, the fields after it are not looked at.
    std::string erro;  // empty: accepted
    // What must remain after the checks, in cents, which can differ from what the answer claimed.
    std::optional<std::int64_t> menor_visto = std::nullopt;
    Confianca confianca = Confianca::media;
    std::string justificativa = "Boa época.";
  };
  // The limits, in numbers: 0.99 is refused, but 0.995 rounds to 100 cents and passes. A target of
  // 125 is exactly half of 250 and passes; 100 does not. A lowest price of 150 stands beside a
  // source at 149.50, 50 cents away, but at 148.90 it is 1.10 away and gives way to 14890. With no
  // lowest price claimed, the cheapest source fills it without a note. High confidence needs two
  // priced sources, and two corrections share one note, joined by a semicolon.
  const std::vector<Caso> casos = {
      {"alvo abaixo de R$ 1,00", resposta("0.99", "null", "null", "media", sem_preco),
       "preço-alvo inválido: preco_alvo = 0.99"},
      {"alvo 0.995 arredonda para 100 centavos",
       resposta("0.995", "null", "null", "media", sem_preco), ""},
      {"menor visto inválido", resposta("240", "0.5", "null", "media", sem_preco),
       "preço-alvo inválido: menor_preco_visto = 0.5"},
      {"típico grande demais", resposta("240", "null", "1e13", "media", sem_preco),
       "preço-alvo inválido: preco_tipico = 10000000000000"},
      {"sem fontes", resposta("240", "null", "null", "media", "[]"),
       "a IA não citou nenhuma fonte com link: sem fonte, o alvo não é gravado"},
      {"nenhuma fonte com link usável",
       resposta("240", "null", "null", "media",
                R"([{"url":"ftp://a.com.br/x"},{"url":"https://semponto/x"},)"
                R"({"url":"https://a.com.br/com espaço"},{"url":""}])"),
       "a IA não citou nenhuma fonte com link: sem fonte, o alvo não é gravado"},
      {"fontes ausentes",
       R"({"produto":"X","preco_alvo":240,"confianca":"baixa","justificativa":"j"})",
       "a IA não citou nenhuma fonte com link: sem fonte, o alvo não é gravado"},
      {"menor visto acima do típico", resposta("240", "300", "250", "media", uma_fonte("300")),
       "valores incoerentes: menor visto R$ 300,00 acima do típico R$ 250,00"},
      {"alvo acima do típico", resposta("260", "null", "250", "media", sem_preco),
       "valores incoerentes: alvo R$ 260,00 acima do preço típico R$ 250,00"},
      {"alvo menos da metade do menor visto",
       resposta("100", "250", "null", "media", uma_fonte("250")),
       "valores incoerentes: alvo R$ 100,00 menos da metade do menor visto R$ 250,00"},
      {"alvo exatamente metade do menor visto",
       resposta("125", "250", "null", "media", uma_fonte("250")), "", 25000},
      {"menor visto a 50 centavos de uma fonte fica",
       resposta("140", "150", "null", "media", duas_fontes("149.50", "200")), "", 15000},
      {"menor visto sem fonte troca pelo menor das fontes",
       resposta("140", "150", "null", "media", duas_fontes("148.90", "200")), "", 14890,
       Confianca::media,
       "Boa época. [verificação: menor preço citado (R$ 150,00) sem fonte foi descartado]"},
      {"confiança alta com uma fonte de preço cai para média",
       resposta("240", "null", "null", "alta", uma_fonte("250")), "", 25000, Confianca::media,
       "Boa época. [verificação: confiança reduzida: menos de duas fontes com preço]"},
      {"confiança alta com duas fontes de preço fica",
       resposta("240", "null", "null", "alta", duas_fontes("250", "260")), "", 25000,
       Confianca::alta},
      {"as duas correções juntas", resposta("140", "150", "null", "alta", uma_fonte("148.90")), "",
       14890, Confianca::media,
       "Boa época. [verificação: menor preço citado (R$ 150,00) sem fonte foi descartado; "
       "confiança reduzida: menos de duas fontes com preço]"},
      {"confiança baixa nunca sobe", resposta("240", "null", "null", "baixa", sem_preco), "",
       std::nullopt, Confianca::baixa},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ExecutorGravador exec(envelope(caso.resposta));
    const auto r = pesquisar(exec, "Air Fryer", "");
    if (!caso.erro.empty()) {
      ASSERT_FALSE(r.has_value());
      // The answers are well formed, so the refusal must be of the validation kind and not a
      // format error.
      EXPECT_TRUE(r.error().e<ErroIa::Validacao>());
      EXPECT_EQ(r.error().mensagem(), caso.erro);
      continue;
    }
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->pesquisa.menor_visto, caso.menor_visto);
    EXPECT_EQ(r->pesquisa.confianca, caso.confianca);
    EXPECT_EQ(r->pesquisa.justificativa, caso.justificativa);
  }
}

// The real executor against a fake tool.
class ExecutorComFerramentaFalsa : public ::testing::Test {
 protected:
  ExecutorComFerramentaFalsa() {
    fs::create_directories(pasta / "run");
    // Mode 0700, as a session's runtime folder has: the tool's working folder is created inside
    // it.
    fs::permissions(pasta / "run", fs::perms::owner_all);
    fs::create_directories(pasta / "bin");
    amb.variaveis["XDG_RUNTIME_DIR"] = (pasta / "run").string();
    // The only folder on this search path is the test's own and starts empty, so the tool is found
    // there only if a test puts a script in it. The scripts call system programs by full path for
    // that reason.
    amb.variaveis["PATH"] = (pasta / "bin").string();
  }

  // Writes down its arguments (NUL-separated), its input and its folder, then prints `saida`.
  std::string gravar_e_imprimir(std::string_view saida) const {
    // The output goes through a file instead of the script's text, so its quotes and line breaks
    // need no shell escaping.
    pasta.arquivo("saida-da-ferramenta", saida);
    // NUL is the one separator that cannot occur inside an argument; the schema itself contains
    // line breaks. All input is read before anything is printed, so the prompt is fully delivered
    // before the script ends.
    return fmt::format(
        "printf '%s\\0' \"$@\" > {0}/args\n/bin/cat > {0}/stdin\n/bin/pwd > {0}/pwd\n"
        "/bin/cat {0}/saida-da-ferramenta\nexit 1",
        pasta.caminho().string());
  }

  std::vector<std::string> args_gravados() const {
    std::vector<std::string> partes;
    std::string atual;
    // A piece is stored when its closing NUL is met, so an empty argument is kept as an empty
    // string, and bytes without a closing NUL are dropped.
    for (char c : ler_arquivo(pasta / "args")) {
      if (c == '\0') {
        partes.push_back(atual);
        atual.clear();
      } else {
        atual += c;
      }
    }
    return partes;
  }

  static std::vector<std::string> args_esperados(std::string_view modelo) {
    // The order counts, since the lists are compared element by element: the schema must stay at
    // index 4, which a test reads directly, and the model comes last.
    return {"-p",
            "--output-format",
            "json",
            "--json-schema",
            std::string(ESQUEMA_PESQUISA),
            "--tools",
            "WebSearch,WebFetch",
            "--allowedTools",
            "WebSearch,WebFetch",
            "--permission-mode",
            "dontAsk",
            "--strict-mcp-config",
            "--no-session-persistence",
            "--max-budget-usd",
            "1.00",
            "--model",
            std::string(modelo)};
  }

  // Holds the scripts, what they record and the tool's working folder. Each test gets a new
  // fixture, so no script or record carries over from another.
  PastaDeTeste pasta;
  AmbienteFixo amb;
};

TEST_F(ExecutorComFerramentaFalsa, ArgumentosEntradaEPastaDaPesquisa) {
  const std::string saida = envelope(resposta("299.9", "289.9", "399", "media", FONTES_OK));
  pasta.script("bin/claude", gravar_e_imprimir(saida));
  struct Caso {
    std::optional<std::string> modelo;
    std::string esperado;
  };
  // No model means the default, while an empty one is passed on as an empty argument and not
  // replaced.
  for (const auto& caso : std::vector<Caso>{{std::nullopt, "sonnet"}, {"opus", "opus"}, {"", ""}}) {
    SCOPED_TRACE(caso.esperado);
    // The tool exits with a failure code: only what it printed counts.
    const auto r = tarefa_pesquisa(caso.modelo, " Air Fryer ", "4 litros", amb);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    EXPECT_EQ(r->resposta, saida);
    EXPECT_EQ(r->pesquisa.preco_alvo, 29990);
    const auto args = args_gravados();
    EXPECT_EQ(args, args_esperados(caso.esperado));
    // Without this check a short list would make the index below read past the end.
    ASSERT_GT(args.size(), 4u);
    EXPECT_EQ(args[4], ESQUEMA_PESQUISA);
    EXPECT_EQ(ler_arquivo(pasta / "stdin"), montar_prompt("Air Fryer", "4 litros"));
    // `pwd` ends its line with a break, hence the one added here.
    EXPECT_EQ(ler_arquivo(pasta / "pwd"), (pasta / "run/zelvo-platform-ia").string() + "\n");
  }
}

TEST_F(ExecutorComFerramentaFalsa, ScriptJsPeloNodeFalso) {
  const std::string saida = envelope(resposta("299.9", "289.9", "399", "media", FONTES_OK));
  // No `claude` is installed: the tool comes from `ZELVO_CLAUDE`, and a path ending in `.js` is
  // run by the `node` on the search path.
  pasta.script("bin/node", gravar_e_imprimir(saida));
  const auto script = pasta.arquivo("npm/cli.js", "// a ferramenta");
  amb.variaveis["ZELVO_CLAUDE"] = script.string();
  const auto r = tarefa_pesquisa(std::nullopt, "Air Fryer", "", amb);
  ASSERT_TRUE(r.has_value()) << r.error().mensagem();
  auto esperado = args_esperados("sonnet");
  // The script's path comes before the usual arguments. The path of `node` is absent because "$@"
  // leaves out the program's own name.
  esperado.insert(esperado.begin(), script.string());
  EXPECT_EQ(args_gravados(), esperado);
}

TEST_F(ExecutorComFerramentaFalsa, SaidaEmBrancoUsaOInicioDoStderrEDizComoAFerramentaTerminou) {
  struct Caso {
    std::string corpo;
    std::string mensagem;
  };
  const std::string falha = "não consegui rodar o Claude Code: ";
  // Blank output is a failed run, explained by up to three parts joined by semicolons: the error
  // stream, the output that was not UTF-8, and how the tool ended. Of 600 error characters 500
  // stay. An exit code of 0 is mentioned only when there is nothing else to say, and code 137 is
  // reported as a code, not as signal 9. Each invalid byte becomes one U+FFFD. The bodies read
  // their input first, since ending sooner could make the write of the prompt fail.
  const std::vector<Caso> casos = {
      {"/bin/cat > /dev/null; echo '  '; printf 'Error: sem créditos\\n' >&2",
       falha + "Error: sem créditos\n"},
      {"/bin/cat > /dev/null; /usr/bin/head -c 600 /dev/zero | /usr/bin/tr '\\0' 'e' >&2",
       falha + std::string(500, 'e')},
      {"/bin/cat > /dev/null; exit 2", falha + "a ferramenta terminou com o código 2"},
      {"/bin/cat > /dev/null; exit 137", falha + "a ferramenta terminou com o código 137"},
      {"/bin/cat > /dev/null; echo 'Killed' >&2; kill -9 $$",
       falha + "Killed; a ferramenta terminou com o sinal 9"},
      {"/bin/cat > /dev/null; kill -TERM $$", falha + "a ferramenta terminou com o sinal 15"},
      {"/bin/cat > /dev/null", falha + "a ferramenta terminou sem responder"},
      // A stream that is not UTF-8 gives no answer, but the user sees what it held.
      {"/bin/cat > /dev/null; printf ' {\"ok\": \"\\377\\376\"}\\n'",
       falha + "a saída padrão não era UTF-8 válido: {\"ok\": \"\uFFFD\uFFFD\"}"},
      {"/bin/cat > /dev/null; printf 'erro \\351\\n' >&2; exit 1",
       falha + "erro \uFFFD; a ferramenta terminou com o código 1"},
      {"/bin/cat > /dev/null; printf '\\300'; printf 'sem créditos' >&2; kill -9 $$",
       falha +
           "sem créditos; a saída padrão não era UTF-8 válido: \uFFFD; a ferramenta terminou com o "
           "sinal 9"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.corpo);
    // Replaces the script of the previous case under the same name, so the search finds the
    // current one.
    pasta.script("bin/claude", caso.corpo);
    const auto r = tarefa_pesquisa(std::nullopt, "Air Fryer", "", amb);
    ASSERT_FALSE(r.has_value());
    // Blank output is judged before any parsing; otherwise it would surface as a format error
    // about an unreadable envelope.
    EXPECT_TRUE(r.error().e<ErroIa::FalhaAoRodar>());
    EXPECT_EQ(r.error().mensagem(), caso.mensagem);
  }
}

TEST_F(ExecutorComFerramentaFalsa, SemFerramentaNaoHaExecutor) {
  // No script was installed and `ZELVO_CLAUDE` is not set, so the search ends with nothing. The
  // full task must report that as its own kind of error, apart from a tool that was found but
  // failed to run.
  EXPECT_FALSE(criar_executor(std::nullopt, amb).has_value());
  const auto r = tarefa_pesquisa(std::nullopt, "Air Fryer", "", amb);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().e<ErroIa::NaoEncontrado>());
}

}  // namespace
}  // namespace zelvo
