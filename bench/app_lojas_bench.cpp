// One `lojas` call through the command door, from the call to the reply text: selection, an
// argument payload that is never read, the body and the JSON of the 14 stores. Expected well
// under 20 µs per call.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "zelvo/app/comandos.hpp"

namespace {

using namespace zelvo;

void BM_Lojas(benchmark::State& state) {
  std::string resposta;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const bool tratou = tratar_comando(
        ChamadaComando{"lojas", "{}", false}, nullptr, {},
        Respondedor([&](ResultadoComando r) { resposta = r ? std::move(*r) : std::string(); }));
    benchmark::DoNotOptimize(tratou);
    bytes += resposta.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  if (resposta.size() < 500) state.SkipWithError("resposta inesperada");
}
BENCHMARK(BM_Lojas)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
