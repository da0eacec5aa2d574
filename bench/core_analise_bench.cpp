// Post analysis and monitor evaluation over the deal-post corpus. Reports posts per second
// ("items_per_second"), the time of a pass over the whole corpus and, for evaluation, the time per
// post against N monitors.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// One pass over the whole corpus, as a cycle reads a page of posts.
void BM_AnalisarCorpus(benchmark::State& state) {
  for (auto _ : state) {
    for (const corpus::Post& p : posts()) benchmark::DoNotOptimize(analisar(p.texto, p.links));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(posts().size()));
}
BENCHMARK(BM_AnalisarCorpus)->Unit(benchmark::kMillisecond);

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

// The corpus against N monitors, the post's texts prepared once, as the cycle does.
void BM_AvaliarCorpus(benchmark::State& state) {
  const auto ms = compilados(static_cast<int>(state.range(0)));
  std::vector<TextoPost> textos;
  for (const corpus::Post& p : posts()) textos.emplace_back(p.texto);
  const auto& as = analises();
  for (auto _ : state) {
    for (std::size_t k = 0; k < textos.size(); ++k) {
      for (const MonitorCompilado& m : ms) benchmark::DoNotOptimize(avaliar(m, textos[k], as[k]));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(textos.size()));
}
BENCHMARK(BM_AvaliarCorpus)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
