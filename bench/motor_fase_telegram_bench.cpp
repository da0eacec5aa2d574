// The peak memory of the Telegram phase's reads: N channels, each serving a preview page of
// 8 MiB of real post markup, all read at once through the local HTTPS test server, as
// ler_canais_em_paralelo does in a cycle. The server runs in a child process, so the peak
// resident memory reported ("pico_RSS_MiB") is the readers' alone; "corpos_MiB" is what the
// bodies themselves hold and "acima_dos_corpos_MiB" the rest (parsing, posts, connections).
// One run per process: the peak of a process never goes down.
//
//   build/bench/motor_fase_telegram_bench --benchmark_filter='/200$'

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "zelvo/fontes/interno.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/testes/fixtures.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace {

using namespace zelvo;

constexpr std::size_t TAMANHO_PAGINA = LIMITE_CORPO_PADRAO;
constexpr std::size_t MAX_CANAIS = 200;

// The saved preview's posts over and over up to the body limit, like the hostile-page test.
std::string pagina_grande() {
  const std::string previa = testes::ler_fixture("telegram_previa.html");
  const std::size_t ini = previa.find("<div class=\"tgme_widget_message_wrap");
  const std::size_t fim = previa.find("</section>");
  if (ini == std::string::npos || fim == std::string::npos) std::abort();
  const std::string posts = previa.substr(ini, fim - ini);
  std::string p = previa.substr(0, ini);
  while (p.size() < TAMANHO_PAGINA) p += posts;
  p.resize(TAMANHO_PAGINA);
  return p;
}

int porta_do_servidor = 0;

void BM_LerCanaisEmParalelo(benchmark::State& state) {
  const auto canais = static_cast<std::size_t>(state.range(0));
  interno::OpcoesAgente op;
  op.arquivo_ca = testes::ServidorHttps::arquivo_certificado();
  op.conectar_a.push_back(fmt::format("t.me:443:127.0.0.1:{}", porta_do_servidor));
  // Hundreds of 8 MiB bodies through one local server take a while on a busy machine.
  op.tempo_limite = std::chrono::minutes(5);
  const Agente agente = interno::agente_navegador(op);
  std::size_t lidos = 0;
  std::size_t posts = 0;
  for (auto _ : state) {
    FilaLeitura fila;
    for (std::size_t i = 0; i < canais; ++i) {
      fila.emplace_back(normalizar_canal(fmt::format("canal{:04}", i)).value(), std::nullopt);
    }
    const auto leituras = ler_canais_em_paralelo(std::move(fila), agente);
    for (const LeituraCanal& l : leituras) {
      if (!l.resultado) {
        state.SkipWithError(l.resultado.error().texto().c_str());
        return;
      }
      ++lidos;
      posts += l.resultado->size();
    }
  }
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  const double pico = static_cast<double>(uso.ru_maxrss) / 1024.0;
  const double corpos = static_cast<double>(canais * TAMANHO_PAGINA) / (1024.0 * 1024.0);
  state.counters["canais_lidos"] = static_cast<double>(lidos);
  state.counters["posts"] = static_cast<double>(posts);
  state.counters["pico_RSS_MiB"] = pico;
  state.counters["corpos_MiB"] = corpos;
  state.counters["acima_dos_corpos_MiB"] = pico - corpos;
}
BENCHMARK(BM_LerCanaisEmParalelo)
    ->Arg(10)
    ->Arg(40)
    ->Arg(200)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The server lives in a child made before any thread: its copies of the pages are not ours.
  int canal[2];
  if (pipe(canal) != 0) return 1;
  const pid_t filho = fork();
  if (filho < 0) return 1;
  if (filho == 0) {
    close(canal[0]);
    testes::ServidorHttps srv;
    // Sent as bytes: a text type would be gzipped by the server at every request.
    const auto pagina = std::make_shared<const std::string>(pagina_grande());
    for (std::size_t i = 0; i < MAX_CANAIS; ++i) {
      srv.responder(fmt::format("/s/canal{:04}", i), [pagina](const testes::Pedido&) {
        return testes::Resposta(*pagina).com_tipo("application/octet-stream");
      });
    }
    const int porta = srv.porta();
    if (write(canal[1], &porta, sizeof porta) != sizeof porta) std::_Exit(1);
    pause();  // until the parent ends it
    std::_Exit(0);
  }
  close(canal[1]);
  if (read(canal[0], &porta_do_servidor, sizeof porta_do_servidor) != sizeof porta_do_servidor) {
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  kill(filho, SIGTERM);
  waitpid(filho, nullptr, 0);
  return 0;
}
