#pragma once
// A stand-in for the AI tool whose answers the test sets beforehand. It counts its calls, keeps
// what the research was asked, and may hold a research (or a status query) until the test lets
// it go.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "zelvo/ia/porta.hpp"

namespace zelvo::testes {

class PortaIaRoteirizada final : public PortaIa {
 public:
  // What the calls answer; set before the call.
  SituacaoIa situacao_dada;
  std::expected<void, ErroIa> login_dado;
  std::expected<ResultadoPesquisa, ErroIa> pesquisa_dada =
      std::unexpected(ErroIa{ErroIa::NaoEncontrado{}});
  // Called inside each research and each status query, on the caller's thread.
  std::function<void()> durante;

  SituacaoIa situacao() override {
    {
      std::lock_guard t(m_);
      ++consultas_;
    }
    if (durante) durante();
    esperar_liberacao();
    std::lock_guard t(m_);
    return situacao_dada;
  }

  std::expected<void, ErroIa> iniciar_login() override {
    std::lock_guard t(m_);
    ++logins_;
    return login_dado;
  }

  std::expected<ResultadoPesquisa, ErroIa> pesquisar(std::optional<std::string> modelo,
                                                     std::string_view produto,
                                                     std::string_view detalhes) override {
    {
      std::lock_guard t(m_);
      ++pesquisas_;
      modelo_pedido_ = std::move(modelo);
      produto_pedido_ = std::string(produto);
      detalhes_pedidos_ = std::string(detalhes);
    }
    if (durante) durante();
    esperar_liberacao();
    std::lock_guard t(m_);
    return pesquisa_dada;
  }

  // From now on every status query and research waits until `liberar`.
  void segurar() {
    std::lock_guard t(m_);
    segurando_ = true;
  }
  void liberar() {
    {
      std::lock_guard t(m_);
      segurando_ = false;
    }
    cv_.notify_all();
  }

  int consultas() const { return ler(consultas_); }
  int logins() const { return ler(logins_); }
  int pesquisas() const { return ler(pesquisas_); }
  std::optional<std::string> modelo_pedido() const {
    std::lock_guard t(m_);
    return modelo_pedido_;
  }
  std::string produto_pedido() const {
    std::lock_guard t(m_);
    return produto_pedido_;
  }
  std::string detalhes_pedidos() const {
    std::lock_guard t(m_);
    return detalhes_pedidos_;
  }

 private:
  int ler(const int& contador) const {
    std::lock_guard t(m_);
    return contador;
  }
  void esperar_liberacao() {
    std::unique_lock t(m_);
    // Bounded, so that a test that forgets to let go fails instead of hanging.
    cv_.wait_for(t, std::chrono::seconds(60), [this] { return !segurando_; });
  }

  mutable std::mutex m_;
  std::condition_variable cv_;
  bool segurando_ = false;
  int consultas_ = 0;
  int logins_ = 0;
  int pesquisas_ = 0;
  std::optional<std::string> modelo_pedido_;
  std::string produto_pedido_;
  std::string detalhes_pedidos_;
};

// A logged-in tool.
inline SituacaoIa situacao_logada() {
  SituacaoIa s;
  s.instalado = true;
  s.logado = true;
  s.metodo = "claude.ai";
  s.plano = "max";
  s.conta = "ana@exemplo.com.br";
  return s;
}

}  // namespace zelvo::testes
