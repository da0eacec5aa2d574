// The lanes of the task commands: a task that throws ends alone, its lane goes on in order; and,
// in builds with assertions, the commands' connection refuses a thread that is not its lane's.
#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/tarefas.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using comandos::Raia;

TEST(Raias, TarefaQueLancaTerminaSozinhaEARaiaSegue) {
  // The lanes of one worker, whose order shows that the throwing tasks ended first.
  for (const Raia raia : {Raia::banco, Raia::leitura, Raia::ia}) {
    SCOPED_TRACE(static_cast<int>(raia));
    testing::internal::CaptureStderr();
    std::promise<std::optional<Raia>> seguinte;
    comandos::lancar_tarefa(raia, [] { throw std::runtime_error("tarefa quebrada"); });
    comandos::lancar_tarefa(raia, [] { throw 7; });
    comandos::lancar_tarefa(raia, [&] { seguinte.set_value(comandos::raia_atual()); });
    auto f = seguinte.get_future();
    ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(f.get(), raia);
    const std::string erros = testing::internal::GetCapturedStderr();
    EXPECT_NE(erros.find("uma tarefa falhou: tarefa quebrada"), std::string::npos) << erros;
    EXPECT_NE(erros.find("uma tarefa falhou: exceção desconhecida"), std::string::npos) << erros;
  }
}

TEST(Raias, ConexoesDosComandosSoNaSuaRaia) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testes::AmbienteComandos amb;
  EXPECT_DEBUG_DEATH((void)travar_conexao_dos_comandos(amb.estado().conexao),
                     "a conexão dos comandos: usada fora da sua raia");
  EXPECT_DEBUG_DEATH((void)travar_leitura_dos_comandos(amb.estado()),
                     "a conexão de leitura dos comandos: usada fora da sua raia");
}

}  // namespace
}  // namespace zelvo
