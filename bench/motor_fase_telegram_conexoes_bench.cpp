// One Telegram phase of 10 channels through the local HTTPS server, with the page fetch as it is
// (each easy handle keeps its own connections, only DNS and TLS sessions in the share handle)
// and as it was (a new easy handle per request, the connections in the share handle), in turns
// in one run so that both see the same load of a shared machine. Two servers: one that keeps
// its connections open between phases, as a site does between close cycles, and one that closes
// each connection after its answer, so that every phase connects again and only the shared TLS
// sessions save work. The ratios of the median phases (as it was / as it is) are printed at the
// end.
//
//   build/bench/motor_fase_telegram_conexoes_bench

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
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

double segundos_da_fase(Banco& banco, const Agente& agente, benchmark::State& state) {
  const auto inicio = std::chrono::steady_clock::now();
  const auto r = fase_telegram(banco, agente, std::chrono::system_clock::now(), OpcoesCiclo{});
  const std::chrono::duration<double> d = std::chrono::steady_clock::now() - inicio;
  if (!r) {
    state.SkipWithError(r.error().mensagem().c_str());
  } else if (r->lidos.size() != CANAIS) {
    state.SkipWithError(r->falhas.empty() ? "canal não lido" : r->falhas.front().second.c_str());
  }
  return d.count();
}

double mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

struct Razao {
  const char* caso;
  double vezes = 0;
};
Razao razoes[2] = {{"servidor que mantém as conexões"}, {"servidor que fecha cada conexão"}};

// range(0): 0 keeps the connections between phases, 1 closes each one after its answer.
void BM_FaseDe10Canais_AntesEDepois(benchmark::State& state) {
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
    if (!inserir_canal(banco, nome_canal(i))) std::abort();
  }

  interno::OpcoesAgente op_nova = srv.opcoes_agente();
  interno::OpcoesAgente op_anterior = op_nova;
  op_anterior.conexoes_no_share = true;
  const Agente nova = interno::agente_navegador(op_nova);
  const Agente anterior = interno::agente_navegador(op_anterior);
  // The first phase of each reads the new posts and opens the connections; the phases measured
  // find only posts already seen, as most cycles do.
  segundos_da_fase(banco, nova, state);
  segundos_da_fase(banco, anterior, state);

  std::vector<double> antes, depois;
  bool anterior_primeiro = true;
  for (auto _ : state) {
    if (anterior_primeiro) {
      antes.push_back(segundos_da_fase(banco, anterior, state));
      depois.push_back(segundos_da_fase(banco, nova, state));
    } else {
      depois.push_back(segundos_da_fase(banco, nova, state));
      antes.push_back(segundos_da_fase(banco, anterior, state));
    }
    anterior_primeiro = !anterior_primeiro;
  }
  // Medians: a phase that a busy machine stalled weighs no more than any other.
  const double m_antes = mediana(antes);
  const double m_depois = mediana(depois);
  razoes[fecha ? 1 : 0].vezes = m_antes / m_depois;
  state.counters["ms_antes"] = benchmark::Counter(1e3 * m_antes);
  state.counters["ms_depois"] = benchmark::Counter(1e3 * m_depois);
  state.counters["antes_por_depois"] = benchmark::Counter(m_antes / m_depois);
}
BENCHMARK(BM_FaseDe10Canais_AntesEDepois)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Razao& r : razoes) {
    if (r.vezes > 0) {
      std::printf("fase de %d canais, %s: a forma anterior leva %.2f vezes o tempo da atual\n",
                  CANAIS, r.caso, r.vezes);
    }
  }
  return 0;
}
