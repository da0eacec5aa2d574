#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "corpus_posts.hpp"
#include "termos_hostis.hpp"
#include "zelvo/core/avaliacao.hpp"

namespace zelvo {
namespace {

constexpr std::int64_t MAX64 = std::numeric_limits<std::int64_t>::max();

MonitorCompilado compilado(MonitorCfg cfg) {
  auto m = compilar_monitor(std::move(cfg));
  EXPECT_TRUE(m) << m.error().mensagem();
  return *m;
}

MonitorCfg produto(std::optional<std::int64_t> preco_max,
                   std::optional<std::uint8_t> desconto = std::nullopt) {
  MonitorCfg m;
  m.id = 42;
  m.nome = "Fone";
  m.casamento.algum = {"fone"};
  m.preco_max = preco_max;
  m.desconto_min_pct = desconto;
  return m;
}

MonitorCfg cupom() {
  MonitorCfg m;
  m.id = 9;
  m.nome = "Cupons";
  m.tipo = TipoMonitor::cupom;
  return m;
}

Analise post(std::optional<std::int64_t> preco, std::optional<std::int64_t> de = std::nullopt) {
  Analise a;
  a.preco = preco;
  a.de = de;
  a.titulo = "Fone JBL — Tune 510BT!";
  return a;
}

const std::string TEXTO = "Fone JBL Tune 510BT";

TEST(AvaliacaoTest, FiltrosComuns) {
  MonitorCfg m = produto(100000);
  m.ativo = false;
  EXPECT_FALSE(avaliar(compilado(m), TEXTO, post(5000)));

  m = produto(100000);
  m.lojas = {Loja::amazon, Loja::kabum};
  Analise a = post(5000);
  EXPECT_FALSE(avaliar(compilado(m), TEXTO, a));  // no store
  a.loja = Loja::shopee;
  EXPECT_FALSE(avaliar(compilado(m), TEXTO, a));
  a.loja = Loja::kabum;
  EXPECT_TRUE(avaliar(compilado(m), TEXTO, a));
  EXPECT_TRUE(avaliar(compilado(produto(100000)), TEXTO, post(5000)));  // any store, or none

  EXPECT_FALSE(avaliar(compilado(produto(100000)), "Caixa de som", post(5000)));  // terms
}

TEST(AvaliacaoTest, ProdutoComCupom) {
  Analise a = post(12000);
  a.cupom.codigos = {"ABC20"};
  a.cupom.valor = 3000;
  a.loja = Loja::amazon;
  const auto r = avaliar(compilado(produto(10000)), TEXTO, a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->preco, 9000);
  EXPECT_EQ(r->motivo, "R$ 90,00 ≤ alvo R$ 100,00; vitrine R$ 120,00 com cupom R$ 30,00");
  EXPECT_EQ(r->chave, "produto:fone jbl tune 510bt");
  EXPECT_EQ(r->titulo, a.titulo);
  EXPECT_EQ(r->monitor_id, 42);
  EXPECT_EQ(r->loja, Loja::amazon);

  a.cupom.minimo = 15000;  // the price is below the coupon's minimum: no coupon, too dear
  EXPECT_FALSE(avaliar(compilado(produto(10000)), TEXTO, a));

  a.ids = {"amazon:B0ABC12345", "amazon:B0XYZ"};
  a.cupom.minimo.reset();
  EXPECT_EQ(avaliar(compilado(produto(10000)), TEXTO, a)->chave, "produto:amazon:B0ABC12345");
}

TEST(AvaliacaoTest, DescontoDoCupom) {
  struct Caso {
    const char* nome;
    std::int64_t preco;
    std::vector<std::string> codigos;
    bool menciona, horario;
    std::optional<std::int64_t> valor, limite, minimo;
    std::optional<std::uint8_t> pct;
    std::int64_t efetivo;
  };
  const Caso casos[] = {
      {"pct capped beats amount", 50000, {"X10A"}, false, false, 1500, 2000, {}, 10, 48000},
      {"pct uncapped", 50000, {"X10A"}, false, false, 1500, {}, {}, 10, 45000},
      {"amount beats pct", 50000, {}, true, false, 8000, {}, {}, 10, 42000},
      {"cap only limits pct", 50000, {}, true, false, 8000, 100, {}, std::nullopt, 42000},
      {"amount equal to price", 5000, {"X10A"}, false, false, 5000, {}, {}, {}, 5000},
      {"amount above price", 5000, {"X10A"}, false, false, 9000, {}, {}, {}, 5000},
      {"time only: D = 0", 5000, {}, false, true, {}, {}, {}, {}, 5000},
      {"no coupon word: not a candidate", 5000, {}, false, false, 1000, {}, {}, {}, 5000},
      {"minimum met", 20000, {}, true, false, 1000, {}, 20000, {}, 19000},
      {"pct truncates", 999, {"X10A"}, false, false, {}, {}, {}, 15, 850},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    Analise a = post(c.preco);
    a.cupom.codigos = c.codigos;
    a.cupom.menciona_cupom = c.menciona;
    a.cupom.horario_marcado = c.horario;
    a.cupom.valor = c.valor;
    a.cupom.limite = c.limite;
    a.cupom.minimo = c.minimo;
    a.cupom.pct = c.pct;
    const auto r = avaliar(compilado(produto(MAX64)), TEXTO, a);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->preco, c.efetivo);
    EXPECT_EQ(r->motivo.find("vitrine") != std::string::npos, c.efetivo != c.preco);
  }
}

TEST(AvaliacaoTest, DescontoMinimo) {
  const auto m26 = compilado(produto(std::nullopt, 26));
  const auto r = avaliar(m26, TEXTO, post(14900, 20000));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->motivo, "26% de desconto");  // 25.5 rounded half up
  EXPECT_EQ(r->preco, 14900);

  // The discount is measured on the post's own price, never on the price after the coupon.
  Analise com_cupom = post(14900, 20000);
  com_cupom.cupom.codigos = {"ABC20"};
  com_cupom.cupom.valor = 5000;
  EXPECT_FALSE(avaliar(compilado(produto(std::nullopt, 27)), TEXTO, com_cupom));
  const auto c = avaliar(m26, TEXTO, com_cupom);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->motivo, "26% de desconto; vitrine R$ 149,00 com cupom R$ 50,00");
  EXPECT_EQ(c->preco, 9900);

  EXPECT_FALSE(avaliar(m26, TEXTO, post(14900)));         // no former price
  EXPECT_FALSE(avaliar(m26, TEXTO, post(14900, 14900)));  // not above the price
  EXPECT_FALSE(avaliar(m26, TEXTO, post(std::nullopt)));  // no price at all

  const auto ambos = avaliar(compilado(produto(15000, 20)), TEXTO, post(14900, 20000));
  ASSERT_TRUE(ambos);
  EXPECT_EQ(ambos->motivo, "R$ 149,00 ≤ alvo R$ 150,00; 26% de desconto");
}

TEST(AvaliacaoTest, ContasSemEstouro) {
  // Amounts as large as ler_valor reads: pct × R and (F − R) × 100 do not fit in 64 bits.
  Analise a = post(MAX64 - 1);
  a.cupom.codigos = {"ABC20"};
  a.cupom.pct = 50;
  auto r = avaliar(compilado(produto(MAX64)), TEXTO, a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->preco, (MAX64 - 1) - (MAX64 - 1) / 2);
  EXPECT_NE(r->motivo.find("com cupom R$ 46.116.860.184.273.879,03"), std::string::npos)
      << r->motivo;

  // (F − R) × 100 + ⌊F/2⌋ over F for F near the top of the range: 50% exactly.
  const std::int64_t f = MAX64 - 1;  // even
  r = avaliar(compilado(produto(std::nullopt, 50)), TEXTO, post(f / 2, f));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->motivo, "50% de desconto");
  EXPECT_FALSE(avaliar(compilado(produto(std::nullopt, 51)), TEXTO, post(f / 2, f)));
}

TEST(AvaliacaoTest, MonitorDeCupom) {
  Analise a = post(12000);
  a.cupom.menciona_cupom = true;
  a.cupom.valor = 2000;
  a.loja = Loja::shopee;
  const auto m = compilado(cupom());
  EXPECT_FALSE(avaliar(m, TEXTO, a));  // a price and no code: a product post

  a.cupom.codigos = {"ABC20"};
  auto r = avaliar(m, TEXTO, a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->motivo, "R$ 20,00 OFF · código ABC20");
  EXPECT_EQ(r->preco, std::nullopt);
  EXPECT_EQ(r->chave, "cupom:ABC20");
  EXPECT_EQ(r->monitor_id, 9);
  EXPECT_EQ(r->loja, Loja::shopee);

  Analise sem_preco = post(std::nullopt);
  sem_preco.cupom.menciona_cupom = true;
  sem_preco.cupom.pct = 10;
  r = avaliar(m, TEXTO, sem_preco);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->chave, "cupom:?:0:10:0");
  EXPECT_EQ(r->motivo, "10% OFF");

  sem_preco.cupom.menciona_cupom = false;  // an amount without a coupon word is no coupon post
  EXPECT_FALSE(avaliar(m, TEXTO, sem_preco));
}

TEST(AvaliacaoTest, TodosOsMotivosDeCupom) {
  Analise a = post(std::nullopt);
  a.cupom = CupomInfo{};
  a.cupom.valor = 4000;
  a.cupom.pct = 15;
  a.cupom.minimo = 29900;
  a.cupom.limite = 5000;
  a.cupom.horario_marcado = true;
  a.cupom.cartao = "itaú";
  a.cupom.codigos = {"ZED40", "ABC15"};
  const auto r = avaliar(compilado(cupom()), TEXTO, a);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->motivo,
            "R$ 40,00 OFF · 15% OFF · mínimo R$ 299,00 · limite R$ 50,00 · horário marcado · "
            "exige cartão itaú · código ZED40, ABC15");
  EXPECT_EQ(r->chave, "cupom:ABC15|ZED40");
}

TEST(AvaliacaoTest, MinimosDoCupom) {
  struct Caso {
    std::optional<std::uint8_t> min_pct;
    std::optional<std::int64_t> min_reais;
    bool avisar_horario;
    std::optional<std::uint8_t> pct;
    std::optional<std::int64_t> valor;
    bool horario;
    bool dispara;
  };
  const Caso casos[] = {
      {15, {}, false, 10, {}, false, false},
      {15, {}, true, 10, {}, true, true},  // announced time rescues it
      {15, {}, false, 10, {}, true, false},
      {15, {}, false, 15, {}, false, true},
      {{}, 2000, false, {}, 1999, false, false},
      {{}, 2000, false, {}, 2000, false, true},
      {15, 2000, false, 5, 2500, false, true},  // either minimum suffices
      {15, 2000, false, {}, {}, false, false},
      {{}, {}, false, {}, {}, false, true},  // no minimum: any coupon post
  };
  for (const Caso& c : casos) {
    MonitorCfg cfg = cupom();
    cfg.cupom_min_pct = c.min_pct;
    cfg.cupom_min_reais = c.min_reais;
    cfg.avisar_horario_marcado = c.avisar_horario;
    Analise a = post(std::nullopt);
    a.cupom.codigos = {"ABC20"};
    a.cupom.pct = c.pct;
    a.cupom.valor = c.valor;
    a.cupom.horario_marcado = c.horario;
    const auto r = avaliar(compilado(cfg), TEXTO, a);
    EXPECT_EQ(r.has_value(), c.dispara);
    if (r && c.horario) {
      EXPECT_NE(r->motivo.find("horário marcado"), std::string::npos);
    }
  }
}

TEST(AvaliacaoTest, TextoPreparadoDaOMesmoResultado) {
  MonitorCfg m = produto(20000);
  m.casamento = {{"re:jbl|sony"}, {"fone"}, {"usado!"}};
  const auto mc = compilado(m);
  for (const std::string texto : {"Fone JBL Tune 510BT", "Fone Sony usado", "Fone Xiaomi", ""}) {
    const Analise a = analisar(texto + " R$ 150", {});
    EXPECT_EQ(avaliar(mc, texto, a), avaliar(mc, TextoPost(texto), a)) << texto;
  }
}

// The corpus against a thousand monitors of every shape, as posts_corpus_alertas.txt holds it:
// one line for each post and alert, with the places of the monitors that give it. The conditions
// are checked before the terms; a monitor that either rules out gives no line.
TEST(AvaliacaoTest, OCorpusContraMilMonitoresDaOsAlertasGuardados) {
  const std::vector<corpus::Post> posts = corpus::ler_posts(ZELVO_FIXTURES "/posts_corpus.txt");
  const std::vector<std::string> esperadas =
      corpus::ler_linhas(ZELVO_FIXTURES "/posts_corpus_alertas.txt");
  ASSERT_GE(posts.size(), 200u);
  std::vector<MonitorCompilado> monitores;
  for (MonitorCfg& c : corpus::monitores(1000)) monitores.push_back(compilado(std::move(c)));
  monitores[7].cfg.ativo = false;
  std::vector<std::string> obtidas;
  std::size_t disparos = 0, de_cupom = 0;
  for (std::size_t k = 0; k < posts.size(); ++k) {
    const corpus::Post& p = posts[k];
    const Analise a = analisar(p.texto, p.links);
    const TextoPost texto(p.texto);
    // The alerts of this post in the order first given, each with its monitors' places.
    std::vector<std::pair<std::string, std::string>> deste_post;
    for (std::size_t i = 0; i < monitores.size(); ++i) {
      const MonitorCompilado& m = monitores[i];
      const auto alerta = avaliar(m, texto, a);
      ASSERT_EQ(avaliar(m, p.texto, a), alerta) << m.cfg.nome << ": " << p.texto;
      if (!m.cfg.ativo) {
        EXPECT_FALSE(alerta);
      }
      if (!alerta) continue;
      EXPECT_EQ(alerta->monitor_id, m.cfg.id);
      ++disparos;
      de_cupom += m.cfg.tipo == TipoMonitor::cupom;
      const std::string linha = std::to_string(k) + " " + corpus::descrever(*alerta);
      auto it = std::find_if(deste_post.begin(), deste_post.end(),
                             [&](const auto& par) { return par.first == linha; });
      if (it == deste_post.end()) {
        deste_post.emplace_back(linha, std::to_string(i));
      } else {
        it->second += "," + std::to_string(i);
      }
    }
    for (const auto& [linha, lugares] : deste_post) {
      obtidas.push_back(linha + " monitores=" + lugares);
    }
  }
  ASSERT_EQ(obtidas.size(), esperadas.size());
  for (std::size_t j = 0; j < obtidas.size(); ++j) EXPECT_EQ(obtidas[j], esperadas[j]);
  // Both kinds fire somewhere, or the file would only cover "none".
  EXPECT_GT(de_cupom, 0u);
  EXPECT_GT(disparos, de_cupom);
}

// The repeat of 30 words once overflowed the search's workspace on this short post, and the post
// counted as without the term: an alert that the "nenhum" term was there to block.
TEST(AvaliacaoTest, TermoNenhumComRepeticaoDePalavrasBloqueiaOPostCurto) {
  MonitorCfg m = produto(300000);
  m.nome = "iPhone";
  m.casamento = {{"iphone"}, {}, {"re:(\\w+ ?){1,30}usado"}};
  const std::string& texto = hostis::POST_USADO;
  ASSERT_EQ(texto.size(), 98u);
  const Analise a = analisar(texto, {});
  std::vector<TermoIndecidido> indecididos;
  EXPECT_EQ(avaliar(compilado(m), texto, a, indecididos), std::nullopt);
  EXPECT_EQ(avaliar(compilado(m), TextoPost(texto), a, indecididos), std::nullopt);
  EXPECT_TRUE(indecididos.empty());
  // Without that term the post fires: the term is what blocks it.
  m.casamento.nenhum.clear();
  const auto alerta = avaliar(compilado(m), texto, a);
  ASSERT_TRUE(alerta);
  EXPECT_EQ(alerta->motivo, "R$ 1.999,00 ≤ alvo R$ 3.000,00");
}

// A term whose search runs past its budget is not known to be there or not. It must never let
// through an alert it could have blocked: present in "nenhum", absent in "todos" and "algum". It is
// reported only when nothing read on the post rules the post out anyway.
TEST(AvaliacaoTest, TermoIndecidivelNuncaDaAlertaQuePoderiaBloquear) {
  const std::string pesado = "re:(a+)+b";
  const std::string texto = std::string(1'000, 'a') + "xaab fone R$ 150";
  struct Caso {
    const char* nome;
    CasamentoCfg casamento;
    std::int64_t preco_max;
    bool alerta;
    bool relatado;
  };
  const Caso casos[] = {
      {"nenhum", {{"fone"}, {}, {pesado}}, 20000, false, true},
      {"nenhum, e outro nenhum presente", {{"fone"}, {}, {pesado, "fone"}}, 20000, false, false},
      {"nenhum, e o algum ausente", {{"radio"}, {}, {pesado}}, 20000, false, false},
      {"todos", {{"fone"}, {pesado}, {}}, 20000, false, true},
      {"todos, e outro todos ausente", {{}, {pesado, "radio"}, {}}, 20000, false, false},
      {"algum sozinho", {{pesado}, {}, {}}, 20000, false, true},
      {"algum, e outro algum ausente", {{pesado, "radio"}, {}, {}}, 20000, false, true},
      {"algum, e outro algum presente", {{pesado, "fone"}, {}, {}}, 20000, true, false},
      {"nenhum, mas o preço passa do teto", {{"fone"}, {}, {pesado}}, 10000, false, false},
  };
  const Analise a = analisar(texto, {});
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    MonitorCfg cfg = produto(c.preco_max);
    cfg.casamento = c.casamento;
    const MonitorCompilado m = compilado(cfg);
    std::vector<TermoIndecidido> indecididos, do_texto;
    EXPECT_EQ(avaliar(m, TextoPost(texto), a, indecididos).has_value(), c.alerta);
    EXPECT_EQ(avaliar(m, texto, a, do_texto).has_value(), c.alerta);
    EXPECT_EQ(avaliar(m, texto, a).has_value(), c.alerta);
    EXPECT_EQ(do_texto, indecididos);
    if (c.relatado) {
      ASSERT_EQ(indecididos, std::vector<TermoIndecidido>{{pesado}});
    } else {
      EXPECT_TRUE(indecididos.empty());
    }
  }
  EXPECT_EQ(TermoIndecidido{pesado}.mensagem(),
            "a busca do termo \"re:(a+)+b\" passou do limite num post, que ficou sem alerta");
}

}  // namespace
}  // namespace zelvo
