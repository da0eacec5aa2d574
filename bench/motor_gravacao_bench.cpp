// 1,000 alerts stored as a cycle stores them (one channel of 1,000 new posts, or ten of 100, each
// post a deal that the one monitor alerts for, through processar_posts as the Telegram phase
// calls it, the analysis of the posts included), against the same 1,000 rows written by raw
// sqlite3 in one transaction with one prepared statement. Each round starts from a new file on
// the temporary folder's disk; the minimum and median of the rounds and their ratios are printed
// at the end.
//
//   build/bench/motor_gravacao_bench

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/ciclo.hpp"

namespace {

using namespace zelvo;
using Relogio = std::chrono::steady_clock;

constexpr int ALERTAS = 1000;
constexpr int RODADAS = 10;

// A fixed clock for both benchmarks. The channel's recorded reading is set one hour before it and
// the posts five minutes before it, so every post is dated after that reading, whatever day the
// benchmark runs.
const Instante AGORA =
    Instante(std::chrono::sys_days{std::chrono::year{2026} / 6 / 1}) + std::chrono::hours{12};

// The screen size cycles through 40 to 69 and the price through its last three digits: n = 31
// gives 41 inches at R$ 2.031,00, and n = 1000 wraps to R$ 2.000,00.
std::string texto_do_post(int n) {
  return fmt::format("Televisor {} polegadas 4K\nPor R$ 2.{:03},00 no Pix", 40 + n % 30, n % 1000);
}

std::string link_do_post(int n) { return fmt::format("https://www.amazon.com.br/dp/B0TV{:06}", n); }

std::vector<PostTelegram> posts_do_canal(int canal, int por_canal) {
  std::vector<PostTelegram> posts;
  for (int i = 1; i <= por_canal; ++i) {
    // Numbers posts without overlap between channels. With ten channels of 100, channel 3 covers
    // 301 to 400; either layout yields 1 to 1000, so both store the same texts and links, and no
    // link occurs twice.
    const int n = canal * por_canal + i;
    PostTelegram p;
    p.canal = fmt::format("canal{:02}", canal);
    p.id = i;
    p.url = fmt::format("https://t.me/{}/{}", p.canal, i);
    p.texto = texto_do_post(n);
    p.links = {link_do_post(n)};
    p.quando = AGORA - std::chrono::minutes(5);
    posts.push_back(std::move(p));
  }
  return posts;
}

// Seconds of each round, by channel count (0: raw sqlite3).
std::map<int, std::vector<double>>& tempos() {
  static std::map<int, std::vector<double>> t;
  return t;
}

// The benchmarks are registered with manual time, so the library knows only the duration handed
// over here; the same value is kept for the summary.
void anotar(benchmark::State& state, int canais, Relogio::duration d) {
  const double s = std::chrono::duration<double>(d).count();
  state.SetIterationTime(s);
  tempos()[canais].push_back(s);
}

void BM_GravarComoOCiclo(benchmark::State& state) {
  const auto quantos = static_cast<int>(state.range(0));
  std::vector<std::pair<NomeCanal, std::vector<PostTelegram>>> canais;
  for (int c = 0; c < quantos; ++c) {
    // The division must be exact: 3 channels would make 999 posts and fail the count check after
    // the round.
    canais.emplace_back(normalizar_canal(fmt::format("canal{:02}", c)).value(),
                        posts_do_canal(c, ALERTAS / quantos));
  }
  for (auto _ : state) {
    // A new database each round, since the same posts are stored every time and would otherwise
    // meet the alerts of the round before. Opening it, storing the monitor and registering the
    // channels all happen before the clock starts.
    testes::BancoTemporario tmp;
    Banco banco = tmp.abrir();
    testes::gravar(banco, testes::monitor_produto("TV", {"televisor"}));
    for (const auto& [nome, posts] : canais) {
      if (!em_transacao(banco, [&](Transacao& t) { return inserir_canal(t, nome.nome()); }) ||
          !em_transacao(banco, [&](Transacao& t) {
            return registrar_leitura_canal(t, nome.nome(), 0, AGORA - std::chrono::hours(1));
          })) {
        std::abort();
      }
    }
    auto monitores = monitores_ativos(banco);
    if (!monitores) std::abort();
    Relatorio relatorio;
    const auto inicio = Relogio::now();
    for (const auto& [nome, posts] : canais) {
      if (!processar_posts(banco, nome, 0, posts, monitores->compilados, AGORA, OpcoesCiclo{},
                           relatorio)) {
        state.SkipWithError("processar_posts falhou");
        return;
      }
    }
    anotar(state, quantos, Relogio::now() - inicio);
    // Checked once the time is taken, so the scan costs the measurement nothing. A round counts as
    // good only if each post gave an alert and none was marked as a repeat.
    if (relatorio.achados.size() != ALERTAS ||
        std::ranges::any_of(relatorio.achados, [](const Achado& a) { return a.repetido; })) {
      state.SkipWithError("o ciclo não gravou os 1.000 alertas");
      return;
    }
  }
}

void BM_SqliteCruUmaTransacao(benchmark::State& state) {
  for (auto _ : state) {
    testes::BancoTemporario tmp;
    Banco banco = tmp.abrir();
    sqlite3* db = testes::nativo(banco);
    // The clock covers preparing the statement, the transaction and finalizing, but not opening
    // the file.
    const auto inicio = Relogio::now();
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, "
                           "link, origem, texto, criado_em) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                           "?8, ?9, ?10)",
                           -1, &stmt, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::abort();
    }
    const std::string criado = texto_instante(AGORA);
    for (int n = 0; n < ALERTAS; ++n) {
      const std::string chave = fmt::format("produto:amazon:b0tv{:06}", n);
      const std::string texto = texto_do_post(n);
      const std::string link = link_do_post(n);
      const std::string origem = fmt::format("@canal{:02} https://t.me/canal/{}", n / 100, n);
      sqlite3_bind_int64(stmt, 1, 1);
      // SQLITE_TRANSIENT makes SQLite copy the text; the literals below are bound as
      // SQLITE_STATIC, without a copy, because they outlive the statement.
      sqlite3_bind_text(stmt, 2, chave.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(stmt, 3, 200'000 + n);
      sqlite3_bind_text(stmt, 4, "Televisor 4K", -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 5, "R$ 2.000,00 ≤ alvo R$ 10.000.000,00", -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 6, "amazon", -1, SQLITE_STATIC);
      sqlite3_bind_text(stmt, 7, link.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 8, origem.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 9, texto.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(stmt, 10, criado.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
      // A statement that has been stepped must be reset before new values can be bound for the
      // next row.
      sqlite3_reset(stmt);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_finalize(stmt);
    anotar(state, 0, Relogio::now() - inicio);
  }
}

// A fixed iteration count also keeps the library from making trial runs to choose one, which would
// add their times to the summary.
BENCHMARK(BM_GravarComoOCiclo)
    ->ArgName("canais")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(RODADAS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SqliteCruUmaTransacao)
    ->Iterations(RODADAS)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct Resumo {
  double minimo = 0;
  double mediana = 0;
};

// Takes a copy because it sorts, and needs at least one value. With ten rounds the median is
// element 5, the upper of the two middle values.
Resumo resumir(std::vector<double> v) {
  std::ranges::sort(v);
  return Resumo{v.front(), v[v.size() / 2]};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const auto cru = tempos().find(0);
  // A benchmark filter on the command line can leave the raw run out; with nothing to divide by,
  // no ratios are printed.
  if (cru == tempos().end()) return 0;
  const Resumo b = resumir(cru->second);
  for (const auto& [canais, segundos] : tempos()) {
    if (canais == 0) continue;
    const Resumo a = resumir(segundos);
    // Times are kept in seconds and printed in milliseconds. Minimum is divided by minimum and
    // median by median: 0.050 s against 0.010 s prints 50.00, 10.00 and a ratio of 5.0.
    std::printf(
        "1000 alertas em %d canal(is): como o ciclo grava %.2f / %.2f ms (mínimo / mediana), "
        "sqlite3 cru numa transação %.2f / %.2f ms, razão %.1f / %.1f\n",
        canais, 1e3 * a.minimo, 1e3 * a.mediana, 1e3 * b.minimo, 1e3 * b.mediana,
        a.minimo / b.minimo, a.mediana / b.mediana);
  }
  return 0;
}
