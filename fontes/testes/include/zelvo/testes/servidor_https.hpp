#pragma once
// A local HTTPS server for tests: listens on 127.0.0.1 on a free port with a throw-away
// self-signed certificate (tests/fixtures/tls), answers registered paths with fixed or computed
// answers, and records every request it gets. `opcoes_agente` points an agent's fixed hosts
// (t.me, www.pelando.com.br, ...) at it, so the real readers run with their constant addresses.
//
//   zelvo::testes::ServidorHttps srv;
//   srv.responder("/s/canal", Resposta(pagina));
//   auto agente = zelvo::interno::agente_navegador(srv.opcoes_agente());
//   auto r = zelvo::baixar_html(agente, "https://t.me/s/canal");

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvo/fontes/http.hpp"
#include "zelvo/fontes/interno.hpp"

namespace zelvo::testes {

struct Resposta {
  int status = 200;
  std::string corpo;
  // Text types are gzip-compressed by the server on its own when the client accepts gzip; use a
  // non-text type (application/octet-stream) to send bytes exactly as given.
  std::string tipo = "text/html; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  // Wait before answering at all (interrupted when the server stops).
  std::chrono::milliseconds atraso{0};
  // Send the first half of the body, then wait this long before the rest (0: send it at once).
  std::chrono::milliseconds pausa_no_corpo{0};

  Resposta() = default;
  explicit Resposta(std::string corpo_inicial, int status_inicial = 200)
      : status(status_inicial), corpo(std::move(corpo_inicial)) {}
  static Resposta redirecionar(std::string destino, int status = 302);

  // Fluent setters: Resposta("x").com_status(404).com_tipo("application/octet-stream").
  Resposta com_status(int s) && {
    status = s;
    return std::move(*this);
  }
  Resposta com_tipo(std::string t) && {
    tipo = std::move(t);
    return std::move(*this);
  }
  Resposta com_cabecalho(std::string k, std::string v) && {
    cabecalhos.emplace_back(std::move(k), std::move(v));
    return std::move(*this);
  }
  Resposta com_atraso(std::chrono::milliseconds d) && {
    atraso = d;
    return std::move(*this);
  }
  Resposta com_pausa_no_corpo(std::chrono::milliseconds d) && {
    pausa_no_corpo = d;
    return std::move(*this);
  }
};

struct Pedido {
  std::string caminho;    // path without the query, percent-decoded
  std::string alvo;       // path with the query, as sent
  std::string versao;     // "HTTP/1.1"
  int porta_cliente = 0;  // the client's end of the connection: one port per connection
  std::multimap<std::string, std::string> cabecalhos;
  std::string cabecalho(const std::string& nome) const;  // first value, "" when missing
};

// How the server keeps its connections.
struct OpcoesServidor {
  // Connections served at the same time; 0: the HTTP library's own count (8 on most machines).
  // An idle kept-alive connection holds its server thread until it is closed or times out.
  std::size_t atendentes = 0;
  // Requests one connection carries before the server closes it; 0: the library's own (5).
  std::size_t pedidos_por_conexao = 0;
  // How long an idle connection stays open.
  std::chrono::seconds tempo_ocioso{2};
};

class ServidorHttps {
 public:
  using Tratador = std::function<Resposta(const Pedido&)>;

  // Starts listening at once; aborts the test program if it cannot.
  ServidorHttps() : ServidorHttps(OpcoesServidor{}) {}
  explicit ServidorHttps(const OpcoesServidor& opcoes);
  ~ServidorHttps();
  ServidorHttps(const ServidorHttps&) = delete;
  ServidorHttps& operator=(const ServidorHttps&) = delete;

  int porta() const { return porta_; }
  // "https://127.0.0.1:PORT"
  std::string base() const;

  // Answers for an exact path, percent-decoded ("/busca/tv 4k" for /busca/tv%204k), query
  // ignored. Unregistered paths answer 404 "nao registrado".
  void responder(std::string caminho, Resposta resposta);
  void responder(std::string caminho, Tratador tratador);

  std::vector<Pedido> pedidos() const;
  std::size_t contagem(std::string_view caminho) const;

  // Agent options trusting the test certificate and sending each host's port 443 to this server.
  interno::OpcoesAgente opcoes_agente(std::initializer_list<std::string_view> hosts = {
                                          "t.me", "www.pelando.com.br"}) const;

  // Stops listening and wakes every delayed answer; the destructor calls it too.
  void parar();

  // The gzip form of `dados` (for a body sent with "Content-Encoding: gzip").
  static std::string gzip(std::string_view dados);
  // Path of the test certificate (PEM), the one to trust.
  static std::string arquivo_certificado();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  int porta_ = 0;
};

}  // namespace zelvo::testes
