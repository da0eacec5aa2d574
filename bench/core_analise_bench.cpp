// Post analysis and monitor evaluation over the deal-post corpus. Reports posts per second
// ("items_per_second") and, for evaluation, the time per post against N monitors. The analysis is
// also measured against its former searches in the same run, and the ratio printed at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "../core/src/avaliacao_interno.hpp"
#include "../core/src/regex_interno.hpp"
#include "../tests/corpus_posts.hpp"
#include "zelvo/core/analise.hpp"
#include "zelvo/core/avaliacao.hpp"

namespace {

using namespace zelvo;

const std::vector<corpus::Post>& posts() {
  static const std::vector<corpus::Post> p = [] {
    auto v = corpus::ler_posts(ZELVO_FIXTURES "/posts_corpus.txt");
    if (v.size() < 200) std::abort();  // the corpus is part of the source tree
    return v;
  }();
  return p;
}

const std::vector<Analise>& analises() {
  static const std::vector<Analise> a = [] {
    std::vector<Analise> v;
    for (const corpus::Post& p : posts()) v.push_back(analisar(p.texto, p.links));
    return v;
  }();
  return a;
}

std::vector<MonitorCompilado> compilados(int n) {
  std::vector<MonitorCompilado> ms;
  for (MonitorCfg& c : corpus::monitores(n)) {
    auto m = compilar_monitor(std::move(c));
    if (!m) std::abort();
    ms.push_back(std::move(*m));
  }
  return ms;
}

void BM_Analisar(benchmark::State& state) {
  const auto& ps = posts();
  std::size_t i = 0;
  for (auto _ : state) {
    const corpus::Post& p = ps[i++ % ps.size()];
    benchmark::DoNotOptimize(analisar(p.texto, p.links));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Analisar);

using Chave = void (*)(bool);

double segundos_de_passada(Chave usar_anteriores, bool anteriores) {
  usar_anteriores(anteriores);
  const auto inicio = std::chrono::steady_clock::now();
  for (const corpus::Post& p : posts()) benchmark::DoNotOptimize(analisar(p.texto, p.links));
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
  usar_anteriores(false);
  return d.count();
}

// Whole corpus passes with a former form and with the current one, in turns, so that both see
// the same load of a shared machine. Each iteration is one pass of each. Returns how many times
// the former form's time the current one's throughput is.
double antes_e_depois(benchmark::State& state, Chave usar_anteriores) {
  for (const corpus::Post& p : posts()) {
    usar_anteriores(true);
    const Analise antes = analisar(p.texto, p.links);
    usar_anteriores(false);
    if (antes != analisar(p.texto, p.links)) std::abort();  // the two forms must agree
  }
  double antes = 0, depois = 0;
  bool anteriores_primeiro = true;
  for (auto _ : state) {
    // Which goes first alternates, so that neither always finds the caches warmed by the other.
    if (anteriores_primeiro) {
      antes += segundos_de_passada(usar_anteriores, true);
      depois += segundos_de_passada(usar_anteriores, false);
    } else {
      depois += segundos_de_passada(usar_anteriores, false);
      antes += segundos_de_passada(usar_anteriores, true);
    }
    anteriores_primeiro = !anteriores_primeiro;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["ms_passada_antes"] = benchmark::Counter(1e3 * antes / n);
  state.counters["ms_passada_depois"] = benchmark::Counter(1e3 * depois / n);
  state.counters["vezes_a_vazao"] = benchmark::Counter(antes / depois);
  return antes / depois;
}

double vezes_a_vazao_anterior = 0;
double vezes_a_vazao_das_varreduras = 0;

// Against the former searches (the UTF-8 check on every search, the scheduled-time forms as one
// pattern, match data made for each call).
void BM_AnalisarAntesEDepois(benchmark::State& state) {
  vezes_a_vazao_anterior = antes_e_depois(state, interno::usar_buscas_anteriores);
}
BENCHMARK(BM_AnalisarAntesEDepois)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Against the former scans (the byte-by-byte UTF-8 check, the shortening that decodes every
// white-space run, the fixed patterns whose white-space runs backtrack into each other): the
// analysis as it stood just before them.
void BM_AnalisarAntesEDepoisDasVarreduras(benchmark::State& state) {
  vezes_a_vazao_das_varreduras = antes_e_depois(state, interno::usar_varreduras_anteriores);
}
BENCHMARK(BM_AnalisarAntesEDepoisDasVarreduras)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One post against N monitors, the post's folded and word texts computed once for all of them
// (as the cycle does).
void BM_Avaliar(benchmark::State& state) {
  const auto ms = compilados(static_cast<int>(state.range(0)));
  const auto& ps = posts();
  const auto& as = analises();
  std::size_t i = 0, alertas = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % ps.size();
    const TextoPost texto(ps[k].texto);
    for (const MonitorCompilado& m : ms) {
      auto r = avaliar(m, texto, as[k]);
      alertas += r.has_value();
      benchmark::DoNotOptimize(r);
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["alertas_por_post"] =
      benchmark::Counter(static_cast<double>(alertas) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Avaliar)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same through the plain entry point, which folds the text for each monitor that reaches
// its terms.
void BM_AvaliarSemPreparo(benchmark::State& state) {
  const auto ms = compilados(static_cast<int>(state.range(0)));
  const auto& ps = posts();
  const auto& as = analises();
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % ps.size();
    for (const MonitorCompilado& m : ms) benchmark::DoNotOptimize(avaliar(m, ps[k].texto, as[k]));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AvaliarSemPreparo)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Seconds of one pass of every post against every monitor, in the former order or the current.
double segundos_de_avaliacao(const std::vector<MonitorCompilado>& ms,
                             const std::vector<TextoPost>& textos, bool anterior) {
  interno::usar_avaliacao_anterior(anterior);
  const auto& as = analises();
  const auto inicio = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < textos.size(); ++k) {
    for (const MonitorCompilado& m : ms) benchmark::DoNotOptimize(avaliar(m, textos[k], as[k]));
  }
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
  interno::usar_avaliacao_anterior(false);
  return d.count();
}

std::map<std::int64_t, double> vezes_a_avaliacao_anterior;

// The corpus against N monitors with the terms matched before the conditions (the former order)
// and after them, in turns as above; the post's texts are prepared once, as the cycle does.
void BM_AvaliarAntesEDepois(benchmark::State& state) {
  const auto ms = compilados(static_cast<int>(state.range(0)));
  std::vector<TextoPost> textos;
  for (const corpus::Post& p : posts()) textos.emplace_back(p.texto);
  double antes = 0, depois = 0;
  bool anterior_primeiro = true;
  for (auto _ : state) {
    if (anterior_primeiro) {
      antes += segundos_de_avaliacao(ms, textos, true);
      depois += segundos_de_avaliacao(ms, textos, false);
    } else {
      depois += segundos_de_avaliacao(ms, textos, false);
      antes += segundos_de_avaliacao(ms, textos, true);
    }
    anterior_primeiro = !anterior_primeiro;
  }
  const double por_post = 1e6 / static_cast<double>(state.iterations() * textos.size());
  state.counters["us_post_antes"] = benchmark::Counter(antes * por_post);
  state.counters["us_post_depois"] = benchmark::Counter(depois * por_post);
  state.counters["vezes_mais_rapido"] = benchmark::Counter(antes / depois);
  vezes_a_avaliacao_anterior[state.range(0)] = antes / depois;
}
BENCHMARK(BM_AvaliarAntesEDepois)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (vezes_a_vazao_anterior > 0) {
    std::printf("analisar: %.2f vezes a vazão anterior\n", vezes_a_vazao_anterior);
  }
  if (vezes_a_vazao_das_varreduras > 0) {
    std::printf("analisar: %.2f vezes a vazão antes das varreduras\n",
                vezes_a_vazao_das_varreduras);
  }
  for (const auto& [n, vezes] : vezes_a_avaliacao_anterior) {
    std::printf("avaliar %lld monitores: %.2f vezes mais rápido que na ordem anterior\n",
                static_cast<long long>(n), vezes);
  }
  return 0;
}
