// The answer of a page call, with a stand-in for the engine's side: it is sent once and on the
// main thread, and the last reference to the call, which releases the engine's handles, is
// dropped there too, whichever thread answered.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "resposta.hpp"

namespace zelvo::interno {
namespace {

using namespace std::chrono_literals;

// Only bounds a broken run; no case waits for time to pass.
constexpr auto LIMITE = 60s;

struct Registro {
  std::vector<ResultadoComando> enviados;
  std::vector<std::thread::id> threads_do_envio;
  std::optional<std::thread::id> thread_da_soltura;
};

// Stands in for the engine's handles of a call: records each answer and its own release.
class DestinoGravado {
 public:
  explicit DestinoGravado(Registro* registro) : registro_(registro) {}
  ~DestinoGravado() { registro_->thread_da_soltura = std::this_thread::get_id(); }
  DestinoGravado(const DestinoGravado&) = delete;
  DestinoGravado& operator=(const DestinoGravado&) = delete;

  void enviar(const ResultadoComando& resultado) {
    registro_->enviados.push_back(resultado);
    registro_->threads_do_envio.push_back(std::this_thread::get_id());
  }

 private:
  Registro* registro_;
};

enum class Quem { despacho, tarefa };

struct Caso {
  const char* nome;
  Quem quem;  // answers while the dispatcher runs on the main thread, or from a task later
  std::function<void(Respondedor&)> agir;
  ResultadoComando esperado;
};

std::ostream& operator<<(std::ostream& saida, const Caso& caso) { return saida << caso.nome; }

const Caso CASOS[] = {
    {"TarefaResponde", Quem::tarefa, [](Respondedor& r) { r.responder(std::string("42")); },
     std::string("42")},
    {"TarefaLargaSemResponder", Quem::tarefa,
     [](Respondedor& r) { Respondedor largado = std::move(r); },
     std::unexpected(std::string("o comando terminou sem responder"))},
    {"DespachoResponde", Quem::despacho,
     [](Respondedor& r) { r.responder(std::unexpected(std::string("banco indisponível"))); },
     std::unexpected(std::string("banco indisponível"))},
};

// The test's thread is the main thread and owns the default main context, as the running GTK
// loop does: a task posted from elsewhere waits there until the context runs it.
class RespostaDaPagina : public testing::TestWithParam<Caso> {
 protected:
  void SetUp() override {
    marcar_thread_principal();
    ASSERT_TRUE(na_thread_principal());
    ASSERT_TRUE(g_main_context_acquire(nullptr));
  }
  void TearDown() override {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_main_context_release(nullptr);
  }
};

TEST_P(RespostaDaPagina, EnviadaUmaVezEsoltaNaThreadPrincipal) {
  const Caso& caso = GetParam();
  const std::thread::id principal = std::this_thread::get_id();
  Registro registro;
  std::promise<void> postou;
  std::promise<void> iterou;
  std::shared_future<void> iterou_f = iterou.get_future().share();
  // The real hop to the main thread; a worker then stops after its post, before it returns,
  // until the main context has run one iteration.
  PostarNoPrincipal postar = [&](std::function<void()> tarefa) {
    no_principal(std::move(tarefa));
    if (na_thread_principal()) return;
    postou.set_value();
    (void)iterou_f.wait_for(LIMITE);
  };

  auto estado = std::make_shared<EstadoResposta<DestinoGravado>>(&registro);
  Respondedor respondedor = respondedor_da_chamada(estado, postar);
  std::thread trabalhador;
  if (caso.quem == Quem::despacho) {
    caso.agir(respondedor);
    EXPECT_TRUE(registro.enviados.empty()) << "sent before the dispatcher returned";
  } else {
    trabalhador = std::thread([&caso, r = std::move(respondedor)]() mutable { caso.agir(r); });
  }
  // The dispatcher returns, and with it the shell's own reference.
  estado->fim_do_despacho();
  estado.reset();

  if (trabalhador.joinable()) {
    const bool postado = postou.get_future().wait_for(LIMITE) == std::future_status::ready;
    const bool rodou = postado && g_main_context_iteration(nullptr, FALSE);
    // The worker has not returned yet: the task that ran must have taken the last reference.
    const std::optional<std::thread::id> soltura_na_iteracao = registro.thread_da_soltura;
    iterou.set_value();
    trabalhador.join();
    ASSERT_TRUE(postado);
    EXPECT_TRUE(rodou);
    EXPECT_EQ(soltura_na_iteracao, principal) << "the worker still held the call";
  }
  ASSERT_EQ(registro.enviados.size(), 1U);
  EXPECT_EQ(registro.enviados[0], caso.esperado);
  EXPECT_EQ(registro.threads_do_envio, std::vector<std::thread::id>{principal});
  EXPECT_EQ(registro.thread_da_soltura, principal);
}

INSTANTIATE_TEST_SUITE_P(Casos, RespostaDaPagina, testing::ValuesIn(CASOS),
                         [](const testing::TestParamInfo<Caso>& i) { return i.param.nome; });

}  // namespace
}  // namespace zelvo::interno
