// The alert list through the command door on a database of 100,000 alerts: from the call to the
// reply text, with the newest 200 converted and written as JSON.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "apoio_banco.hpp"
#include "zelvo/app/comandos.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/aplicacao_gravadora.hpp"

namespace {

using namespace zelvo;
namespace fs = std::filesystem;

constexpr int ALERTAS = 100'000;

using bench::abrir;
using bench::Pasta;

// ALERTAS alerts of 50 monitors over the last 60 days, of the size a channel post gives.
void preencher(Banco& banco) {
  auto& c = banco.conexao();
  if (!c.executar("BEGIN")) std::abort();
  const Instante agora(std::chrono::sys_days{std::chrono::year{2026} / 6 / 1});
  const std::string texto(400, 'x');
  for (int i = 0; i < ALERTAS; ++i) {
    auto cmd = sql::Comando::preparar(
        c,
        "INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, "
        "texto, criado_em) VALUES (?1, ?2, ?3, 'Air Fryer Mondial 4L Família', "
        "'R$ 299,90 ≤ R$ 350,00', 'mercadolivre', 'https://www.mercadolivre.com.br/p/MLB1', "
        "'@canal https://t.me/canal/1', ?4, ?5)");
    const Instante quando = agora - std::chrono::seconds((ALERTAS - i) * 51);
    if (!cmd || !cmd->ligar(1, std::int64_t{i % 50 + 1}) ||
        !cmd->ligar(2, fmt::format("produto:mercadolivre:MLB{:09}", i)) ||
        !cmd->ligar(3, std::int64_t{10'000 + i % 5'000}) || !cmd->ligar(4, texto) ||
        !cmd->ligar(5, texto_instante(quando)) || !cmd->executar()) {
      std::abort();
    }
  }
  if (!c.executar("COMMIT")) std::abort();
}

// Built once for every benchmark of the program.
const fs::path& arquivo_grande() {
  static Pasta pasta;
  static const fs::path arquivo = [] {
    fs::path a = pasta.caminho() / "zelvo.db";
    Banco banco = abrir(a);
    preencher(banco);
    return a;
  }();
  return arquivo;
}

// The answer comes from the commands' own thread after the call has returned: each round waits for
// it, so its time is the click's to the reply.
void BM_Alertas200_Tabela100k(benchmark::State& state) {
  auto [emissor, receptor] = criar_fila<AvisoVigia>();
  Estado estado{std::move(emissor), std::make_shared<StatusVigia>(), arquivo_grande(),
                Envenenavel<Banco>(conexao_dos_comandos(abrir(arquivo_grande())).value())};
  FilaPopup fila;
  auto shell = std::make_shared<testes::AplicacaoGravadora>();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::promise<ResultadoComando> promessa;
    std::future<ResultadoComando> resposta = promessa.get_future();
    tratar_comando(
        ChamadaComando{"alertas", R"({"limite":200})"}, shell, {&estado, &fila},
        Respondedor([&promessa](ResultadoComando r) { promessa.set_value(std::move(r)); }));
    if (resposta.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      // The task still holds the state: nothing here may end before it, so the run stops.
      std::fputs("alertas sem resposta em 30 s\n", stderr);
      std::abort();
    }
    ResultadoComando r = resposta.get();
    if (!r || r->empty()) {
      const std::string motivo =
          "alertas falhou: " + (r ? std::string("resposta vazia") : r.error());
      state.SkipWithError(motivo.c_str());
      break;
    }
    bytes = r->size();
    benchmark::DoNotOptimize(*r);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

// The store's share of the above: the same rows read, nothing converted or written.
void BM_LerAlertas200_Tabela100k(benchmark::State& state) {
  Banco banco = abrir(arquivo_grande());
  for (auto _ : state) {
    auto r = ler_alertas(banco, 200);
    if (!r || r->size() != 200) {
      state.SkipWithError("ler_alertas falhou");
      break;
    }
    benchmark::DoNotOptimize(r);
  }
}

BENCHMARK(BM_Alertas200_Tabela100k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LerAlertas200_Tabela100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
