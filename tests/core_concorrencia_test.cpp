/*
 * Runs the same posts and monitors through analysis and evaluation on eight threads at once and
 * compares every result with a single-threaded run. Results are stored by post index, so the
 * differing start points do not affect the comparison.
 */
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "corpus_posts.hpp"
#include "zelvo/core/analise.hpp"
#include "zelvo/core/avaliacao.hpp"

namespace zelvo {
namespace {

using Resultado = std::vector<std::vector<std::optional<AlertaCandidato>>>;

struct Rodada {
  std::vector<Analise> analises;
  Resultado alertas;  // per post, per monitor
};

Rodada rodar(const std::vector<corpus::Post>& posts, const std::vector<MonitorCompilado>& ms,
             std::size_t deslocamento, bool texto_preparado) {
  Rodada r;
  r.analises.resize(posts.size());
  r.alertas.resize(posts.size());
  // Each thread starts at a different post so that first uses of the fixed patterns collide.
  for (std::size_t k = 0; k < posts.size(); ++k) {
    const std::size_t i = (k + deslocamento) % posts.size();
    r.analises[i] = analisar(posts[i].texto, posts[i].links);
    const TextoPost preparado(posts[i].texto);
    for (const MonitorCompilado& m : ms) {
      r.alertas[i].push_back(texto_preparado ? avaliar(m, preparado, r.analises[i])
                                             : avaliar(m, posts[i].texto, r.analises[i]));
    }
  }
  return r;
}

TEST(ConcorrenciaTest, OitoThreadsDaoOMesmoQueUma) {
  const auto posts = corpus::ler_posts(ZELVO_FIXTURES "/posts_corpus.txt");
  ASSERT_GE(posts.size(), 200u);
  std::vector<MonitorCompilado> ms;
  for (MonitorCfg& c : corpus::monitores(30)) {
    auto m = compilar_monitor(std::move(c));
    ASSERT_TRUE(m) << m.error().mensagem();
    ms.push_back(std::move(*m));
  }

  // Sized before the threads start: each one writes only its own element, and the vector never
  // reallocates under them.
  std::vector<Rodada> rodadas(8);
  {
    // The jthread destructors join at the end of this scope, so the results are complete before
    // they are read.
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < rodadas.size(); ++t) {
      // Even threads evaluate prepared text and odd ones raw text, so equality with base also
      // shows that both overloads agree.
      threads.emplace_back([&, t] { rodadas[t] = rodar(posts, ms, t * 37, t % 2 == 0); });
    }
  }
  // Runs after the threads; run earlier, it would perform the first uses of the patterns alone.
  const Rodada base = rodar(posts, ms, 0, false);

  std::size_t alertas = 0;
  for (const auto& por_post : base.alertas) {
    for (const auto& a : por_post) alertas += a.has_value();
  }
  EXPECT_GT(alertas, 50u);  // the corpus and the monitors must actually exercise evaluation

  for (std::size_t t = 0; t < rodadas.size(); ++t) {
    EXPECT_EQ(rodadas[t].analises, base.analises) << "thread " << t;
    EXPECT_EQ(rodadas[t].alertas, base.alertas) << "thread " << t;
  }
}

}  // namespace
}  // namespace zelvo
