// The user's writes during a cycle of many channels on a disk whose syncs are slow: the watcher
// commits one channel after another, and every command still goes through, each waiting about
// one channel's commit rather than the whole storing phase.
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

std::vector<PostTelegram> posts_do_canal(const std::string& canal, Instante agora) {
  std::vector<PostTelegram> posts;
  for (int i = 1; i <= POSTS_POR_CANAL; ++i) {
    PostTelegram p;
    p.canal = canal;
    p.id = i;
    p.url = fmt::format("https://t.me/{}/{}", canal, i);
    p.texto = fmt::format("Televisor {} polegadas\nPor R$ 2.{:03},00 no Pix", 40 + i, i);
    p.links = {fmt::format("https://www.amazon.com.br/dp/B0{}{:04}", canal, i)};
    p.quando = agora - std::chrono::minutes(1);
    posts.push_back(std::move(p));
  }
  return posts;
}

TEST(CicloEmDiscoLento, ComandosAoLadoEsperamNoMaximoUmCanal) {
  VfsLenta disco(std::chrono::milliseconds(15));
  AmbienteComandos amb;
  Banco vigia = abrir_banco(amb.caminho()).value();
  testes::gravar(vigia, testes::monitor_produto("TV", {"televisor"}));
  const Instante agora = std::chrono::system_clock::now();
  std::vector<std::pair<NomeCanal, std::vector<PostTelegram>>> canais;
  for (int i = 0; i < CANAIS; ++i) {
    const std::string nome = fmt::format("canal{:02}", i);
    canais.emplace_back(normalizar_canal(nome).value(), posts_do_canal(nome, agora));
    amb.executar_sql(fmt::format("INSERT INTO canais (nome) VALUES ('{}')", nome));
  }
  const auto monitores = monitores_ativos(vigia).value();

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

  // Commands one after another while the phase writes; each one's wait counted in syncs.
  struct Medida {
    std::string comando;
    ResultadoComando resposta;
    std::uint64_t sincronizacoes;
  };
  std::vector<Medida> medidas;
  while (canais_gravados.load() == 0) std::this_thread::yield();
  for (int i = 0; !fim.load(); ++i) {
    const bool som = i % 2 == 0;
    const std::uint64_t antes = VfsLenta::sincronizacoes();
    ResultadoComando r =
        som ? amb.chamar("definir_som", i % 4 == 0 ? R"({"som":"sino"})" : R"({"som":"plim"})")
            : amb.chamar("marcar_vistos");
    medidas.push_back(
        {som ? "definir_som" : "marcar_vistos", std::move(r), VfsLenta::sincronizacoes() - antes});
  }
  ciclo.join();

  ASSERT_GE(medidas.size(), 3u);
  // A channel's commit and the command's own take a sync or two each (the journal, and now and
  // then a checkpoint of the file behind it); the whole phase takes at least one per channel.
  constexpr std::uint64_t LIMITE = 8;
  static_assert(LIMITE < CANAIS / 2);
  std::uint64_t maior = 0;
  for (const Medida& m : medidas) {
    EXPECT_TRUE(m.resposta.has_value()) << m.comando << ": " << m.resposta.error();
    maior = std::max(maior, m.sincronizacoes);
  }
  EXPECT_LE(maior, LIMITE) << medidas.size() << " comandos";
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM canais WHERE ultimo_post = 20"),
            std::vector<std::string>{std::to_string(CANAIS)});
}

}  // namespace
}  // namespace zelvo
