/*
 * Runs the search phase against a local HTTPS server and a temporary database. Stored monitors
 * supply the search terms; the phase fetches a page for each, filters the deals, stores alerts and
 * returns a report. The tests compare that report with the requests the server saw, the pauses
 * asked of the clock and the rest time kept in the configuration under "descanso_pelando". The
 * current time is passed in, and a fake clock takes the pauses in all but one test, which measures
 * real ones.
 */
#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "zelvo/core/texto.hpp"
#include "zelvo/motor/fase_pelando.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/testes/ciclo.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testes::OfertaFalsa;

// Noon UTC. The expected rest times further down, such as 12:15, are counted from here.
const Instante AGORA = sys_days{2026y / 3 / 1} + 12h;

// Two digits keep one term from being the start of another, as busca1 would be of busca10.
std::string termo(int i) { return fmt::format("busca{:02}", i); }

class FasePelando : public ::testing::Test {
 protected:
  void SetUp() override { banco_.emplace(tmp_.abrir()); }

  Banco& banco() { return *banco_; }

  // Monitors 1..n, each searching for its own word.
  std::vector<std::int64_t> monitores(int n) {
    std::vector<std::int64_t> ids;
    for (int i = 1; i <= n; ++i) {
      ids.push_back(testes::gravar(banco(), testes::monitor_produto(termo(i), {termo(i)})));
    }
    return ids;
  }

  void responder(int i, testes::Resposta resposta) {
    srv_.responder("/busca/" + termo(i), std::move(resposta));
  }
  // A page without deals is still a successful search, so its term is expected in lidos.
  void responder_vazio(int n) {
    for (int i = 1; i <= n; ++i) responder(i, testes::Resposta(testes::pagina_pelando({})));
  }

  // Only the time limit is taken from opcoes. The rest must come from the server's own options, or
  // the agent would not reach the local server.
  ResultadoBanco<Relatorio> rodar(Instante agora = AGORA, interno::OpcoesAgente opcoes = {}) {
    auto base = srv_.opcoes_agente();
    base.tempo_limite = opcoes.tempo_limite;
    return fase_pelando(banco(), interno::agente_identificado(base), agora, relogio_);
  }

  // A failed phase is recorded as a test failure and an empty report is returned, so callers can
  // go on comparing without touching a result that holds no value.
  Relatorio rodar_ok(Instante agora = AGORA) {
    auto r = rodar(agora);
    EXPECT_TRUE(r) << (r ? "" : r.error().mensagem());
    return r ? std::move(*r) : Relatorio{};
  }

  std::optional<std::string> descanso() { return *ler_config(banco(), "descanso_pelando"); }

  testes::ServidorHttps srv_;
  testes::BancoTemporario tmp_;
  // Declared after tmp_ and therefore destroyed before it: the database closes while the object it
  // was opened from still exists.
  std::optional<Banco> banco_;
  RelogioFalso relogio_{AGORA};
};

TEST_F(FasePelando, NoMaximoVinteBuscasUmaAposAOutraComPausa) {
  monitores(25);
  responder_vazio(25);
  const Relatorio r = rodar_ok();
  // The five monitors beyond the limit are left out silently: they are neither read nor listed as
  // failures.
  ASSERT_EQ(r.lidos.size(), 20u);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(r.lidos[i - 1], "pelando:" + termo(i));
  EXPECT_TRUE(r.falhas.empty());
  EXPECT_EQ(r.posts_novos, 0u);
  const auto pedidos = srv_.pedidos();
  ASSERT_EQ(pedidos.size(), 20u);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(pedidos[i - 1].caminho, "/busca/" + termo(i));
  // Twenty searches have 19 gaps. A pause before the first or after the last would make the count
  // 20.
  EXPECT_EQ(relogio_.sonos(), std::vector<Relogio::Duracao>(19, 1500ms));
}

TEST_F(FasePelando, RitmoRealNuncaDuasBuscasAoMesmoTempo) {
  monitores(3);
  std::mutex m;
  std::vector<steady_clock::time_point> chegadas;
  std::atomic<int> em_curso{0};
  std::atomic<int> maximo{0};
  for (int i = 1; i <= 3; ++i) {
    srv_.responder("/busca/" + termo(i), [&](const testes::Pedido&) {
      // The counter goes up on entry and down before the answer, so a second request arriving
      // within the 100 ms below would see 2 here.
      const int agora = ++em_curso;
      maximo = std::max(maximo.load(), agora);
      {
        // The handler may run on the server's own threads, so the shared list is locked.
        std::lock_guard t(m);
        chegadas.push_back(steady_clock::now());
      }
      std::this_thread::sleep_for(100ms);
      --em_curso;
      return testes::Resposta(testes::pagina_pelando({}));
    });
  }
  // No clock is passed, so the default one is used and the pauses really take time.
  auto r = fase_pelando(banco(), interno::agente_identificado(srv_.opcoes_agente()), AGORA);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lidos.size(), 3u);
  ASSERT_EQ(chegadas.size(), 3u);
  EXPECT_EQ(maximo.load(), 1);
  for (std::size_t i = 1; i < chegadas.size(); ++i) {
    // The pause comes after the previous answer, so the gap is at least pause plus answer time.
    EXPECT_GE(chegadas[i] - chegadas[i - 1], 1600ms);
  }
}

TEST_F(FasePelando, RecusaDescansaTudoQuinzeMinutosEOutrasFalhasSeguemAdiante) {
  struct Caso {
    int status;
    bool descansa;
  };
  // 403, 429 and 503 count as a refusal by the site: the phase stops and stores a rest. A 500
  // concerns that one search only, so the other nine are still read and no rest is stored.
  for (const Caso c : {Caso{403, true}, Caso{429, true}, Caso{503, true}, Caso{500, false}}) {
    SCOPED_TRACE(c.status);
    // Each status gets its own server and database; a rest stored by one row would otherwise keep
    // the next from searching.
    testes::ServidorHttps srv;
    testes::BancoTemporario tmp;
    Banco banco = tmp.abrir();
    for (int i = 1; i <= 10; ++i) {
      testes::gravar(banco, testes::monitor_produto(termo(i), {termo(i)}));
      srv.responder("/busca/" + termo(i), testes::Resposta(testes::pagina_pelando({})));
    }
    // Replaces the good answer the loop gave to the third term, so two searches succeed before the
    // failure.
    srv.responder("/busca/" + termo(3), testes::Resposta("recusado", c.status));
    const Agente agente = interno::agente_identificado(srv.opcoes_agente());
    RelogioFalso relogio(AGORA);

    auto r = fase_pelando(banco, agente, AGORA, relogio);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->falhas.size(), 1u);
    EXPECT_EQ(r->falhas[0].first, "pelando:busca03");
    EXPECT_EQ(r->falhas[0].second,
              fmt::format("HTTP {} em https://www.pelando.com.br/busca/busca03", c.status));
    const auto guardado = *ler_config(banco, "descanso_pelando");
    if (c.descansa) {
      EXPECT_EQ(r->lidos, (std::vector<std::string>{"pelando:busca01", "pelando:busca02"}));
      // Term 4 would be the next search and term 10 the last; neither may be asked for after a
      // refusal.
      EXPECT_EQ(srv.contagem("/busca/" + termo(4)), 0u);
      EXPECT_EQ(srv.contagem("/busca/" + termo(10)), 0u);
      EXPECT_EQ(guardado, texto_instante_completo(AGORA + 15min));
      EXPECT_EQ(guardado, "2026-03-01T12:15:00+00:00");

      // Within the rest no request at all; the rest is over at its instant.
      const std::size_t antes = srv.pedidos().size();
      // One second before the end the rest still holds. At exactly 15 minutes, below, it is over,
      // so the end instant is not part of it.
      auto durante = fase_pelando(banco, agente, AGORA + 14min + 59s, relogio);
      ASSERT_TRUE(durante);
      EXPECT_EQ(durante->descansando, std::vector<std::string>{"pelando"});
      EXPECT_TRUE(durante->lidos.empty());
      EXPECT_TRUE(durante->falhas.empty());
      EXPECT_EQ(srv.pedidos().size(), antes);
      auto depois = fase_pelando(banco, agente, AGORA + 15min, relogio);
      ASSERT_TRUE(depois);
      EXPECT_TRUE(depois->descansando.empty());
      // One request from the first run and one from this run; none was made during the rest. Term
      // 3 is still refused here, so only the first search is checked.
      EXPECT_EQ(srv.contagem("/busca/" + termo(1)), 2u);
    } else {
      EXPECT_EQ(r->lidos.size(), 9u);
      EXPECT_EQ(srv.contagem("/busca/" + termo(10)), 1u);
      EXPECT_EQ(guardado, std::nullopt);
    }
  }
}

// Every search asks the same site: behind a silent network each would wait out its own
// time-out. The first failure to reach the site ends the phase and is reported once.
TEST_F(FasePelando, SiteInalcancavelEncerraAFaseNaPrimeiraFalha) {
  struct Caso {
    const char* nome;
    int respondidas;  // searches answered before the one that fails
    bool recusada;    // the connection is refused instead of left unanswered
    const char* erro;
  };
  // In the second row busca01 is answered and busca02 hangs, so the report holds one term read,
  // one failure and one pause. In the third the failure comes from connecting, before a request
  // can be sent.
  for (const Caso c : {Caso{"sem resposta", 0, false, "timeout: global"},
                       Caso{"sem resposta na segunda", 1, false, "timeout: global"},
                       Caso{"conexão recusada", 0, true, "connection failed"}}) {
    SCOPED_TRACE(c.nome);
    testes::ServidorHttps srv;
    testes::BancoTemporario tmp;
    Banco banco = tmp.abrir();
    // The silent answers are cut short when the server stops; the time-out still leaves an
    // answered search ample time on a loaded machine.
    for (int i = 1; i <= 3; ++i) {
      testes::gravar(banco, testes::monitor_produto(termo(i), {termo(i)}));
      srv.responder("/busca/" + termo(i), i <= c.respondidas
                                              ? testes::Resposta(testes::pagina_pelando({}))
                                              : testes::Resposta("mudo").com_atraso(60s));
    }
    auto opcoes = srv.opcoes_agente();
    // Far below the 60 s delay of the silent answers, so these end in a time-out.
    opcoes.tempo_limite = 2000ms;
    // A socket bound and never listening: its port refuses connections and stays ours.
    const int soquete = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(soquete, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    // The address was zeroed, so port 0 is asked for and the system picks a free one; getsockname
    // then tells which.
    ASSERT_EQ(::bind(soquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::getsockname(soquete, reinterpret_cast<sockaddr*>(&endereco), &tamanho), 0);
    // Sends connections meant for the site's host and port to the port that refuses them.
    if (c.recusada) {
      opcoes.conectar_a = {
          fmt::format("www.pelando.com.br:443:127.0.0.1:{}", ntohs(endereco.sin_port))};
    }
    RelogioFalso relogio(AGORA);

    // The socket is closed only after the phase has run. Closed earlier, its port could go to
    // another process that accepts connections.
    auto r = fase_pelando(banco, interno::agente_identificado(opcoes), AGORA, relogio);
    ::close(soquete);
    ASSERT_TRUE(r) << r.error().mensagem();
    std::vector<std::string> lidos;
    for (int i = 1; i <= c.respondidas; ++i) lidos.push_back("pelando:" + termo(i));
    EXPECT_EQ(r->lidos, lidos);
    const std::string falhou = termo(c.respondidas + 1);
    EXPECT_EQ(r->falhas,
              (std::vector<std::pair<std::string, std::string>>{
                  {"pelando:" + falhou,
                   fmt::format("falha de rede em https://www.pelando.com.br/busca/{}: {}", falhou,
                               c.erro)}}));
    // No search after the failure: no pause before one, no request for one.
    EXPECT_EQ(relogio.sonos().size(), static_cast<std::size_t>(c.respondidas));
    // The request that got no answer did reach the server, so it counts as well; a refused
    // connection leaves no request at all.
    EXPECT_EQ(srv.pedidos().size(), static_cast<std::size_t>(c.recusada ? 0 : c.respondidas + 1));
    // Failing to reach the site is not a refusal by it, so the next cycle may try again at once.
    EXPECT_EQ(*ler_config(banco, "descanso_pelando"), std::nullopt);
  }
}

TEST_F(FasePelando, DescansoIlegivelOuPassadoNaoImpedeABusca) {
  monitores(1);
  responder_vazio(1);
  // One text that is no instant, one half a second before now and one exactly now. None may hold
  // the search back.
  for (const char* valor : {"amanhã", "2026-03-01T11:59:59.5+00:00", "2026-03-01T12:00:00Z"}) {
    ASSERT_TRUE(em_transacao(
        banco(), [&](Transacao& t) { return gravar_config(t, "descanso_pelando", valor); }));
    const Relatorio r = rodar_ok();
    EXPECT_EQ(r.lidos, std::vector<std::string>{"pelando:busca01"}) << valor;
    EXPECT_TRUE(r.descansando.empty()) << valor;
  }
  // Read back in any offset: an instant later than now in another zone still rests.
  ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) {
    // 09:05 at offset -03:00 is 12:05 UTC, five minutes after the test's now. Comparing the clock
    // digits alone would take it for the past.
    return gravar_config(t, "descanso_pelando", "2026-03-01T09:05:00-03:00");
  }));
  EXPECT_EQ(rodar_ok().descansando, std::vector<std::string>{"pelando"});
}

TEST_F(FasePelando, DescansoGravadoLongeDemaisNoFuturoJaAcabou) {
  monitores(1);
  responder_vazio(1);
  // Each row gives a distance from now and whether a rest ending there is still honoured. One too
  // far ahead is treated as over, so a wrong stored value cannot stop the searches for good.
  for (const testes::FimDeDescanso& fim : testes::FINS_DE_DESCANSO) {
    SCOPED_TRACE(fim.depois_de_agora.count());
    ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) {
      return gravar_config(t, "descanso_pelando",
                           texto_instante_completo(AGORA + fim.depois_de_agora));
    }));
    // The server is shared by all rows, so requests are counted from here: none during a rest, one
    // otherwise.
    const std::size_t antes = srv_.pedidos().size();
    const Relatorio r = rodar_ok();
    EXPECT_EQ(r.descansando,
              fim.descansa ? std::vector<std::string>{"pelando"} : std::vector<std::string>{});
    EXPECT_EQ(r.lidos, fim.descansa ? std::vector<std::string>{}
                                    : std::vector<std::string>{"pelando:busca01"});
    EXPECT_EQ(srv_.pedidos().size(), antes + (fim.descansa ? 0u : 1u));
  }
}

TEST_F(FasePelando, FiltroDeOfertasEAlertaComChaveOrigemETexto) {
  // Deal 101 is 7 days old, or 10080 minutes, and passes; 102 is one minute older and is dropped.
  // 103 has neither shop nor age and still passes. 104 is recent and has the word, but its last
  // field marks it as ended.
  const auto ids = monitores(1);
  responder(1, testes::Resposta(testes::pagina_pelando({
                   {"101", "Fone busca01 Bluetooth", "R$ 199,90", "Amazon", "7 dias"},
                   {"102", "Fone busca01 velho", "R$ 99,90", "Amazon", "10081 min"},
                   {"103", "Fone busca01 Sem Loja", "R$ 1.299", std::nullopt, std::nullopt},
                   {"104", "Fone busca01 encerrado", "R$ 50,00", "Amazon", "5 min", true},
                   {"105", "Caixa de som", "R$ 80,00", "Amazon", "5 min"},
               })));
  const Relatorio r = rodar_ok();
  EXPECT_EQ(r.posts_novos, 3u);  // 101, 103 and 105 pass the filter; 105 does not match
  ASSERT_EQ(r.achados.size(), 2u);

  const Achado& a = r.achados[0];
  EXPECT_FALSE(a.repetido);
  EXPECT_EQ(a.candidato.monitor_id, ids[0]);
  EXPECT_EQ(a.candidato.chave, "produto:" + normalizar_titulo("Fone busca01 Bluetooth"));
  // Prices are whole centavos: "R$ 199,90" becomes 19990. In "R$ 1.299" below, the dot separates
  // thousands, which gives 129900.
  EXPECT_EQ(a.candidato.preco, 19990);
  EXPECT_EQ(a.candidato.loja, Loja::amazon);
  EXPECT_EQ(a.link, "https://www.pelando.com.br/d/101");
  EXPECT_EQ(a.origem, "Pelando https://www.pelando.com.br/d/101");
  EXPECT_EQ(a.texto, "Fone busca01 Bluetooth");
  ASSERT_TRUE(a.gravado);
  EXPECT_EQ(a.gravado->texto, "Fone busca01 Bluetooth\nR$199,90 \u00b7 Amazon");
  EXPECT_EQ(a.gravado->link, a.link);
  EXPECT_EQ(a.gravado->criado_em, AGORA);

  const Achado& b = r.achados[1];
  EXPECT_EQ(b.candidato.loja, std::nullopt);
  EXPECT_EQ(b.candidato.preco, 129900);
  ASSERT_TRUE(b.gravado);
  // A whole amount is shown without centavos, and a missing shop is spelled out in the text while
  // the candidate keeps an empty value.
  EXPECT_EQ(b.gravado->texto, "Fone busca01 Sem Loja\nR$1.299 \u00b7 loja não informada");

  // The same page in the next cycle: every deal is evaluated again, the store refuses repeats.
  const Relatorio r2 = rodar_ok(AGORA + 30min);
  EXPECT_EQ(r2.achados.size(), 2u);
  EXPECT_TRUE(std::all_of(r2.achados.begin(), r2.achados.end(),
                          [](const Achado& x) { return x.repetido && !x.gravado; }));
  // The limit of 10 is above the two alerts of the first run, so a repeat that was stored would
  // show up here.
  EXPECT_EQ(ler_alertas(banco(), 10)->size(), 2u);
}

TEST_F(FasePelando, DuasBuscasIguaisAvaliamCadaUmaSoOSeuMonitor) {
  const auto a = testes::gravar(banco(), testes::monitor_produto("A", {"geladeira"}));
  const auto b = testes::gravar(banco(), testes::monitor_produto("B", {"geladeira"}));
  srv_.responder("/busca/geladeira",
                 testes::Resposta(testes::pagina_pelando(
                     {{"7", "Geladeira Frost Free", "R$ 2.500,00", "Magalu", "1 h"}})));
  const Relatorio r = rodar_ok();
  EXPECT_EQ(r.lidos, (std::vector<std::string>{"pelando:geladeira", "pelando:geladeira"}));
  // Two searches with one deal each give two finds. If each page were checked against both
  // monitors there would be four.
  ASSERT_EQ(r.achados.size(), 2u);
  EXPECT_EQ(r.achados[0].candidato.monitor_id, a);
  EXPECT_EQ(r.achados[1].candidato.monitor_id, b);
  // New posts are counted per search, so the same deal found by both counts twice.
  EXPECT_EQ(r.posts_novos, 2u);
}

TEST(OfertaComoAnalise, CamposDaOferta) {
  OfertaPelando o;
  o.preco = 4990;
  o.id = "998877";
  o.titulo = "Mouse gamer";
  o.loja = "KaBuM!";
  const Analise a = oferta_como_analise(o);
  EXPECT_EQ(a.preco, 4990);
  EXPECT_EQ(a.de, std::nullopt);
  EXPECT_EQ(a.cupom, CupomInfo{});
  EXPECT_EQ(a.titulo, "Mouse gamer");
  // The prefix names the source, which keeps these ids apart from equal numbers of another one.
  EXPECT_EQ(a.ids, std::vector<std::string>{"pelando:998877"});
  // The shop is matched from its display name, capitals and exclamation mark included; without a
  // name the field stays empty.
  EXPECT_EQ(a.loja, Loja::kabum);
  o.loja = std::nullopt;
  EXPECT_EQ(oferta_como_analise(o).loja, std::nullopt);
}

}  // namespace
}  // namespace zelvo
