// One Telegram phase of 10 channels through the local HTTPS server, after a first phase that read
// the new posts and opened the connections: the phases timed find only posts already seen, as
// most cycles do. Two servers: one that keeps its connections open between phases, as a site does
// between close cycles, and one that closes each connection after its answer, so that every phase
// connects again. Reports the time of one phase; a fixed number of phases, so that the whole
// process's time also compares two builds.
//
//   build/bench/motor_fase_telegram_conexoes_bench

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "zelvo/core/instante.hpp"
#include "zelvo/fontes/interno.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/testes/ciclo.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace {

using namespace zelvo;

constexpr int CANAIS = 10;
constexpr int POSTS_POR_PAGINA = 20;

std::string nome_canal(int i) { return fmt::format("canal{:02}", i); }

std::string pagina(const std::string& canal, Instante agora) {
  std::vector<testes::PostFalso> posts;
  for (int i = 0; i < POSTS_POR_PAGINA; ++i) {
    posts.push_back(testes::PostFalso{
        1000 + i,
        fmt::format("🔥 Smart TV Samsung 50\" Crystal UHD 4K {}\nDe R$ 2.999,00\n💰 Por R$ 1.899,00 "
                    "à vista no Pix\n💳 ou R$ 2.049 em 10x sem juros\n🎟️ Cupom: TECH{}",
                    i, i),
        agora - std::chrono::minutes(5),
        {fmt::format("https://www.amazon.com.br/dp/B0C{:07}", i)}});
  }
  return testes::pagina_telegram(canal, posts);
}

void fase(Banco& banco, const Agente& agente, benchmark::State& state) {
  const auto r = fase_telegram(banco, agente, std::chrono::system_clock::now(), OpcoesCiclo{});
  if (!r) {
    state.SkipWithError(r.error().mensagem().c_str());
  } else if (r->lidos.size() != CANAIS) {
    state.SkipWithError(r->falhas.empty() ? "canal não lido" : r->falhas.front().second.c_str());
  }
}

// range(0): 0 keeps the connections between phases, 1 closes each one after its answer.
void BM_FaseDe10Canais(benchmark::State& state) {
  const bool fecha = state.range(0) == 1;
  testes::OpcoesServidor op_srv;
  // One server thread per connection the phase holds: a kept-alive connection holds its thread.
  op_srv.atendentes = 2 * CANAIS + 4;
  op_srv.pedidos_por_conexao = fecha ? 1 : 1'000'000;
  op_srv.tempo_ocioso = std::chrono::seconds(60);
  testes::ServidorHttps srv(op_srv);
  const Instante agora = std::chrono::system_clock::now();
  testes::BancoTemporario tmp;
  Banco banco = tmp.abrir();
  for (int i = 0; i < CANAIS; ++i) {
    srv.responder("/s/" + nome_canal(i), testes::Resposta(pagina(nome_canal(i), agora)));
    if (!em_transacao(banco, [&](Transacao& t) { return inserir_canal(t, nome_canal(i)); }))
      std::abort();
  }
  const Agente agente = interno::agente_navegador(srv.opcoes_agente());
  fase(banco, agente, state);
  for (auto _ : state) fase(banco, agente, state);
}
BENCHMARK(BM_FaseDe10Canais)
    ->ArgName("fecha")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
