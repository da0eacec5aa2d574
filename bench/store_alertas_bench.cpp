// Alert inserts through the repeat test, on an empty table and on one already holding 100,000
// alerts, and the latency of listing the newest 200 on the large table.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "apoio_banco.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"

namespace {

using namespace zelvo;
namespace fs = std::filesystem;

constexpr int GRANDE = 100'000;

Instante agora() {
  using namespace std::chrono;
  return Instante(sys_days{year{2026} / 6 / 1} + hours{12});
}

using bench::abrir;
using bench::Pasta;

// A file with GRANDE alerts of 50 monitors spread over the last 60 days, built once and copied
// for every run.
const fs::path& modelo_grande() {
  static Pasta pasta;
  static const fs::path arquivo = [] {
    fs::path a = pasta.caminho() / "grande.db";
    Banco banco = abrir(a);
    auto& c = banco.conexao();
    if (!c.executar("BEGIN")) std::abort();
    for (int i = 0; i < GRANDE; ++i) {
      auto cmd = sql::Comando::preparar(
          c,
          "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, "
          "texto, criado_em) VALUES (?1, ?2, ?3, 'Produto de teste', 'motivo', 'amazon', "
          "'https://t.me/canal/1', 'canal', 'texto do post', ?4)");
      const Instante quando = agora() - std::chrono::seconds((GRANDE - i) * 51);
      if (!cmd || !cmd->ligar(1, std::int64_t{i % 50 + 1}) ||
          !cmd->ligar(2, fmt::format("produto:amazon:B{:09}", i)) ||
          !cmd->ligar(3, std::int64_t{10'000 + i % 5'000}) ||
          !cmd->ligar(4, texto_instante(quando)) || !cmd->executar()) {
        std::abort();
      }
    }
    if (!c.executar("COMMIT")) std::abort();
    return a;
  }();
  return arquivo;
}

void inserir_em(benchmark::State& state, const fs::path& arquivo) {
  Banco banco = abrir(arquivo);
  std::int64_t n = 0;
  for (auto _ : state) {
    AlertaCandidato c;
    c.preco = 9'990;
    c.chave = fmt::format("produto:mercadolivre:MLB{}", n);
    c.titulo = "Fone Bluetooth";
    c.motivo = "R$ 99,90 ≤ alvo R$ 100,00";
    c.monitor_id = n % 50 + 1;
    c.loja = Loja::mercadolivre;
    ContextoAlerta ctx{"https://t.me/canal/2", "canal", "texto do post com a oferta", agora()};
    auto r = inserir_alerta(banco, c, ctx);
    if (!r || !r->has_value()) {
      state.SkipWithError("inserir_alerta falhou");
      break;
    }
    ++n;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_InserirAlerta_TabelaVazia(benchmark::State& state) {
  Pasta pasta;
  inserir_em(state, pasta.caminho() / "vazia.db");
}

void BM_InserirAlerta_Tabela100k(benchmark::State& state) {
  Pasta pasta;
  const fs::path arquivo = pasta.caminho() / "grande.db";
  fs::copy_file(modelo_grande(), arquivo);
  inserir_em(state, arquivo);
}

void BM_LerAlertas200_Tabela100k(benchmark::State& state) {
  Pasta pasta;
  const fs::path arquivo = pasta.caminho() / "grande.db";
  fs::copy_file(modelo_grande(), arquivo);
  Banco banco = abrir(arquivo);
  for (auto _ : state) {
    auto r = ler_alertas(banco, 200);
    if (!r || r->size() != 200) {
      state.SkipWithError("ler_alertas falhou");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

// The same number of inserts in both, so that the empty table stays small.
BENCHMARK(BM_InserirAlerta_TabelaVazia)
    ->Iterations(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InserirAlerta_Tabela100k)
    ->Iterations(3000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LerAlertas200_Tabela100k)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
