// What one search of a hostile "re:" term costs on one post: every term of the regex test's
// hostile table, on the post that shows it at its worst, plus the searches that the budget stops
// (an overrun) and a repeat of 30 words over 4 KiB of words with no punctuation at all, which
// holds the most paths along the whole post. The label says what the search answered.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../tests/termos_hostis.hpp"
#include "zelvo/core/regex.hpp"

namespace {

using namespace zelvo;

const char* nome_do_veredito(Veredito v) {
  switch (v) {
    case Veredito::casa:
      return "casa";
    case Veredito::nao_casa:
      return "nao casa";
    case Veredito::estourou:
      return "estourou";
  }
  return "?";
}

std::vector<hostis::Caso> casos() {
  std::vector<hostis::Caso> c = hostis::casos();
  // Words of 1 to 11 letters, one space apart, no punctuation: a Telegram post at its longest.
  std::string palavras;
  for (unsigned k = 0; palavras.size() < 4'096; ++k) {
    palavras.append(1 + (k * 7) % 11, static_cast<char>('a' + (k * 5) % 26));
    palavras += ' ';
  }
  palavras.resize(4'096);
  c.push_back({"(?i)(\\w+ ?){1,30}usado", palavras});
  c.push_back({"(?i)(\\w+ ?){1,30}usado", hostis::vezes("tempo ", 25'000) + "usado"});
  c.push_back({"(?i)(a+)+b", std::string(600, 'a') + "xaab"});
  c.push_back({"(?i)(a+)+b", std::string(4'000, 'a') + "xaab"});
  return c;
}

void buscar(benchmark::State& estado, const Regex& re, const std::string& texto) {
  Veredito v = Veredito::estourou;
  for (auto _ : estado) {
    v = re.veredito(texto);
    benchmark::DoNotOptimize(v);
  }
  estado.SetLabel(nome_do_veredito(v));
}

}  // namespace

int main(int argc, char** argv) {
  static const std::vector<hostis::Caso> todos = casos();
  static std::vector<Regex> padroes;
  padroes.reserve(todos.size());
  for (const hostis::Caso& c : todos) {
    auto re = Regex::compilar_usuario(c.padrao);
    if (!re) return 1;
    padroes.push_back(std::move(*re));
  }
  for (std::size_t i = 0; i < todos.size(); ++i) {
    const std::string nome =
        todos[i].padrao + " em " + std::to_string(todos[i].texto.size()) + " B";
    benchmark::RegisterBenchmark(nome.c_str(), buscar, std::cref(padroes[i]),
                                 std::cref(todos[i].texto))
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
