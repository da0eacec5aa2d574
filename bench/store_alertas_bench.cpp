// Alert inserts through the repeat test, on an empty table and on one already holding 100,000
// alerts, the latency of listing the newest 200 on the large table, and the unread count and
// one "mark read" click (mark, then count) on tables of 100,000 and 1,000,000 alerts of which 99%
// are seen, with the index of unread alerts and with it dropped (the former schema), the ratio
// printed at the end.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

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
    auto r = em_transacao(banco, [&](Transacao& t) { return inserir_alerta(t, c, ctx); });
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

// A file of `n` alerts where every hundredth is unread, one per size for the whole run.
Banco& banco_vistos(std::int64_t n) {
  static Pasta pasta;
  static std::map<std::int64_t, Banco> bancos;
  if (auto it = bancos.find(n); it != bancos.end()) return it->second;
  Banco banco = abrir(pasta.caminho() / fmt::format("vistos_{}.db", n));
  const std::string encher = fmt::format(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
      "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, texto, "
      "criado_em, visto) SELECT i % 50 + 1, printf('produto:amazon:B%09d', i), 10000 + i % 5000, "
      "'Produto de teste', 'motivo', 'amazon', 'https://t.me/canal/1', 'canal', 'texto do post', "
      "'2026-06-01T12:00:00Z', i % 100 != 0 FROM n",
      n);
  if (!banco.conexao().executar("BEGIN; " + encher + "; COMMIT;")) std::abort();
  return bancos.emplace(n, std::move(banco)).first->second;
}

// With the index, or with it dropped as in the files of the former schema.
Banco& preparar(benchmark::State& state) {
  Banco& banco = banco_vistos(state.range(0));
  const bool com_indice = state.range(1) != 0;
  const std::string sql = com_indice ? std::string(INDICE_NAO_VISTOS)
                                     : std::string("DROP INDEX IF EXISTS alertas_nao_vistos");
  if (!banco.conexao().executar(sql)) std::abort();
  return banco;
}

// Seconds per iteration of each (operation, size, index) for the ratios printed at the end.
std::map<std::tuple<std::string, std::int64_t, bool>, double>& tempos() {
  static std::map<std::tuple<std::string, std::int64_t, bool>, double> t;
  return t;
}

template <typename Corpo>
void medir(benchmark::State& state, const char* operacao, Corpo corpo) {
  const auto inicio = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (!corpo()) {
      state.SkipWithError(operacao);
      return;
    }
  }
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
  tempos()[{operacao, state.range(0), state.range(1) != 0}] =
      d.count() / static_cast<double>(state.iterations());
}

void BM_ContarNaoVistos(benchmark::State& state) {
  Banco& banco = preparar(state);
  const auto esperado = static_cast<std::uint64_t>(state.range(0) / 100);
  medir(state, "contar_nao_vistos", [&] {
    auto n = contar_nao_vistos(banco);
    return n && *n == esperado;
  });
}

// One "Abrir oferta" click as the command runs it: mark one unread alert, then count again. Each
// iteration takes the next unread alert; the marked ones are made unread again afterwards so
// that the other form finds the same table.
void BM_MarcarVistoEContar(benchmark::State& state) {
  Banco& banco = preparar(state);
  std::int64_t id = 0;
  medir(state, "marcar_visto", [&] {
    id += 100;
    auto marcado = em_transacao(banco, [&](Transacao& t) { return marcar_alerta_visto(t, id); });
    auto n = contar_nao_vistos(banco);
    return marcado && *marcado && n.has_value();
  });
  if (!banco.conexao().executar(
          fmt::format("UPDATE alertas SET visto = 0 WHERE id % 100 = 0 AND id <= {}", id))) {
    std::abort();
  }
}

void por_tamanho(benchmark::internal::Benchmark* b) {
  b->ArgNames({"alertas", "indice"});
  for (std::int64_t n : {100'000, 1'000'000}) {
    for (std::int64_t indice : {0, 1}) b->Args({n, indice});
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
BENCHMARK(BM_ContarNaoVistos)->Apply(por_tamanho)->UseRealTime()->Unit(benchmark::kMicrosecond);
// Without the index one click at 1,000,000 alerts takes a third of a second.
BENCHMARK(BM_MarcarVistoEContar)
    ->Apply(por_tamanho)
    ->Iterations(30)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [chave, com] : tempos()) {
    const auto& [operacao, n, indice] = chave;
    if (!indice) continue;
    auto sem = tempos().find({operacao, n, false});
    if (sem == tempos().end()) continue;
    std::printf("%s, %lld alertas: %.3f ms sem o índice, %.3f ms com ele, %.1f vezes mais rápido\n",
                operacao.c_str(), static_cast<long long>(n), 1e3 * sem->second, 1e3 * com,
                sem->second / com);
  }
  return 0;
}
