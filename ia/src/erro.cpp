/*
 * Turns the alternative held by an ErroIa into the Portuguese sentence shown to the user, with one
 * lambda per alternative. There is no catch-all lambda, so a new alternative in the variant needs
 * its own text here before this compiles.
 */
#include "zelvo/ia/erro.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace zelvo {

namespace {

// Joins the lambdas into one callable by inheriting from each; the using line puts their call
// operators in one overload set, without which the call would be ambiguous.
template <class... F>
struct Visitante : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates.
template <class... F>
Visitante(F...) -> Visitante<F...>;

}  // namespace

std::string ErroIa::mensagem() const {
  return std::visit(
      Visitante{
          [](const NaoEncontrado&) -> std::string {
            return "Claude Code não encontrado: instale (npm i -g @anthropic-ai/claude-code) ou "
                   "defina ZELVO_CLAUDE";
          },
          [](const NaoLogado&) -> std::string {
            return "o Claude Code não está logado (ou o login expirou): abra um terminal, rode "
                   "`claude` e use /login";
          },
          [](const FalhaAoRodar& e) {
            return fmt::format("não consegui rodar o Claude Code: {}", e.detalhe);
          },
          [](const SemTerminal& e) {
            // With konsole and xterm in tentados the text ends in "(tentei: konsole, xterm)".
            return fmt::format(
                "nenhum terminal encontrado para o login do Claude Code (tentei: {})",
                fmt::join(e.tentados, ", "));
          },
          // The text always speaks of the research's 10 minutes, whatever limit the run had.
          [](const TempoEsgotado&) {
            return fmt::format("a pesquisa passou de {} minutos e foi interrompida", 10);
          },
          [](const ErroDaFerramenta& e) {
            return fmt::format("o Claude Code devolveu erro: {}", e.detalhe);
          },
          [](const FormatoInvalido& e) {
            return fmt::format("resposta fora do formato pedido: {}", e.detalhe);
          },
          [](const Validacao& e) { return e.erro.mensagem(); },
      },
      erro);
}

}  // namespace zelvo
