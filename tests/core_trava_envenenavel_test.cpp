/*
 * Checks a value kept behind a lock that refuses later holders once an exception has unwound one
 * of them. Locking gives an optional guard, so the first * reaches the guard and the second the
 * value.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "zelvo/core/trava_envenenavel.hpp"

namespace zelvo {
namespace {

TEST(TravaEnvenenavel, GuardaDaAcessoEMostraQuandoEstaOcupada) {
  Envenenavel<std::string> valor("a");
  EXPECT_FALSE(valor.ocupada());
  {
    auto g = valor.travar();
    ASSERT_TRUE(g);
    EXPECT_TRUE(valor.ocupada());
    **g += "b";
  }
  EXPECT_FALSE(valor.ocupada());
  EXPECT_EQ(**valor.travar(), "ab");
  EXPECT_FALSE(valor.envenenada());
}

TEST(TravaEnvenenavel, ThreadQueTerminaComExcecaoSegurandoEnvenenaParaSempre) {
  Envenenavel<int> valor(1);
  std::thread t([&] {
    try {
      // Declared inside the try, so unwinding destroys the guard before the handler runs.
      auto g = valor.travar();
      **g = 2;
      throw std::runtime_error("falhou no meio");
    } catch (const std::exception&) {
    }
  });
  t.join();
  EXPECT_TRUE(valor.envenenada());
  EXPECT_FALSE(valor.travar().has_value());
  EXPECT_FALSE(valor.travar().has_value());
  EXPECT_FALSE(valor.ocupada());  // the poisoned lock was released, not left held
}

TEST(TravaEnvenenavel, ExcecaoTratadaDentroDoEscopoNaoEnvenena) {
  Envenenavel<int> valor(1);
  {
    // Declared outside the try, so the exception is already handled when the guard is destroyed.
    auto g = valor.travar();
    try {
      throw std::runtime_error("tratada");
    } catch (const std::exception&) {
    }
  }
  EXPECT_FALSE(valor.envenenada());
  EXPECT_TRUE(valor.travar().has_value());
}

}  // namespace
}  // namespace zelvo
