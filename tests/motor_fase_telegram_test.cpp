/*
 * Runs the Telegram phase of a cycle against pages served by a test HTTPS server and checks two
 * results against each other: the report it returns and what it leaves in a temporary database. A
 * test registers a channel, then the page for it, then runs the phase at an instant of its choice.
 * Because time is passed in, rests and age limits are checked without waiting. State carries over
 * between runs in one test through the channel rows, chiefly the last post id and the end of a
 * rest. The final test replaces the reader functions to force failures that a page cannot cause.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "zelvo/fontes/interno.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/ciclo.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;
using testes::PostFalso;

// Post ages, rest ends and reading instants are offsets from this fixed value, so results do not
// depend on the wall clock.
const Instante AGORA = sys_days{2026y / 3 / 1} + 12h;

// A post that a monitor for "televisor" matches, priced below its ceiling.
PostFalso post_tv(std::int64_t id, std::string produto = "B0TV000001") {
  // The alert key contains the product code from the link: posts with the same code are the same
  // deal, posts with different codes are separate alerts.
  return PostFalso{id,
                   "Televisor Samsung 50 polegadas 4K\nPor R$ 2.199,00 no Pix",
                   AGORA - 5min,
                   {"https://www.amazon.com.br/dp/" + produto}};
}

// An empty `quando` gives a post without a date. The post has a price but no links.
PostFalso post_qualquer(std::int64_t id, std::optional<Instante> quando = AGORA - 5min) {
  return PostFalso{id, "Panela de pressão por R$ 89,90", quando, {}};
}

class FaseTelegram : public ::testing::Test {
 protected:
  // The agent takes its options from the server that is already running, so it can reach the test
  // pages.
  void SetUp() override {
    banco_.emplace(tmp_.abrir());
    agente_.emplace(interno::agente_navegador(srv_.opcoes_agente()));
  }

  Banco& banco() { return *banco_; }

  // Without `ultimo_post` the channel stays never read and its posts are chosen by age; with it, a
  // reading one hour old is recorded and posts are chosen by id. A failed ASSERT here leaves only
  // this helper, not the calling test.
  void canal(const std::string& nome, std::optional<std::int64_t> ultimo_post = std::nullopt) {
    ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) { return inserir_canal(t, nome); }));
    if (ultimo_post) {
      ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) {
        return registrar_leitura_canal(t, nome, *ultimo_post, AGORA - 1h);
      }));
    }
  }

  // Calling this again for a name replaces its former answer, which is how a refusing channel
  // later becomes readable.
  void pagina(const std::string& nome, const std::vector<PostFalso>& posts,
              milliseconds atraso = 0ms) {
    srv_.responder("/s/" + nome,
                   testes::Resposta(testes::pagina_telegram(nome, posts)).com_atraso(atraso));
  }

  // Returns a fresh copy from the database, so call it again after each run. An absent channel
  // marks the test as failed and gives an empty record.
  Canal ler(const std::string& nome) {
    auto canais = ler_canais(banco());
    EXPECT_TRUE(canais);
    for (const Canal& c : *canais) {
      if (c.nome == nome) return c;
    }
    ADD_FAILURE() << "canal ausente: " << nome;
    return {};
  }

  // For runs that must succeed. An error is recorded as a test failure and an empty report is
  // returned, so a test that expects the phase itself to fail calls fase_telegram directly.
  Relatorio rodar(Instante agora = AGORA) {
    auto r = fase_telegram(banco(), *agente_, agora, OpcoesCiclo{});
    EXPECT_TRUE(r) << (r ? "" : r.error().mensagem());
    return r ? std::move(*r) : Relatorio{};
  }

  // Reaches the database below the store's own functions, which lets a test plant a trigger that
  // makes a chosen insert fail.
  void sql(const std::string& comando) {
    char* erro = nullptr;
    ASSERT_EQ(sqlite3_exec(testes::nativo(banco()), comando.c_str(), nullptr, nullptr, &erro),
              SQLITE_OK)
        << (erro ? erro : "");
  }

  // Members are destroyed in reverse order, so the agent and the database go before the temporary
  // store and the server they depend on.
  testes::ServidorHttps srv_;
  testes::BancoTemporario tmp_;
  std::optional<Banco> banco_;
  // Optional so that SetUp can build it late and a test can replace it with an agent that has
  // other limits.
  std::optional<Agente> agente_;
};

TEST_F(FaseTelegram, LeOsCanaisEmParalelo) {
  const std::vector<std::string> nomes = {"canalum",     "canaldois",  "canaltres",
                                          "canalquatro", "canalcinco", "canalseis"};
  // Each request is held until all six have arrived (at most 10 s), then answered after 1 s:
  // only reads that are all in flight at once can meet there, whatever the machine's load.
  std::mutex m;
  std::condition_variable cv;
  // Guarded by the mutex; it is also the condition the waiting handlers test.
  std::size_t chegaram = 0;
  std::atomic<std::size_t> juntos{0};
  for (const auto& nome : nomes) {
    canal(nome);
    const std::string corpo = testes::pagina_telegram(nome, {post_qualquer(10)});
    // The page text is copied into the handler because it belongs to one loop turn; the counters
    // are taken by reference because they outlive the run.
    srv_.responder("/s/" + nome, [&, corpo](const testes::Pedido&) {
      std::unique_lock t(m);
      ++chegaram;
      cv.notify_all();
      // Waiting gives up the mutex, so the other handlers can get in and count themselves. On a
      // time-out the predicate is still false and `juntos` stays below six.
      if (cv.wait_for(t, 10s, [&] { return chegaram >= nomes.size(); })) ++juntos;
      return testes::Resposta(corpo).com_atraso(1000ms);
    });
  }
  const auto inicio = steady_clock::now();
  const Relatorio r = rodar();
  const auto duracao = steady_clock::now() - inicio;
  EXPECT_EQ(juntos.load(), nomes.size()) << "the six reads were not in flight at the same time";
  // The lower bound shows that the delay really took place; without it the upper bound would prove
  // nothing.
  EXPECT_GE(duracao, 1000ms);
  // One after the other they would take at least 6 s; the margin is for a loaded machine.
  EXPECT_LT(duracao, 5000ms) << "six channels answering after 1 s each must take about 1 s";
  // Channel-name order, whatever order the reads ended in.
  EXPECT_EQ(r.lidos, (std::vector<std::string>{"canalcinco", "canaldois", "canalquatro",
                                               "canalseis", "canaltres", "canalum"}));
  EXPECT_TRUE(r.falhas.empty());
}

TEST_F(FaseTelegram, FiltraPorUltimoPostEAvancaParaOMaiorDaPagina) {
  canal("comhistoria", 100);
  std::vector<PostFalso> posts;
  // The page holds 26 posts. Ids 95 to 100 are not above the stored 100, which leaves 20. Ten
  // hours is far past the age limit for never-read channels, so keeping them shows that the limit
  // does not apply here.
  for (std::int64_t id = 95; id <= 120; ++id) posts.push_back(post_qualquer(id, AGORA - 10h));
  pagina("comhistoria", posts);
  const Relatorio r = rodar();
  EXPECT_EQ(r.posts_novos, 20u);  // 101 to 120, whatever their age
  EXPECT_EQ(r.lidos, std::vector<std::string>{"comhistoria"});
  EXPECT_EQ(ler("comhistoria").ultimo_post, 120);
  EXPECT_EQ(ler("comhistoria").ultima_leitura, AGORA);
}

TEST_F(FaseTelegram, PaginaSemNadaNovoAindaLimpaErroEDescanso) {
  canal("semnovidade", 500);
  // The rest ended one minute before the run, so the channel is asked again, while the old error
  // and rest end are still stored for the run to clear.
  ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) {
    return registrar_falha_canal(t, "semnovidade", "HTTP 429 em x", AGORA - 1min, AGORA - 20min);
  }));
  // Neither id is above 500, so nothing is new, yet the page was read and counts as a success.
  pagina("semnovidade", {post_qualquer(480), post_qualquer(500)});
  const Relatorio r = rodar();
  EXPECT_EQ(r.posts_novos, 0u);
  EXPECT_EQ(r.lidos, std::vector<std::string>{"semnovidade"});
  const Canal c = ler("semnovidade");
  EXPECT_EQ(c.ultimo_post, 500);
  EXPECT_EQ(c.ultima_leitura, AGORA);
  EXPECT_EQ(c.ultimo_erro, std::nullopt);
  EXPECT_EQ(c.descanso_ate, std::nullopt);
}

TEST_F(FaseTelegram, CanalNuncaLidoSoPegaPostsDosUltimos30Minutos) {
  canal("novinho");
  pagina("novinho", {post_qualquer(7, AGORA - 31min), post_qualquer(8, AGORA - 30min),
                     post_qualquer(9, AGORA - 1min), post_qualquer(10, std::nullopt)});
  const Relatorio r = rodar();
  EXPECT_EQ(r.posts_novos, 2u);  // 8 (exactly 30 minutes old) and 9
  // Post 10 has no date and is not kept, but its id still counts towards the highest on the page.
  EXPECT_EQ(ler("novinho").ultimo_post, 10);

  // Both posts are past the 30 minutes. Their ids must be stored all the same, or the channel
  // would go on counting as never read.
  canal("soantigos");
  pagina("soantigos", {post_qualquer(40, AGORA - 2h), post_qualquer(41, AGORA - 1h)});
  const Relatorio r2 = rodar();
  EXPECT_EQ(ler("soantigos").ultimo_post, 41);  // even though no post was kept
}

TEST_F(FaseTelegram, RecusaDoSiteDescansaQuinzeMinutosOutrasFalhasNao) {
  struct Caso {
    std::string nome;
    int status;
    // Whether the status must put the channel to rest for 15 minutes.
    bool descansa;
  };
  const Caso casos[] = {{"proibido", 403, true},
                        {"muitos", 429, true},
                        {"indisponivel", 503, true},
                        {"inexistente", 404, false},
                        {"quebrado", 500, false}};
  for (const Caso& c : casos) {
    // A known last post lets the test check that a failure does not move it.
    canal(c.nome, 10);
    srv_.responder("/s/" + c.nome, testes::Resposta("nao", c.status));
  }
  canal("vazio");
  // The server answers normally here, but the page has no posts to show: a failure with its own
  // message, and no rest.
  srv_.responder("/s/vazio", testes::Resposta("<html><body>nada</body></html>"));

  const Relatorio r = rodar();
  EXPECT_TRUE(r.lidos.empty());
  // The five statuses in the table plus "vazio".
  ASSERT_EQ(r.falhas.size(), 6u);
  for (const Caso& c : casos) {
    const std::string msg = fmt::format("HTTP {} em https://t.me/s/{}", c.status, c.nome);
    EXPECT_NE(std::find(r.falhas.begin(), r.falhas.end(), std::pair{c.nome, msg}), r.falhas.end())
        << c.nome;
    const Canal lido = ler(c.nome);
    EXPECT_EQ(lido.ultimo_erro, msg);
    // A failed attempt also records its instant as the last reading.
    EXPECT_EQ(lido.ultima_leitura, AGORA);
    EXPECT_EQ(lido.ultimo_post, 10);
    EXPECT_EQ(lido.descanso_ate, c.descansa ? std::optional(AGORA + 15min) : std::nullopt)
        << c.nome;
  }
  EXPECT_EQ(ler("vazio").ultimo_erro,
            "canal sem prévia pública (privado, inexistente ou prévia desligada)");
  EXPECT_EQ(ler("vazio").descanso_ate, std::nullopt);

  // Within the rest the refusing channels are not asked again; the others are.
  const std::size_t pedidos_antes = srv_.contagem("/s/muitos");
  // One minute before the rest ends. The three failures are the 404, the 500 and the page without
  // posts, all asked again.
  const Relatorio durante = rodar(AGORA + 14min);
  // In name order, although the channels were registered in another order.
  EXPECT_EQ(durante.descansando, (std::vector<std::string>{"indisponivel", "muitos", "proibido"}));
  EXPECT_EQ(durante.falhas.size(), 3u);
  EXPECT_EQ(srv_.contagem("/s/muitos"), pedidos_antes);

  // The rest ends at its instant: a read at exactly that instant goes ahead.
  pagina("muitos", {post_qualquer(11)});
  const Relatorio depois = rodar(AGORA + 15min);
  // Exactly one more request: the run at 14 minutes sent none to this channel.
  EXPECT_EQ(srv_.contagem("/s/muitos"), pedidos_antes + 1);
  EXPECT_NE(std::find(depois.lidos.begin(), depois.lidos.end(), "muitos"), depois.lidos.end());
  EXPECT_EQ(ler("muitos").descanso_ate, std::nullopt);
  EXPECT_EQ(ler("muitos").ultimo_erro, std::nullopt);
}

// A rest end too far ahead of now counts as over, so a wrongly dated row cannot silence a channel
// for long. Each table row gives an offset from now and whether the channel must still rest.
TEST_F(FaseTelegram, DescansoGravadoLongeDemaisNoFuturoJaAcabou) {
  std::vector<std::string> nomes;
  for (const testes::FimDeDescanso& fim : testes::FINS_DE_DESCANSO) {
    // The name uses the list size before the push, so row i of the table belongs to nomes[i] in
    // the checks below.
    const std::string nome = fmt::format("canal{}", nomes.size());
    nomes.push_back(nome);
    canal(nome, 10);
    ASSERT_TRUE(em_transacao(banco(), [&](Transacao& t) {
      return registrar_falha_canal(t, nome, "HTTP 429 em x", AGORA + fim.depois_de_agora,
                                   AGORA - 1min);
    }));
    pagina(nome, {post_qualquer(11)});
  }
  const Relatorio r = rodar();
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    const testes::FimDeDescanso& fim = testes::FINS_DE_DESCANSO[i];
    // Prints the offset with a failed check, which tells the table rows apart.
    SCOPED_TRACE(fim.depois_de_agora.count());
    const bool descansou = std::ranges::find(r.descansando, nomes[i]) != r.descansando.end();
    const bool lido = std::ranges::find(r.lidos, nomes[i]) != r.lidos.end();
    EXPECT_EQ(descansou, fim.descansa);
    EXPECT_EQ(lido, !fim.descansa);
    // The request count backs up the report: a resting channel is not asked at all, the others
    // once.
    EXPECT_EQ(srv_.contagem("/s/" + nomes[i]), fim.descansa ? 0u : 1u);
  }
}

TEST_F(FaseTelegram, PaginaPesadaDemaisEhFalhaSoDaqueleCanal) {
  auto opcoes = srv_.opcoes_agente();
  // 1u << 20 is 1,048,576 bytes, the "1 MiB" quoted in the expected message. The agent is built
  // anew because the one from SetUp has the normal limit.
  opcoes.leitura.memoria = 1u << 20;
  agente_.emplace(interno::agente_navegador(opcoes));
  canal("canalleve");
  pagina("canalleve", {post_qualquer(7)});
  canal("canalpesado");
  std::vector<PostFalso> muitos;
  // Two thousand posts take the reading past the limit, while the one-post page of the other
  // channel stays under it.
  for (std::int64_t id = 1; id <= 2000; ++id) muitos.push_back(post_qualquer(id));
  pagina("canalpesado", muitos);

  const Relatorio r = rodar();
  EXPECT_EQ(r.lidos, std::vector<std::string>{"canalleve"});
  const std::string mensagem =
      "falha de rede em https://t.me/s/canalpesado: página pesada demais para ler: passou de 1 "
      "MiB de memória";
  ASSERT_EQ(r.falhas.size(), 1u);
  EXPECT_EQ(r.falhas[0], (std::pair<std::string, std::string>{"canalpesado", mensagem}));
  EXPECT_EQ(ler("canalpesado").ultimo_erro, mensagem);
  // The site did not refuse, so there is no rest and the next cycle may try again.
  EXPECT_EQ(ler("canalpesado").descanso_ate, std::nullopt);
  EXPECT_EQ(ler("canalleve").ultimo_post, 7);
}

TEST_F(FaseTelegram, InativoENomeInvalidoNaoSaoLidos) {
  canal("desligado");
  ASSERT_TRUE(em_transacao(
      banco(), [&](Transacao& t) { return definir_canal_ativo(t, "desligado", false); }));
  pagina("desligado", {post_qualquer(1)});
  canal("abc");  // too short to be a channel name
  pagina("abc", {post_qualquer(1)});
  canal("bomcanal");
  pagina("bomcanal", {post_qualquer(1)});

  // An inactive channel is left out of the report altogether, while an invalid name is reported as
  // a failure. Neither leads to a request.
  const Relatorio r = rodar();
  EXPECT_EQ(r.lidos, std::vector<std::string>{"bomcanal"});
  ASSERT_EQ(r.falhas.size(), 1u);
  EXPECT_EQ(r.falhas[0].first, "abc");
  EXPECT_EQ(r.falhas[0].second,
            "\"abc\" não é um canal público do Telegram (use t.me/nome ou @nome)");
  EXPECT_TRUE(r.descansando.empty());
  EXPECT_EQ(srv_.contagem("/s/desligado"), 0u);
  EXPECT_EQ(srv_.contagem("/s/abc"), 0u);
  EXPECT_EQ(ler("abc").ultima_leitura, std::nullopt);  // nothing written for it
  EXPECT_EQ(ler("desligado").ultima_leitura, std::nullopt);
}

TEST_F(FaseTelegram, AlertaGravadoUmaVezComLinkOrigemETexto) {
  // Both words occur in the television post, so one post yields one find per monitor.
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  testes::gravar(banco(), testes::monitor_produto("Samsung", {"samsung"}));
  canal("ofertasum");
  canal("ofertasdois");
  // The same deal posted by two channels.
  pagina("ofertasum", {post_tv(21), post_qualquer(22)});
  pagina("ofertasdois", {post_tv(5)});

  const Relatorio r = rodar();
  // Posts 21 and 22 of one channel and post 5 of the other. Post 22 counts as new although no
  // monitor matches it.
  EXPECT_EQ(r.posts_novos, 3u);
  // Two monitors on the first channel's post, then the same two as repeats on the second.
  ASSERT_EQ(r.achados.size(), 4u);
  EXPECT_FALSE(r.achados[0].repetido);
  EXPECT_FALSE(r.achados[1].repetido);
  EXPECT_TRUE(r.achados[2].repetido);
  EXPECT_TRUE(r.achados[3].repetido);
  // A repeat is still reported, but without a stored record.
  EXPECT_FALSE(r.achados[2].gravado);
  // "ofertasdois" comes first by name.
  EXPECT_EQ(r.achados[0].origem, "@ofertasdois https://t.me/ofertasdois/5");
  EXPECT_EQ(r.achados[0].link, "https://www.amazon.com.br/dp/B0TV000001");
  ASSERT_TRUE(r.achados[0].gravado);
  EXPECT_EQ(r.achados[0].gravado->origem, r.achados[0].origem);
  EXPECT_EQ(r.achados[0].gravado->criado_em, AGORA);
  EXPECT_EQ(r.achados[0].texto, r.achados[0].gravado->texto);

  auto alertas = ler_alertas(banco(), 10);
  ASSERT_TRUE(alertas);
  // Four finds but two rows: one per monitor for the shared deal.
  EXPECT_EQ(alertas->size(), 2u);

  // A later cycle with the same pages finds nothing new.
  const Relatorio r2 = rodar(AGORA + 2min);
  // The stored last posts are now 22 and 5, so the same pages hold no higher id.
  EXPECT_EQ(r2.posts_novos, 0u);
  EXPECT_TRUE(r2.achados.empty());
  EXPECT_EQ(ler_alertas(banco(), 10)->size(), 2u);
}

TEST_F(FaseTelegram, LinkDoPostSemLinksEhOEnderecoDoPost) {
  testes::gravar(banco(), testes::monitor_produto("Panela", {"panela"}));
  canal("semlinks");
  pagina("semlinks", {post_qualquer(3)});
  const Relatorio r = rodar();
  ASSERT_EQ(r.achados.size(), 1u);
  // With no link in the post, the address is made from the channel name and the post id.
  EXPECT_EQ(r.achados[0].link, "https://t.me/semlinks/3");
}

TEST_F(FaseTelegram, ErroDoBancoNoMeioDoCanalNaoDeixaNadaPelaMetade) {
  testes::gravar(banco(), testes::monitor_produto("TV", {"televisor"}));
  // "antes" is stored first, by name, and whole; the error comes at the second alert of "depois".
  canal("antes", 1);
  pagina("antes", {post_tv(2, "B0TV000009")});
  canal("depois", 100);
  pagina("depois",
         {post_tv(101, "B0TV000001"), post_tv(102, "B0TV000002"), post_tv(103, "B0TV000003")});
  // ABORT undoes only the failing insert and leaves the transaction open. That the alert of post
  // 101 disappears too shows that the phase rolls back the whole channel.
  sql("CREATE TRIGGER falha_no_meio BEFORE INSERT ON alertas "
      "WHEN NEW.chave LIKE '%b0tv000002%' BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
  auto r = fase_telegram(banco(), *agente_, AGORA, OpcoesCiclo{});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().mensagem().find("disco cheio"), std::string::npos) << r.error().mensagem();
  // Only the alert of "antes": none of the one alert of "depois" stored before the error.
  EXPECT_EQ(testes::linhas(testes::nativo(banco()),
                           "SELECT COUNT(*), SUM(chave LIKE '%b0tv000009%') FROM alertas"),
            std::vector<std::string>{"1|1"});
  // Each channel is stored in its own transaction, so this one keeps its result when the next one
  // fails.
  EXPECT_EQ(ler("antes").ultimo_post, 2);
  // Both values are still those that canal() stored. Had the last post moved, posts 101 to 103
  // would be skipped for good.
  EXPECT_EQ(ler("depois").ultimo_post, 100);
  EXPECT_EQ(ler("depois").ultima_leitura, AGORA - 1h);

  // Once the store can write again the channel is read again, whole.
  sql("DROP TRIGGER falha_no_meio");
  const Relatorio depois = rodar(AGORA + 1min);
  EXPECT_EQ(depois.posts_novos, 3u);
  ASSERT_EQ(depois.achados.size(), 3u);
  // A leftover alert from the failed run would make post 101 a repeat here.
  EXPECT_TRUE(std::ranges::none_of(depois.achados, [](const Achado& a) { return a.repetido; }));
  EXPECT_EQ(ler("depois").ultimo_post, 103);
  // One alert from "antes" and three from "depois".
  EXPECT_EQ(ler_alertas(banco(), 10)->size(), 4u);
}

// A reader that throws, or a reader thread that cannot be started, becomes that channel's
// failure; the other channels are read as usual.
TEST_F(FaseTelegram, LeitorQueLancaOuThreadQueNaoIniciaViramFalhaDoCanal) {
  canal("explode");
  canal("semthread");
  canal("normal");
  pagina("normal", {post_qualquer(4)});
  interno::Leitores leitores = interno::leitores_do_agente(*agente_);
  // Copied before the replacement below, so the new reader calls the original and not itself.
  auto ler_original = leitores.ler;
  leitores.ler = [ler_original](const NomeCanal& nome) {
    if (nome.nome() == "explode") throw std::runtime_error("pane no leitor");
    return ler_original(nome);
  };
  std::atomic<int> iniciadas{0};
  leitores.iniciar = [&iniciadas](std::function<void()> corpo) {
    // The channels are queued by name: explode, normal, semthread.
    if (iniciadas++ == 2) {
      // The same exception std::thread throws when the system cannot start another thread.
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    return std::thread(std::move(corpo));
  };

  auto r = interno::fase_telegram(banco(), leitores, AGORA, OpcoesCiclo{});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->lidos, std::vector<std::string>{"normal"});
  ASSERT_EQ(r->falhas.size(), 2u);
  EXPECT_EQ(r->falhas[0].first, "explode");
  // The text of the exception follows a fixed prefix, so the cause can be seen in the report and
  // in the channel row.
  EXPECT_EQ(r->falhas[0].second, "falha interna na leitura do canal: pane no leitor");
  EXPECT_EQ(r->falhas[1].first, "semthread");
  // Only the prefix is compared, because the rest is the system's error text and varies by
  // platform.
  EXPECT_TRUE(r->falhas[1].second.starts_with("não foi possível iniciar a leitura do canal: "))
      << r->falhas[1].second;
  EXPECT_EQ(ler("explode").ultimo_erro, r->falhas[0].second);
  EXPECT_EQ(ler("explode").descanso_ate, std::nullopt);
  EXPECT_EQ(ler("semthread").ultimo_erro, r->falhas[1].second);
  EXPECT_EQ(ler("normal").ultimo_post, 4);
}

}  // namespace
}  // namespace zelvo
