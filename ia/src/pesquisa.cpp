/*
 * Runs a price research for one product through the `claude` command-line tool and turns what it
 * prints into a checked result. `tarefa_pesquisa` locates the tool and hands the executor to
 * `pesquisar`, which cleans the input, builds the prompt and runs it. The output then passes three
 * stages, envelope, raw record and validation, and a failure in one ends the research, so a later
 * stage sees only what the earlier ones accepted. `pesquisar` knows the tool only through the
 * `Executor` interface and would work the same with another one.
 */
#include "zelvo/ia/pesquisa.hpp"

#include <utility>
#include <vector>

#include "texto_ia.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/ia/envelope.hpp"
#include "zelvo/ia/processo.hpp"

namespace zelvo {

// Handed to the tool as one argument; the tool holds its answer to it.
const std::string_view ESQUEMA_PESQUISA = R"({
  "type": "object",
  "additionalProperties": false,
  "required": ["produto", "preco_alvo", "menor_preco_visto", "preco_tipico", "confianca", "justificativa", "fontes"],
  "properties": {
    "produto": {"type": "string", "description": "Nome do produto como identificado"},
    "preco_alvo": {"type": "number", "description": "Preço em reais (ex.: 239.90) que vale avisar"},
    "menor_preco_visto": {"type": ["number", "null"], "description": "Menor preço à vista encontrado nos últimos ~6 meses, em reais"},
    "preco_tipico": {"type": ["number", "null"], "description": "Preço mais comum fora de promoção, em reais"},
    "confianca": {"type": "string", "enum": ["baixa", "media", "alta"]},
    "justificativa": {"type": "string", "description": "2 a 5 frases, em português"},
    "fontes": {
      "type": "array",
      "minItems": 1,
      "items": {
        "type": "object",
        "additionalProperties": false,
        "required": ["url", "descricao", "preco", "quando"],
        "properties": {
          "url": {"type": "string"},
          "descricao": {"type": "string"},
          "preco": {"type": ["number", "null"]},
          "quando": {"type": ["string", "null"]}
        }
      }
    }
  }
})";

namespace {

// All the user learns of a run that gave no answer: the start of the tool's own error text, then
// what it printed that was not UTF-8 (repaired so that it can be shown) and how it ended, unless
// it ended well. An error text alone is left exactly as the tool wrote it.
std::string sem_resposta(const SaidaProcesso& saida) {
  // The repaired copy exists only when stderr was not valid UTF-8, and `stderr` itself is then
  // left empty, so the copy is looked at first.
  std::string detalhe(interno::primeiros(saida.stderr_reparado.value_or(saida.stderr), 500));
  std::vector<std::string> notas;
  // Invalid output reaches `executar` as an empty stdout and so counts as no answer; this note is
  // where its content still shows.
  if (saida.stdout_reparado) {
    notas.push_back("a saída padrão não era UTF-8 válido: " +
                    std::string(interno::primeiros(aparar(*saida.stdout_reparado), 200)));
  }
  if (!saida.termino.sem_falha()) notas.push_back(saida.termino.texto());
  if (notas.empty())
    return aparar(detalhe).empty() ? "a ferramenta terminou sem responder" : detalhe;
  // An error text "x" and exit code 1 give "x; a ferramenta terminou com o código 1". With a blank
  // error text the first note starts the message, with no separator before it.
  std::string texto(aparar(detalhe));
  for (const auto& nota : notas) {
    if (!texto.empty()) texto += "; ";
    texto += nota;
  }
  return texto;
}

}  // namespace

// The product is appended right after the first part, so that part must end in "Produto: ". The
// rules in the second part name fields of `ESQUEMA_PESQUISA`; a field renamed there must be
// renamed here too.
const ModeloPrompt PROMPT_PESQUISA = {
    "Você ajuda a definir um preço-alvo para um alerta pessoal de promoção no Brasil.\n\n"
    "Produto: ",
    "\n\n"
    R"(Pesquise na web o histórico de preço deste produto (novo, vendido no Brasil, em reais), por exemplo em comparadores e históricos (Zoom, Buscapé, Google Shopping), em sites de promoções (Promobit, Pelando, Pechinchou) e nas lojas. Considere o preço à vista/Pix.

Regras:
- Não invente números: todo preço que você usar (inclusive o menor_preco_visto) precisa estar em `fontes`, com o link da página onde aparece e o valor no campo `preco`.
- Em `fontes` só entra o mesmo produto: outro tamanho, modelo ou kit fica de fora.
- Se uma página bloquear o acesso, não tente contornar; use outra fonte.
- Ignore usados, recondicionados, importados sem garantia e variações diferentes do produto.
- preco_alvo: um preço bom mas realista, que já apareceu ou costuma aparecer em promoções (perto do menor preço visto nos últimos ~6 meses, sem usar um erro de preço isolado).
- confianca: "alta" com várias fontes concordando; "baixa" se achou pouca coisa.
- Valores em reais como número (239.90), sem "R$".

Responda só com o JSON pedido.)",
};

std::expected<std::string, ErroIa> ExecutorClaude::executar(const std::string& prompt,
                                                            const std::string& esquema) {
  // A copy, so that a second run does not find the flags of the first in `args`. What the lookup
  // put there stays ahead of the flags.
  std::vector<std::string> argv = args;
  // Nobody can answer a permission question during the run, since stdin carries the prompt and is
  // then closed, so the two web tools are allowed beforehand.
  argv.insert(argv.end(),
              {"-p", "--output-format", "json", "--json-schema", esquema, "--tools",
               "WebSearch,WebFetch", "--allowedTools", "WebSearch,WebFetch", "--permission-mode",
               "dontAsk", "--strict-mcp-config", "--no-session-persistence", "--max-budget-usd",
               "1.00", "--model", modelo ? *modelo : std::string(MODELO_PADRAO)});
  // A tool that ended with a failure code still comes back as output here; the errors passed on
  // are a failed start or system call, the time limit and an overfull stream.
  ZELVO_TENTAR(SaidaProcesso saida,
               rodar_com_limite(programa, argv, prompt, LIMITE_PESQUISA, *amb_));
  // Text on stdout counts as an answer whatever the exit code was; `ler_envelope` decides what it
  // is worth.
  if (!aparar(saida.stdout).empty()) return std::move(saida.stdout);
  return std::unexpected(ErroIa{ErroIa::FalhaAoRodar{sem_resposta(saida)}});
}

// The lookup happens once, here, and not again at each run of the executor.
std::expected<ExecutorClaude, ErroIa> criar_executor(std::optional<std::string> modelo,
                                                     const Ambiente& amb) {
  ZELVO_TENTAR(ComandoClaude comando, localizar_claude(amb));
  return ExecutorClaude(std::move(comando), std::move(modelo), amb);
}

// Checks no lengths: `pesquisar` has done so before. "Cafeteira" with " 110 V " gives "Produto:
// Cafeteira", then "Detalhes: 110 V" on the next line; blank details leave that line out.
std::string montar_prompt(std::string_view produto, std::string_view detalhes) {
  std::string prompt(PROMPT_PESQUISA.abertura);
  prompt += produto;
  if (const auto aparado = aparar(detalhes); !aparado.empty()) {
    prompt += "\nDetalhes: ";
    prompt += aparado;
  }
  prompt += PROMPT_PESQUISA.fecho;
  return prompt;
}

std::expected<ResultadoPesquisa, ErroIa> pesquisar(Executor& executor,
                                                   std::string_view produto_bruto,
                                                   std::string_view detalhes_brutos) {
  // Repair comes before counting and cutting, which work on characters. `produto` below is a view
  // into this string, so the string must stay alive and unchanged until the prompt is built.
  const std::string produto_valido = reparar_utf8(produto_bruto);
  // Details that are too long are cut, not refused like a product name. Leading spaces count
  // towards the 500: after 10 of them, at most 490 characters reach the prompt.
  const std::string detalhes_validos = reparar_utf8(detalhes_brutos);
  const std::string_view produto = aparar(produto_valido);
  // The limit is in characters, not bytes: 200 times "ã" is 400 bytes and passes, 201 times is
  // refused.
  if (produto.empty() || interno::contar_caracteres(produto) > 200) {
    return std::unexpected(ErroIa{ErroIa::FormatoInvalido{"diga o produto em até 200 caracteres"}});
  }
  // The cut comes before the trim.
  const std::string_view detalhes = interno::primeiros(detalhes_validos, 500);

  ZELVO_TENTAR(std::string saida,
               executor.executar(montar_prompt(produto, detalhes), std::string(ESQUEMA_PESQUISA)));
  ZELVO_TENTAR(RespostaEnvelope envelope, ler_envelope(saida));

  auto bruta = ler_pesquisa_bruta(envelope.resposta);
  // The reader's error is flattened to its message, while the validation error below is passed on
  // whole.
  if (!bruta) return std::unexpected(ErroIa{ErroIa::FormatoInvalido{bruta.error().mensagem()}});

  auto pesquisa = validar_pesquisa(std::move(*bruta));
  if (!pesquisa) return std::unexpected(ErroIa{ErroIa::Validacao{std::move(pesquisa.error())}});

  return ResultadoPesquisa{std::move(*pesquisa), envelope.custo_usd, std::move(saida)};
}

// Blocks the calling thread until the tool ends or the time limit passes. The lookup comes before
// the product is checked, so a missing tool is reported even when the product is empty.
std::expected<ResultadoPesquisa, ErroIa> tarefa_pesquisa(std::optional<std::string> modelo,
                                                         std::string_view produto,
                                                         std::string_view detalhes,
                                                         const Ambiente& amb) {
  ZELVO_TENTAR(ExecutorClaude executor, criar_executor(std::move(modelo), amb));
  return pesquisar(executor, produto, detalhes);
}

}  // namespace zelvo
