#pragma once
// One price research: the prompt, the tool's print mode with the fixed schema, the reply and the
// validation of the answer.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/pesquisa.hpp"
#include "zelvo/ia/ambiente.hpp"
#include "zelvo/ia/claude.hpp"
#include "zelvo/ia/erro.hpp"

namespace zelvo {

class Executor {
 public:
  virtual ~Executor() = default;
  // The tool's standard output for `prompt` and the JSON schema `esquema`.
  [[nodiscard]] virtual std::expected<std::string, ErroIa> executar(const std::string& prompt,
                                                                    const std::string& esquema) = 0;
};

class ExecutorClaude final : public Executor {
 public:
  ExecutorClaude(ComandoClaude comando, std::optional<std::string> modelo,
                 const Ambiente& amb = ambiente_do_sistema())
      : programa(std::move(comando.programa)),
        args(std::move(comando.args)),
        modelo(std::move(modelo)),
        amb_(&amb) {}

  [[nodiscard]] std::expected<std::string, ErroIa> executar(const std::string& prompt,
                                                            const std::string& esquema) override;

  std::string programa;
  std::vector<std::string> args;
  std::optional<std::string> modelo;

 private:
  const Ambiente* amb_;
};

struct ResultadoPesquisa {
  PesquisaPreco pesquisa;
  std::optional<double> custo_usd;
  std::string resposta;  // the tool's whole standard output
};

inline constexpr std::string_view MODELO_PADRAO = "sonnet";
inline constexpr int LIMITE_PESQUISA = 600;  // seconds

extern const std::string_view ESQUEMA_PESQUISA;

// The prompt is abertura + product + optional details line + fecho.
struct ModeloPrompt {
  std::string_view abertura;
  std::string_view fecho;
};
extern const ModeloPrompt PROMPT_PESQUISA;

[[nodiscard]] std::expected<ExecutorClaude, ErroIa> criar_executor(
    std::optional<std::string> modelo, const Ambiente& amb = ambiente_do_sistema());

std::string montar_prompt(std::string_view produto, std::string_view detalhes);

[[nodiscard]] std::expected<ResultadoPesquisa, ErroIa> pesquisar(Executor& executor,
                                                                 std::string_view produto,
                                                                 std::string_view detalhes);

// The job for the blocking pool.
[[nodiscard]] std::expected<ResultadoPesquisa, ErroIa> tarefa_pesquisa(
    std::optional<std::string> modelo, std::string_view produto, std::string_view detalhes,
    const Ambiente& amb = ambiente_do_sistema());

}  // namespace zelvo
