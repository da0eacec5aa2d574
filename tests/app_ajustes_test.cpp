/*
 * Checks how stored setting texts become usable values, on a temporary database: the digit parser
 * first, then the intervals and switches read together, then the pause flag by itself. The
 * settings tests write through a transaction and read back on the same connection, so each
 * expectation rests on the last write to that key.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/testes/ciclo.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// The range ends at the largest 64-bit value: one more, 18446744073709551616, gives nullopt
// instead of wrapping to 0.
TEST(LerDecimalSemSinal, SoMaisOpcionalEDigitos) {
  EXPECT_EQ(ler_decimal_sem_sinal("7"), 7u);
  EXPECT_EQ(ler_decimal_sem_sinal("+7"), 7u);
  EXPECT_EQ(ler_decimal_sem_sinal("007"), 7u);
  EXPECT_EQ(ler_decimal_sem_sinal("18446744073709551615"), UINT64_MAX);
  for (const char* ruim :
       {"", "+", "-5", " 7", "7 ", "abc", "1e3", "18446744073709551616", "++1"}) {
    EXPECT_EQ(ler_decimal_sem_sinal(ruim), std::nullopt) << ruim;
  }
}

TEST(ConfigTurno, ValoresPadraoELimites) {
  testes::BancoTemporario tmp;
  Banco banco = tmp.abrir();
  // Read before any setting is written, so it pins the defaults; 120 s and 30 return below for
  // texts that do not parse.
  EXPECT_EQ(ler_config_turno(banco), (ConfigTurno{false, 120s, true, 30}));

  struct Caso {
    const char* intervalo;
    seconds esperado;
  };
  // Minutes are clamped to 1 to 60 and then turned into seconds: "0" gives 60 s, "90" gives 3600
  // s.
  for (const Caso c : {Caso{"0", 60s}, Caso{"90", 3600s}, Caso{"+7", 420s}, Caso{"60", 3600s},
                       Caso{"-5", 120s}, Caso{" 7", 120s}, Caso{"abc", 120s}, Caso{"", 120s}}) {
    ASSERT_TRUE(em_transacao(
        banco, [&](Transacao& t) { return gravar_config(t, "intervalo_min", c.intervalo); }));
    EXPECT_EQ(ler_config_turno(banco).intervalo, c.esperado) << c.intervalo;
  }
  struct CasoBusca {
    const char* valor;
    std::uint64_t esperado;
  };
  // The bounds here are 15 and 1440 minutes. "5" rises to 15, but "-20" does not parse and so
  // gives 30.
  for (const CasoBusca c : {CasoBusca{"5", 15}, CasoBusca{"2000", 1440}, CasoBusca{"45", 45},
                            CasoBusca{"x", 30}, CasoBusca{"15", 15}, CasoBusca{"1440", 1440},
                            CasoBusca{"+20", 20}, CasoBusca{"-20", 30}, CasoBusca{"", 30}}) {
    ASSERT_TRUE(em_transacao(
        banco, [&](Transacao& t) { return gravar_config(t, "busca_intervalo_min", c.valor); }));
    EXPECT_EQ(ler_config_turno(banco).busca_intervalo_min, c.esperado) << c.valor;
    EXPECT_EQ(ler_intervalo_busca(banco), c.esperado) << c.valor;
  }
  // Words do not work as switches: "false" leaves the search on and "true" leaves the pause off.
  ASSERT_TRUE(
      em_transacao(banco, [&](Transacao& t) { return gravar_config(t, "busca_lojas", "false"); }));
  ASSERT_TRUE(
      em_transacao(banco, [&](Transacao& t) { return gravar_config(t, "pausado", "true"); }));
  EXPECT_TRUE(ler_config_turno(banco).busca_ativa);
  EXPECT_FALSE(ler_config_turno(banco).pausado);
  ASSERT_TRUE(
      em_transacao(banco, [&](Transacao& t) { return gravar_config(t, "busca_lojas", "0"); }));
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) { return gravar_config(t, "pausado", "1"); }));
  EXPECT_FALSE(ler_config_turno(banco).busca_ativa);
  EXPECT_TRUE(ler_config_turno(banco).pausado);
}

// The pause is on only for the stored text "1": the tray's item starts ticked then alone.
TEST(Pausado, SoOTextoUmMarca) {
  testes::BancoTemporario tmp;
  Banco banco = tmp.abrir();
  EXPECT_FALSE(ler(banco, PAUSADO));
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) { return gravar_config(t, "pausado", "1"); }));
  EXPECT_TRUE(ler(banco, PAUSADO));
  for (const char* v : {"true", " 1", "1 ", "01", "0", ""}) {
    ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) { return gravar_config(t, "pausado", v); }));
    EXPECT_FALSE(ler(banco, PAUSADO)) << '"' << v << '"';
  }
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) { return gravar(t, PAUSADO, true); }));
  // The raw text is checked too, since the reader accepts one spelling.
  EXPECT_EQ(ler_config(banco, "pausado").value(), "1");
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& t) { return gravar(t, PAUSADO, false); }));
  EXPECT_EQ(ler_config(banco, "pausado").value(), "0");
}

}  // namespace
}  // namespace zelvo
