// The user's writes while the watcher stores a cycle of many channels on a disk whose every
// sync takes 100 ms (a laptop's disk under load, an encrypted or network home): a write command
// through the command door 20 ms after the last one answered, beside the storing phase of 30
// channels of 100 posts on its own connection, as the watcher runs it. Prints how many commands
// failed, the longest wait for an answer, and the longest time the calling thread was held by one
// call.
//
//   build/bench/app_trava_ciclo_bench [sync-ms]

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../tests/vfs_lenta.hpp"
#include "zelvo/app/comandos.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/aplicacao_gravadora.hpp"
#include "zelvo/testes/ciclo.hpp"

namespace {

using namespace zelvo;
using Tempo = std::chrono::steady_clock;

constexpr int CANAIS = 30;
constexpr int POSTS = 100;

double ms(Tempo::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const auto demora = std::chrono::milliseconds(argc > 1 ? std::atoi(argv[1]) : 100);
  testes::VfsLenta disco(std::chrono::milliseconds(0));
  testes::BancoTemporario tmp;
  const Instante agora = std::chrono::system_clock::now();

  Banco vigia = tmp.abrir();
  testes::gravar(vigia, testes::monitor_produto("TV", {"televisor"}));
  std::vector<std::pair<NomeCanal, std::vector<PostTelegram>>> canais;
  for (int i = 0; i < CANAIS; ++i) {
    const std::string nome = fmt::format("canal{:02}", i);
    canais.emplace_back(normalizar_canal(nome).value(),
                        testes::posts_de_televisores(nome, POSTS, agora));
    if (!vigia.conexao().executar(fmt::format("INSERT INTO canais (nome) VALUES ('{}')", nome))) {
      std::abort();
    }
  }
  const auto monitores = monitores_ativos(vigia).value().compilados;

  auto [emissor, receptor] = criar_fila<AvisoVigia>();
  Estado estado{std::move(emissor), std::make_shared<StatusVigia>(), tmp.caminho(),
                Envenenavel<Banco>(conexao_dos_comandos(tmp.abrir()).value())};
  auto app = std::make_shared<testes::AplicacaoGravadora>();

  disco.definir_demora(demora);
  std::atomic<bool> fim{false};
  Tempo::duration fase{};
  std::thread ciclo([&] {
    const auto inicio = Tempo::now();
    Relatorio relatorio;
    for (const auto& [nome, posts] : canais) {
      if (!processar_posts(vigia, nome, std::nullopt, posts, monitores, agora, OpcoesCiclo{},
                           relatorio)) {
        std::fprintf(stderr, "o ciclo falhou\n");
      }
    }
    fase = Tempo::now() - inicio;
    fim = true;
  });

  struct Pedido {
    Tempo::time_point enviado;
    Tempo::time_point respondido;
    bool ok = false;
    std::string erro;
    bool pronto = false;
  };
  std::mutex m;
  std::vector<std::shared_ptr<Pedido>> pedidos;
  Tempo::duration maior_parada{};
  for (int i = 0; !fim.load(); ++i) {
    auto pedido = std::make_shared<Pedido>();
    pedido->enviado = Tempo::now();
    Respondedor r([pedido, &m](ResultadoComando resultado) {
      std::lock_guard t(m);
      pedido->respondido = Tempo::now();
      pedido->ok = resultado.has_value();
      if (!resultado) pedido->erro = resultado.error();
      pedido->pronto = true;
    });
    const std::string som = i % 2 == 0 ? R"({"som":"sino"})" : R"({"som":"plim"})";
    (void)tratar_comando(ChamadaComando{"definir_som", som, false}, app, {&estado, nullptr},
                         std::move(r));
    maior_parada = std::max(maior_parada, Tempo::now() - pedido->enviado);
    pedidos.push_back(pedido);
    // The user clicks again 20 ms after the last click was answered.
    for (;;) {
      {
        std::lock_guard t(m);
        if (pedido->pronto) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ciclo.join();
  for (;;) {
    {
      std::lock_guard t(m);
      if (std::ranges::all_of(pedidos, [](const auto& p) { return p->pronto; })) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  disco.definir_demora(std::chrono::milliseconds(0));

  std::size_t falhas = 0;
  Tempo::duration maior_espera{};
  std::string uma_falha;
  for (const auto& p : pedidos) {
    falhas += !p->ok;
    if (!p->ok && uma_falha.empty()) uma_falha = p->erro;
    maior_espera = std::max(maior_espera, p->respondido - p->enviado);
  }
  std::printf(
      "sync %lld ms, %d canais de %d posts: fase %.0f ms; %zu comandos, %zu falharam, maior "
      "espera %.0f ms, maior parada de quem chama %.1f ms\n",
      static_cast<long long>(demora.count()), CANAIS, POSTS, ms(fase), pedidos.size(), falhas,
      ms(maior_espera), ms(maior_parada));
  if (!uma_falha.empty()) std::printf("uma falha: %s\n", uma_falha.c_str());
  return 0;
}
