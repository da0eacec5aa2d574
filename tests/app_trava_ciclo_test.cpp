// The user's writes during a cycle of many channels on a disk whose syncs are slow: the watcher
// commits one channel after another, and every command still goes through, each waiting about
// one channel's commit rather than the whole storing phase. The waits are counted in channels
// stored, not in time.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vfs_lenta.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;
using testes::VfsLenta;

constexpr int CANAIS = 40;
constexpr int POSTS_POR_CANAL = 20;

TEST(CicloEmDiscoLento, ComandosAoLadoEsperamNoMaximoUmCanal) {
  VfsLenta disco(std::chrono::milliseconds(15));
  AmbienteComandos amb;
  Banco vigia = abrir_banco(amb.caminho()).value();
  testes::gravar(vigia, testes::monitor_produto("TV", {"televisor"}));
  const Instante agora = std::chrono::system_clock::now();
  std::vector<std::pair<NomeCanal, std::vector<PostTelegram>>> canais;
  for (int i = 0; i < CANAIS; ++i) {
    const std::string nome = fmt::format("canal{:02}", i);
    canais.emplace_back(normalizar_canal(nome).value(),
                        testes::posts_de_televisores(nome, POSTS_POR_CANAL, agora));
    amb.executar_sql(fmt::format("INSERT INTO canais (nome) VALUES ('{}')", nome));
  }
  const auto monitores = monitores_ativos(vigia).value().compilados;

  // The storing phase as the watcher runs it: one commit per channel, one right after another.
  std::atomic<bool> fim{false};
  std::atomic<std::uint64_t> canais_gravados{0};
  std::thread ciclo([&] {
    Relatorio relatorio;
    for (const auto& [nome, posts] : canais) {
      auto r = processar_posts(vigia, nome, std::nullopt, posts, monitores, agora, OpcoesCiclo{},
                               relatorio);
      EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().mensagem());
      ++canais_gravados;
    }
    fim = true;
  });

  // Marking read one click after another while the phase writes; each one's wait counted in the
  // channels the phase stored meanwhile, up to the moment the command had written (the counter
  // it sets right after its commit).
  std::atomic<std::uint64_t> canais_ao_gravar{0};
  amb.app().ao_chamar = [&](const testes::Chamada& c) {
    if (c.tipo == "contador") canais_ao_gravar = canais_gravados.load();
  };
  struct Medida {
    ResultadoComando resposta;
    std::uint64_t canais;
  };
  std::vector<Medida> medidas;
  while (canais_gravados.load() == 0) std::this_thread::yield();
  while (!fim.load()) {
    const std::uint64_t antes = canais_gravados.load();
    ResultadoComando r = amb.chamar("marcar_vistos");
    const std::uint64_t canais = r ? canais_ao_gravar.load() - antes : 0;
    medidas.push_back({std::move(r), canais});
  }
  ciclo.join();

  ASSERT_GE(medidas.size(), 3u);
  // The channel being written when the command came, and the next one or two that a busy machine
  // lets through before the command's thread runs again: never the phase.
  constexpr std::uint64_t LIMITE = 3;
  static_assert(LIMITE < CANAIS / 4);
  std::uint64_t maior = 0;
  for (const Medida& m : medidas) {
    EXPECT_TRUE(m.resposta.has_value()) << m.resposta.error();
    maior = std::max(maior, m.canais);
  }
  EXPECT_LE(maior, LIMITE) << medidas.size() << " comandos, " << VfsLenta::sincronizacoes()
                           << " sincronizações";
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM canais WHERE ultimo_post = 20"),
            std::vector<std::string>{std::to_string(CANAIS)});
}

}  // namespace
}  // namespace zelvo
