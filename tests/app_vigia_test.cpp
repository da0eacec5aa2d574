#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "zelvo/app/comandos.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/vigia.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/testes/aplicacao_gravadora.hpp"
#include "zelvo/testes/ciclo.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const Instante W0 = sys_days{2026y / 3 / 1} + 12h;

std::string utc(Instante t) { return texto_instante_fracao(t); }

// The watcher thread on a fake clock, over an empty database (a cycle there reads no page), with
// the recording stand-in for the shell.
class Vigia : public ::testing::Test {
 protected:
  void SetUp() override { config_.emplace(tmp_.abrir()); }

  void TearDown() override {
    emissor_.reset();
    if (!thread_.joinable()) return;
    auto fim = std::async(std::launch::async, [this] { thread_.join(); });
    ASSERT_EQ(fim.wait_for(20s), std::future_status::ready) << "the watcher did not end";
  }

  void definir(const char* chave, const char* valor) {
    ASSERT_TRUE(
        em_transacao(*config_, [&](Transacao& tr) { return gravar_config(tr, chave, valor); }));
  }

  void iniciar() {
    t0_ = relogio_.agora();
    auto [emissor, receptor] = criar_fila<AvisoVigia>();
    emissor_.emplace(std::move(emissor));
    thread_ = std::thread([this, receptor = std::move(receptor)]() mutable {
      rodar_vigia(app_, std::move(receptor), tmp_.abrir(), status_, OpcoesVigia{&relogio_, {}});
    });
  }

  // Waits for the watcher's next wait on its channel and returns that wait's deadline.
  Relogio::Ponto turno() {
    auto prazo = relogio_.aguardar_espera(vistas_);
    EXPECT_TRUE(prazo) << "the watcher did not come back to its wait";
    vistas_ = relogio_.esperas();
    return prazo.value_or(Relogio::Ponto{});
  }

  void enviar(AvisoVigia valor) { ASSERT_TRUE(emissor_->enviar(valor)); }

  // Seconds since the start on the fake clock.
  seconds desde_inicio(Relogio::Ponto p) const { return duration_cast<seconds>(p - t0_); }

  Instante parede(seconds s) const { return W0 + s; }

  // Whether the cycle that ended with `fim` ran the store search.
  static bool buscou(const testes::Chamada& fim) {
    return fim.texto("busca_ultima") == fim.texto("ultima");
  }

  testes::BancoTemporario tmp_;
  std::optional<Banco> config_;
  RelogioFalso relogio_{W0};
  StatusCompartilhado status_ = std::make_shared<StatusVigia>();
  testes::AplicacaoGravadora app_{status_.get()};
  std::optional<Emissor<AvisoVigia>> emissor_;
  std::thread thread_;
  std::uint64_t vistas_ = 0;
  Relogio::Ponto t0_{};
};

TEST_F(Vigia, PrimeiroCicloCincoSegundosDepoisEOsOutrosContadosDoInicioDoAnterior) {
  // Every cycle takes 30 s of the fake clock.
  app_.ao_chamar = [this](const testes::Chamada& c) {
    if (c.tipo == "contador") relogio_.avancar(30s);
  };
  iniciar();
  const auto p1 = turno();
  EXPECT_EQ(desde_inicio(p1), 5s);
  EXPECT_EQ(app_.contar("contador"), 0u);
  {
    const auto inicio = app_.chamadas();
    ASSERT_EQ(inicio.size(), 1u);
    EXPECT_EQ(inicio[0].tipo, "status");
    EXPECT_EQ(inicio[0].texto("proxima"), utc(parede(5s)));
    EXPECT_EQ(inicio[0].campo("intervalo_min").como_u64(), 2u);
    EXPECT_EQ(inicio[0].campo("busca_intervalo_min").como_u64(), 30u);
    EXPECT_EQ(inicio[0].campo("busca_ativa").como_booleano(), true);
    EXPECT_EQ(inicio[0].campo("pausado").como_booleano(), false);
    EXPECT_FALSE(inicio[0].rodando());
  }

  relogio_.avancar_ate(p1 - 1s);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(app_.contar("contador"), 0u) << "no cycle before the deadline";

  relogio_.avancar_ate(p1);
  const auto p2 = turno();
  EXPECT_EQ(desde_inicio(p2), 125s);  // from the start of the cycle, not from its end (155 s)
  ASSERT_EQ(app_.fins_de_ciclo().size(), 1u);
  const auto fim1 = app_.fins_de_ciclo()[0];
  EXPECT_FALSE(fim1.rodando());
  EXPECT_EQ(fim1.texto("ultima"), utc(parede(5s)));
  EXPECT_TRUE(buscou(fim1)) << "the first cycle includes the store search";

  // After a cycle the pages get "status" twice: the cycle's end and the next turn.
  const auto chamadas = app_.chamadas();
  ASSERT_GE(chamadas.size(), 2u);
  EXPECT_EQ(chamadas[chamadas.size() - 2].tipo, "status");
  EXPECT_EQ(chamadas.back().tipo, "status");
  EXPECT_EQ(chamadas.back().texto("proxima"), utc(parede(125s)));

  relogio_.avancar_ate(p2);
  const auto p3 = turno();
  EXPECT_EQ(desde_inicio(p3), 245s);
  ASSERT_EQ(app_.fins_de_ciclo().size(), 2u);
  EXPECT_EQ(app_.fins_de_ciclo()[1].texto("ultima"), utc(parede(125s)));
  EXPECT_EQ(app_.fins_de_ciclo()[1].texto("busca_ultima"), utc(parede(5s)));
}

TEST_F(Vigia, IntervaloMenorValeNaHoraMaiorSoNoProximoCiclo) {
  definir("intervalo_min", "60");
  iniciar();
  const auto p1 = turno();
  EXPECT_EQ(desde_inicio(p1), 5s);
  relogio_.avancar_ate(p1);
  const auto p2 = turno();
  EXPECT_EQ(desde_inicio(p2), 5s + 60min);

  relogio_.avancar(10min);
  definir("intervalo_min", "1");
  enviar(AvisoVigia::ajustes_mudaram);
  const auto p3 = turno();
  EXPECT_EQ(desde_inicio(p3), 5s + 11min);  // within 1 minute of that turn
  EXPECT_EQ(app_.contar("contador"), 1u) << "a settings message runs no cycle";
  EXPECT_EQ(app_.chamadas().back().campo("intervalo_min").como_u64(), 1u);

  definir("intervalo_min", "60");
  enviar(AvisoVigia::ajustes_mudaram);
  EXPECT_EQ(turno(), p3) << "a longer interval leaves the pending deadline";
  relogio_.avancar_ate(p3);
  const auto p4 = turno();
  EXPECT_EQ(p4 - p3, 60min);
  EXPECT_EQ(app_.contar("contador"), 2u);
}

// A suspend stops the monotonic clock and not the wall clock: a cycle whose time passed while
// the machine slept runs on resume, with no awake time gone by; a smaller jump brings the cycle
// forward by that much, and a clock put back delays nothing.
TEST_F(Vigia, CicloVencidoPeloRelogioDeParedeRodaSemEsperarOTempoAcordado) {
  iniciar();
  relogio_.avancar_ate(turno());
  const auto p2 = turno();
  ASSERT_EQ(desde_inicio(p2), 125s);
  ASSERT_EQ(app_.fins_de_ciclo().size(), 1u);

  relogio_.saltar_parede(7h);  // suspended for 7 hours at 5 s
  const auto p3 = turno();
  ASSERT_EQ(app_.fins_de_ciclo().size(), 2u);
  EXPECT_EQ(app_.fins_de_ciclo()[1].texto("ultima"), utc(parede(5s) + 7h));
  EXPECT_EQ(desde_inicio(p3), 125s) << "the next one counts from this cycle";
  EXPECT_EQ(app_.chamadas().back().texto("proxima"), utc(parede(125s) + 7h));

  relogio_.saltar_parede(90s);  // 30 s of the wait left by the wall clock
  relogio_.avancar(30s);
  const auto p4 = turno();
  ASSERT_EQ(app_.fins_de_ciclo().size(), 3u);
  EXPECT_EQ(app_.fins_de_ciclo()[2].texto("ultima"), utc(parede(35s) + 7h + 90s));
  EXPECT_EQ(desde_inicio(p4), 155s);

  relogio_.saltar_parede(-1h);  // the clock put back: the awake deadline still holds
  relogio_.avancar_ate(p4);
  turno();
  ASSERT_EQ(app_.fins_de_ciclo().size(), 4u);
  EXPECT_EQ(app_.fins_de_ciclo()[3].texto("ultima"), utc(parede(155s) + 7h + 90s - 1h));
}

// The store search counts its interval on both clocks too: the cycle that runs on resume from a
// suspend longer than the interval searches, with no awake time gone by; a clock put back after
// that delays the next search by nothing, and it comes after the interval of awake time.
TEST_F(Vigia, BuscaVencidaPeloRelogioDeParedeRodaNoCicloDaRetomada) {
  iniciar();
  relogio_.avancar_ate(turno());
  turno();
  relogio_.saltar_parede(7h);  // suspended for 7 hours at 5 s, 5 s after the first search
  const auto p3 = turno();
  auto fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 2u);
  EXPECT_TRUE(buscou(fins[1])) << "the search fell due while the machine slept";
  EXPECT_EQ(fins[1].texto("busca_ultima"), utc(parede(5s) + 7h));

  relogio_.saltar_parede(-1h);  // put back, an hour behind the resume's search
  // Scheduled cycles every 2 minutes from 125 s of awake time; the resume's search was at 5 s.
  relogio_.avancar_ate(p3);
  for (int k = 0; k < 14; ++k) relogio_.avancar_ate(turno());
  turno();
  fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 17u);
  for (std::size_t k = 2; k < fins.size(); ++k) {
    EXPECT_EQ(buscou(fins[k]), k == 16) << "cycle " << k;
  }
  EXPECT_EQ(fins[16].texto("busca_ultima"), utc(parede(5s + 30min) + 7h - 1h));
}

TEST_F(Vigia, PausaPulaOsCiclosAgendadosMasNaoAVarreduraForcada) {
  definir("pausado", "1");
  iniciar();
  const auto p1 = turno();
  EXPECT_EQ(desde_inicio(p1), 5s);
  EXPECT_EQ(app_.chamadas().back().texto("proxima"), "null");
  EXPECT_EQ(app_.chamadas().back().campo("pausado").como_booleano(), true);

  relogio_.avancar_ate(p1);
  const auto p2 = turno();
  EXPECT_EQ(desde_inicio(p2), 125s) << "the deadline still moves on while paused";
  relogio_.avancar_ate(p2);
  const auto p3 = turno();
  EXPECT_EQ(desde_inicio(p3), 245s);
  EXPECT_EQ(app_.contar("contador"), 0u) << "scheduled cycles are skipped, the first included";

  relogio_.avancar(30s);  // 155 s
  enviar(AvisoVigia::escanear_agora);
  const auto p4 = turno();
  EXPECT_EQ(desde_inicio(p4), 275s);
  ASSERT_EQ(app_.fins_de_ciclo().size(), 1u);
  EXPECT_EQ(app_.fins_de_ciclo()[0].texto("ultima"), utc(parede(155s)));
  EXPECT_TRUE(buscou(app_.fins_de_ciclo()[0]));
}

// Paused from the tray or the page while a cycle runs: the status says so at once, the cycle's
// end keeps it, and the watcher's next turn, which reads the setting, agrees.
TEST_F(Vigia, PausaDuranteUmCicloValeNaHoraEAteOFimDele) {
  [[maybe_unused]] auto [canal, receptor] = criar_fila<AvisoVigia>();
  Estado estado{std::move(canal), status_, tmp_.caminho(),
                Envenenavel<Banco>(conexao_dos_comandos(tmp_.abrir()).value())};
  auto pausou = std::make_shared<std::atomic<bool>>(false);
  // The page's pause, on the commands' lane as always; the cycle goes on once it is stored.
  app_.ao_chamar = [this, &estado, pausou](const testes::Chamada& c) {
    if (c.tipo == "status" && c.rodando() && !pausou->exchange(true)) {
      std::promise<ResultadoComando> resposta;
      tratar_comando(ChamadaComando{"definir_pausa", R"({"pausado":true})"},
                     std::shared_ptr<Aplicacao>(std::shared_ptr<void>(), &app_), {&estado, nullptr},
                     Respondedor([&](ResultadoComando r) { resposta.set_value(std::move(r)); }));
      EXPECT_TRUE(resposta.get_future().get().has_value());
    }
  };
  iniciar();
  relogio_.avancar_ate(turno());
  turno();
  const auto chamadas = app_.chamadas();
  const auto item = std::ranges::find(chamadas, std::string("item_pausa"), &testes::Chamada::tipo);
  ASSERT_NE(item, chamadas.end());
  ASSERT_NE(item + 1, chamadas.end());
  const testes::Chamada& na_hora = *(item + 1);
  EXPECT_EQ(na_hora.tipo, "status");
  EXPECT_TRUE(na_hora.rodando()) << "the cycle is still under way";
  EXPECT_EQ(na_hora.campo("pausado").como_booleano(), true);
  EXPECT_EQ(na_hora.texto("proxima"), "null");
  const auto fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 1u);
  EXPECT_EQ(fins[0].campo("pausado").como_booleano(), true) << "the cycle's end keeps the choice";
  EXPECT_EQ(fins[0].texto("proxima"), "null");
  EXPECT_EQ(chamadas.back().campo("pausado").como_booleano(), true);
  EXPECT_EQ(chamadas.back().texto("proxima"), "null");
}

TEST_F(Vigia, VarreduraForcadaEmpurraOProximoCicloUmIntervalo) {
  iniciar();
  relogio_.avancar_ate(turno());
  EXPECT_EQ(desde_inicio(turno()), 125s);
  relogio_.avancar(60s);  // 65 s
  enviar(AvisoVigia::escanear_agora);
  EXPECT_EQ(desde_inicio(turno()), 185s);
  ASSERT_EQ(app_.fins_de_ciclo().size(), 2u);
  const auto fim = app_.fins_de_ciclo()[1];
  EXPECT_EQ(fim.texto("ultima"), utc(parede(65s)));
  EXPECT_TRUE(buscou(fim)) << "a forced cycle always includes the store search";
}

TEST_F(Vigia, DuasVarredurasPedidasDuranteUmCicloDaoDoisCiclosForcados) {
  // Both scan-now messages arrive while the first scheduled cycle runs.
  auto enviado = std::make_shared<std::atomic<bool>>(false);
  app_.ao_chamar = [this, enviado](const testes::Chamada& c) {
    if (c.tipo == "status" && c.rodando() && !enviado->exchange(true)) {
      (void)emissor_->enviar(AvisoVigia::escanear_agora);
      (void)emissor_->enviar(AvisoVigia::escanear_agora);
    }
  };
  iniciar();
  const auto p1 = turno();
  relogio_.avancar_ate(p1);
  // Waits: 1 before the first cycle, 2 and 3 each find a queued message at once, 4 blocks.
  const auto prazo = relogio_.aguardar_espera(3);
  ASSERT_TRUE(prazo) << "the watcher did not come back to its wait";
  EXPECT_EQ(relogio_.esperas(), 4u);
  EXPECT_EQ(app_.contar("contador"), 3u);
  const auto fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 3u);
  // The clock did not move: only a forced cycle searches again at once.
  for (const auto& fim : fins) EXPECT_TRUE(buscou(fim));
  EXPECT_EQ(desde_inicio(*prazo), 125s);
}

TEST_F(Vigia, BuscaDeLojasNoPrimeiroNosForcadosEDepoisDoSeuIntervalo) {
  iniciar();
  // Scheduled cycles at 5 s + k × 2 min; the search interval is 30 minutes.
  for (int k = 0; k <= 16; ++k) relogio_.avancar_ate(turno());
  turno();
  auto fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 17u);
  for (int k = 0; k <= 16; ++k) {
    // 15 × 2 min after the first search exactly 30 minutes have passed.
    EXPECT_EQ(buscou(fins[k]), k == 0 || k == 15) << "cycle " << k;
    if (!buscou(fins[k])) {
      EXPECT_EQ(fins[k].texto("resumo"), "nenhum canal cadastrado");
    }
  }
  EXPECT_EQ(fins[16].texto("busca_ultima"), utc(parede(5s + 15 * 2min)));

  // A forced cycle (at 32 min 15 s) searches and restarts the search interval: the scheduled
  // cycle at 60 min 15 s, 30 minutes after the previous scheduled search, does not search; the
  // one at 62 min 15 s, 30 minutes after the forced one, does.
  relogio_.avancar(10s);
  enviar(AvisoVigia::escanear_agora);
  for (int j = 0; j <= 14; ++j) relogio_.avancar_ate(turno());
  turno();
  fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 33u);
  EXPECT_TRUE(buscou(fins[17]));
  EXPECT_EQ(fins[17].texto("ultima"), utc(parede(32min + 15s)));
  for (int j = 0; j <= 14; ++j) {
    EXPECT_EQ(buscou(fins[18 + j]), j == 14) << "scheduled cycle " << j << " after the forced one";
  }
  EXPECT_EQ(fins[31].texto("ultima"), utc(parede(60min + 15s)));
  EXPECT_EQ(fins[32].texto("busca_ultima"), utc(parede(62min + 15s)));
}

TEST_F(Vigia, BuscaDesligadaNaoRodaNemNoCicloForcado) {
  definir("busca_lojas", "0");
  iniciar();
  relogio_.avancar_ate(turno());
  turno();
  enviar(AvisoVigia::escanear_agora);
  turno();
  const auto fins = app_.fins_de_ciclo();
  ASSERT_EQ(fins.size(), 2u);
  for (const auto& fim : fins) {
    EXPECT_EQ(fim.texto("busca_ultima"), "null");
    EXPECT_EQ(fim.campo("busca_ativa").como_booleano(), false);
    EXPECT_EQ(fim.texto("resumo"), "nenhum canal cadastrado");
  }
}

TEST_F(Vigia, CanalFechadoEncerraAThread) {
  iniciar();
  turno();
  auto fim = std::async(std::launch::async, [this] { thread_.join(); });
  emissor_.reset();
  ASSERT_EQ(fim.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(app_.contar("contador"), 0u);
}

TEST(IniciarVigia, ErroDoBancoVoltaSemThread) {
  testes::BancoTemporario tmp;
  // A folder where the file should be: the database cannot be opened.
  std::filesystem::create_directories(tmp.caminho());
  auto app = std::make_shared<testes::AplicacaoGravadora>();
  auto r = iniciar_vigia(app, tmp.caminho());
  EXPECT_FALSE(r);
  EXPECT_TRUE(app->chamadas().empty());
}

TEST(IniciarVigia, ThreadPublicaOStatusEAcabaQuandoOEmissorSai) {
  testes::BancoTemporario tmp;
  auto app = std::make_shared<testes::AplicacaoGravadora>();
  auto r = iniciar_vigia(app, tmp.caminho());
  ASSERT_TRUE(r) << r.error().mensagem();
  ASSERT_TRUE(app->aguardar("status", 1));
  std::weak_ptr<testes::AplicacaoGravadora> fraco = app;
  StatusCompartilhado status = r->second;
  r->first = Emissor<AvisoVigia>{};  // the last sender goes: the thread ends and lets the shell go
  app.reset();
  const auto limite = steady_clock::now() + 20s;
  while (!fraco.expired() && steady_clock::now() < limite) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(fraco.expired());
  EXPECT_FALSE(status->travar().value()->rodando);
}

}  // namespace
}  // namespace zelvo
