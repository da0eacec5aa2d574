/*
 * Tests a message queue whose receiver waits until a deadline measured by a clock passed in. A
 * wait ends with a message, with prazo when the deadline passes, or with fechada once the last
 * emitter is gone and the queue is drained. The real clock serves the wake-up tests; a fake one
 * makes the deadline test controllable.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "zelvo/core/fila_mensagens.hpp"

using namespace std::chrono_literals;

namespace zelvo {
namespace {

TEST(FilaMensagens, EntregaEmOrdemEEsperaAteOPrazo) {
  auto [emissor, receptor] = criar_fila<bool>();
  ASSERT_TRUE(emissor.enviar(false));
  ASSERT_TRUE(emissor.enviar(true));
  auto& relogio = relogio_real();
  auto passado = relogio.agora() - 1s;
  // The deadline has already passed, yet queued messages are still delivered: the queue comes
  // before the clock.
  EXPECT_EQ(receptor.receber_ate(passado, relogio), false);
  EXPECT_EQ(receptor.receber_ate(passado, relogio), true);

  auto inicio = std::chrono::steady_clock::now();
  auto r = receptor.receber_ate(relogio.agora() + 50ms, relogio);
  EXPECT_EQ(r, std::unexpected(FimEspera::prazo));
  EXPECT_GE(std::chrono::steady_clock::now() - inicio, 50ms);
}

TEST(FilaMensagens, AcordaQuemEsperaQuandoChegaMensagemDeOutraThread) {
  auto [emissor, receptor] = criar_fila<int>();
  auto& relogio = relogio_real();
  // The copy leaves the outer emitter alive, so the wait can end early only through the message.
  std::jthread outra([e = emissor] {
    std::this_thread::sleep_for(30ms);
    (void)e.enviar(7);
  });
  auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(receptor.receber_ate(relogio.agora() + 10s, relogio), 7);
  // Five seconds is well below the ten-second deadline, so a wait that merely ran out would fail
  // here.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
}

TEST(FilaMensagens, FechaQuandoOUltimoEmissorSaiMasEntregaOQueFicou) {
  auto [emissor, receptor] = criar_fila<int>();
  auto& relogio = relogio_real();
  {
    Emissor<int> copia = emissor;
    Emissor<int> movido = std::move(emissor);
    ASSERT_TRUE(copia.enviar(1));
    ASSERT_FALSE(emissor.enviar(2));  // moved-from: no channel any more
  }
  // Both live emitters died with the block and the original was moved from, so the channel is
  // closed, but message 1 comes out first.
  EXPECT_EQ(receptor.receber_ate(relogio.agora() + 10s, relogio), 1);
  EXPECT_EQ(receptor.receber_ate(relogio.agora() + 10s, relogio),
            std::unexpected(FimEspera::fechada));
}

TEST(FilaMensagens, FechamentoAcordaQuemEspera) {
  auto [emissor, receptor] = criar_fila<bool>();
  auto& relogio = relogio_real();
  // mutable lets the body move the captured emitter into fim, whose destruction closes the channel
  // after 30 ms.
  std::jthread outra([e = std::move(emissor)]() mutable {
    std::this_thread::sleep_for(30ms);
    Emissor<bool> fim = std::move(e);
  });
  auto inicio = std::chrono::steady_clock::now();
  EXPECT_EQ(receptor.receber_ate(relogio.agora() + 10s, relogio),
            std::unexpected(FimEspera::fechada));
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, 5s);
}

TEST(FilaMensagens, EnviarSemReceptorFalhaSemBloquear) {
  auto [emissor, receptor] = criar_fila<bool>();
  { Receptor<bool> fim = std::move(receptor); }
  EXPECT_EQ(emissor.enviar(true), std::unexpected(FilaSemReceptor{}));
}

TEST(FilaMensagens, ComRelogioFalsoOPrazoSoPassaQuandoORelogioAnda) {
  RelogioFalso relogio(std::chrono::system_clock::time_point{});
  auto [emissor, receptor] = criar_fila<bool>();
  auto prazo = relogio.agora() + std::chrono::minutes(2);
  // Starts as true so that the final check cannot pass without the reader having stored its
  // result.
  std::expected<bool, FimEspera> r = true;
  std::atomic<bool> voltou{false};
  std::jthread leitor([&] {
    r = receptor.receber_ate(prazo, relogio);
    voltou = true;
  });
  // Confirms that the reader is waiting for this deadline before the clock moves.
  ASSERT_EQ(relogio.aguardar_espera(0), prazo);
  relogio.avancar(std::chrono::minutes(1));
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(voltou.load()) << "the wait ended before its deadline on the fake clock";
  relogio.avancar(std::chrono::minutes(1));
  // r is not atomic, so it may be read only after the join.
  leitor.join();
  EXPECT_TRUE(voltou.load());
  EXPECT_EQ(r, std::unexpected(FimEspera::prazo));
}

}  // namespace
}  // namespace zelvo
