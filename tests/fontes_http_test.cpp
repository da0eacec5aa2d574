/*
 * Checks page downloads end to end against an HTTPS server running inside the test process. Tests
 * on the fixture register answers by path, build an agent from the options, call baixar_html, and
 * compare the returned text or error, sometimes also the requests the server recorded. Two kinds
 * of failure are told apart: Http, which carries the final status, and Rede, which carries a text
 * for everything that kept a complete answer from arriving. Options take effect when an agent is
 * built, so tests change them first. The last tests cover the wording of failures, reuse of
 * connections, and one agent shared by several threads.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/fontes/http.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace zelvo {
namespace {

using testes::Resposta;
using testes::ServidorHttps;

// GoogleTest builds a new fixture for each test, so registered answers, recorded requests and
// changed options never carry over from one test to another.
class BaixarHtml : public ::testing::Test {
 protected:
  ServidorHttps srv;
  // Initialised from srv, so it must stay declared after it: members are built in declaration
  // order.
  interno::OpcoesAgente opcoes = srv.opcoes_agente();
  // Builds a new agent on every call from the options as they are at that moment. A test that
  // needs one agent across several requests has to keep the result in a variable.
  Agente agente() const { return interno::agente_navegador(opcoes); }
  std::string url(std::string_view caminho) const { return srv.base() + std::string(caminho); }
};

TEST_F(BaixarHtml, DevolveOCorpoDe200ComOsCabecalhosFixos) {
  srv.responder("/pagina", Resposta("<p>olá</p>"));
  auto r = baixar_html(agente(), url("/pagina"));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(*r, "<p>olá</p>");

  // One download must reach the server as exactly one request, so index 0 below is the one just
  // made.
  const auto pedidos = srv.pedidos();
  ASSERT_EQ(pedidos.size(), 1u);
  EXPECT_EQ(pedidos[0].versao, "HTTP/1.1");
  EXPECT_EQ(pedidos[0].cabecalho("Accept"), CABECALHO_ACCEPT);
  EXPECT_EQ(pedidos[0].cabecalho("Accept-Language"), CABECALHO_ACCEPT_LANGUAGE);
  EXPECT_EQ(pedidos[0].cabecalho("User-Agent"), UA_NAVEGADOR);
  // The exact byte lengths pin the fixed texts: comparing a header with its own constant would
  // still pass if a stray character slipped into the constant.
  EXPECT_EQ(UA_NAVEGADOR.size(), 111u);
  EXPECT_EQ(UA_IDENTIFICADO.size(), 67u);
  EXPECT_EQ(CABECALHO_ACCEPT.size(), 63u);
  EXPECT_EQ(CABECALHO_ACCEPT_LANGUAGE.size(), 35u);
}

TEST_F(BaixarHtml, AgenteIdentificadoSeApresentaComOProprioNome) {
  srv.responder("/x", Resposta("ok"));
  ASSERT_TRUE(baixar_html(interno::agente_identificado(opcoes), url("/x")).has_value());
  EXPECT_EQ(srv.pedidos().at(0).cabecalho("User-Agent"), UA_IDENTIFICADO);
}

// An empty 200 answer is a success holding an empty string, so callers can't take emptiness as a
// sign of failure.
TEST_F(BaixarHtml, CorpoVazioEhTextoVazio) {
  srv.responder("/vazio", Resposta(""));
  auto r = baixar_html(agente(), url("/vazio"));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(*r, "");
}

// A redirect status without a Location is not followed: it is the final answer, and not 200.
TEST_F(BaixarHtml, StatusDiferenteDe200EhErroHttp) {
  // Success statuses other than 200 are in the list too: 201 and 204 must fail just like 404 or
  // 503.
  for (int status : {204, 201, 301, 302, 304, 404, 403, 429, 500, 503}) {
    SCOPED_TRACE(status);
    const std::string caminho = "/status/" + std::to_string(status);
    srv.responder(caminho, Resposta("corpo de erro", status));
    auto r = baixar_html(agente(), url(caminho));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Http);
    EXPECT_EQ(r.error().status, status);
    EXPECT_EQ(r.error().url, url(caminho));
    EXPECT_EQ(r.error().texto(), "HTTP " + std::to_string(status) + " em " + url(caminho));
  }
}

TEST_F(BaixarHtml, ErroHttpNaoLeOCorpo) {
  // Each server sends its headers (and maybe part of the body), then stalls for longer than the
  // agent's time-out. Reading the body would end in a time-out (Rede): the status alone decides.
  opcoes.tempo_limite = std::chrono::seconds(10);
  struct Caso {
    std::string caminho;
    int status;
    std::string corpo;
  };
  const Caso casos[] = {
      {"/grande404", 404, std::string(16u << 20, 'x')},  // the first 8 MiB come at once
      {"/so-cabecalhos503", 503, "x"},                   // no body byte before the stall
      {"/so-cabecalhos429", 429, "x"},
      {"/redirecionamento-sem-destino", 301, "x"},
  };
  // The pause of 60 s is far beyond the 10 s limit, so an implementation that waited for the rest
  // of the body would report Rede and fail the type check below.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caminho);
    srv.responder(c.caminho, Resposta(c.corpo, c.status)
                                 .com_tipo("application/octet-stream")
                                 .com_pausa_no_corpo(std::chrono::seconds(60)));
    auto r = baixar_html(agente(), url(c.caminho));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Http) << r.error().texto();
    EXPECT_EQ(r.error().status, c.status);
  }
}

// /r/N answers a redirect (with a body of its own, never part of the result) to /r/N-1, odd
// ones as absolute addresses; /r/0 is the page.
void registrar_cadeia(ServidorHttps& srv, int n) {
  // For example, /r/3 answers 301 with the absolute address of /r/2, and /r/4 answers 302 with the
  // relative /r/3. Mixing both forms and both statuses makes one chain cover them all.
  for (int i = 1; i <= n; ++i) {
    const std::string destino =
        (i % 2 == 1 ? srv.base() : std::string()) + "/r/" + std::to_string(i - 1);
    Resposta r = Resposta::redirecionar(destino, i % 3 == 0 ? 301 : 302);
    // If a redirect's own body leaked into the result, the comparison with the last page's text
    // would fail.
    r.corpo = "<p>movido</p>";
    srv.responder("/r/" + std::to_string(i), std::move(r));
  }
  srv.responder("/r/0", Resposta("fim da cadeia"));
}

// From /r/10 it takes exactly ten redirects to reach /r/0, the most that is allowed. From /r/11 it
// takes eleven, and the refusal is a Rede error, not an Http error with status 302.
TEST_F(BaixarHtml, SegueDezRedirecionamentosERecusaOOnzeavo) {
  registrar_cadeia(srv, 11);
  auto dez = baixar_html(agente(), url("/r/10"));
  ASSERT_TRUE(dez.has_value()) << dez.error().texto();
  EXPECT_EQ(*dez, "fim da cadeia");

  auto onze = baixar_html(agente(), url("/r/11"));
  ASSERT_FALSE(onze.has_value());
  EXPECT_EQ(onze.error().tipo, ErroFonte::Tipo::Rede);
  EXPECT_EQ(onze.error().texto(), "falha de rede em " + url("/r/11") + ": too many redirects");
}

// The status comes from the last answer, 404 for /sumiu, while the url stays the one the caller
// asked for, /vai.
TEST_F(BaixarHtml, ErroDepoisDeRedirecionarGuardaOEnderecoPedido) {
  srv.responder("/vai", Resposta::redirecionar("/sumiu", 301));
  auto r = baixar_html(agente(), url("/vai"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().status, 404);
  EXPECT_EQ(r.error().url, url("/vai"));
}

TEST_F(BaixarHtml, SoAceitaHttpEHttpsNoPedidoENosRedirecionamentos) {
  const std::vector<std::string> destinos = {"file:///etc/passwd", "ftp://127.0.0.1/x",
                                             "gopher://127.0.0.1/x", "dict://127.0.0.1/x"};
  // Each scheme is tried twice, since a redirect target and a requested address are separate ways
  // in: first as the target of a redirect from an https page, then as the requested address
  // itself.
  for (const std::string& destino : destinos) {
    SCOPED_TRACE(destino);
    srv.responder("/outro", Resposta::redirecionar(destino));
    auto r = baixar_html(agente(), url("/outro"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Rede);
    EXPECT_EQ(r.error().url, url("/outro"));

    auto direto = baixar_html(agente(), destino);
    ASSERT_FALSE(direto.has_value());
    EXPECT_EQ(direto.error().tipo, ErroFonte::Tipo::Rede);
  }
}

// The limit covers the whole request: /mudo stalls before answering, /meio after a 200 and part of
// the body. Both must give the same text.
TEST_F(BaixarHtml, ServidorParadoEsgotaOTempo) {
  opcoes.tempo_limite = std::chrono::milliseconds(400);
  srv.responder("/mudo", Resposta("tarde").com_atraso(std::chrono::seconds(30)));
  srv.responder("/meio", Resposta(std::string(4000, 'a'))
                             .com_tipo("application/octet-stream")
                             .com_pausa_no_corpo(std::chrono::seconds(30)));
  for (std::string_view caminho : {"/mudo", "/meio"}) {
    SCOPED_TRACE(caminho);
    const auto inicio = std::chrono::steady_clock::now();
    auto r = baixar_html(agente(), url(caminho));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Rede);
    EXPECT_EQ(r.error().texto(), "falha de rede em " + url(caminho) + ": timeout: global");
    // Well above the 400 ms limit to tolerate a slow machine, yet far below the 30 s stall, so
    // passing means the limit ended the wait.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5));
  }
}

TEST_F(BaixarHtml, DecodificaGzip) {
  const std::string pagina = "<html><body>" + std::string(10000, 'z') + "</body></html>";
  srv.responder("/gz", Resposta(ServidorHttps::gzip(pagina))
                           .com_tipo("application/octet-stream")
                           .com_cabecalho("Content-Encoding", "gzip"));
  auto r = baixar_html(agente(), url("/gz"));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(*r, pagina);
  // The agent must also offer gzip itself, because a server is expected to compress only for
  // clients that accept it.
  EXPECT_NE(srv.pedidos().at(0).cabecalho("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(BaixarHtml, LimiteDoCorpoValeParaOTextoDecodificado) {
  // The real 8 MiB limit: exactly at it is fine, one byte over is refused, also when gzip made
  // the bytes on the wire tiny.
  const std::string no_limite(LIMITE_CORPO_PADRAO, 'a');
  srv.responder("/no-limite", Resposta(no_limite).com_tipo("application/octet-stream"));
  srv.responder("/acima", Resposta(no_limite + "b").com_tipo("application/octet-stream"));
  // About 8 MiB of one repeated letter shrinks to a few kilobytes, so a limit counted on received
  // bytes would let it through.
  srv.responder("/bomba", Resposta(ServidorHttps::gzip(no_limite + "b"))
                              .com_tipo("application/octet-stream")
                              .com_cabecalho("Content-Encoding", "gzip"));
  auto ok = baixar_html(agente(), url("/no-limite"));
  ASSERT_TRUE(ok.has_value()) << ok.error().texto();
  EXPECT_EQ(ok->size(), LIMITE_CORPO_PADRAO);

  for (std::string_view caminho : {"/acima", "/bomba"}) {
    SCOPED_TRACE(caminho);
    auto r = baixar_html(agente(), url(caminho));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Rede);
    // The number is the limit in bytes, 8 × 1024 × 1024, and not the size of the body, which is
    // one more.
    EXPECT_EQ(r.error().erro, "the response body is larger than request limit: 8388608");
  }
}

// The limit follows the agent's options and is inclusive: 100 bytes pass, 101 are refused, and the
// message quotes the configured number.
TEST_F(BaixarHtml, LimiteDeTesteMenor) {
  opcoes.limite_corpo = 100;
  srv.responder("/cem", Resposta(std::string(100, 'a')));
  srv.responder("/cento-e-um", Resposta(std::string(101, 'a')));
  EXPECT_TRUE(baixar_html(agente(), url("/cem")).has_value());
  auto r = baixar_html(agente(), url("/cento-e-um"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().texto(), "falha de rede em " + url("/cento-e-um") +
                                   ": the response body is larger than request limit: 100");
}

TEST_F(BaixarHtml, Utf8InvalidoEhReparado) {
  // The literal is split after \xff because the b would otherwise be read as another hex digit.
  // Three faults are covered: a byte that is never valid, a lead byte followed by an ordinary
  // character, and a three-byte sequence cut short at the end.
  srv.responder("/bin", Resposta(std::string("a\xff"
                                             "b\xc3(c\xe2\x82",
                                             8))
                            .com_tipo("application/octet-stream"));
  auto r = baixar_html(agente(), url("/bin"));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  // Each fault becomes one U+FFFD, and the characters around it survive: the ( after \xc3 is kept,
  // and the cut pair \xe2\x82 gives a single replacement, not two.
  EXPECT_EQ(*r,
            "a\xEF\xBF\xBD"
            "b\xEF\xBF\xBD(c\xEF\xBF\xBD");
}

TEST_F(BaixarHtml, FalhasDeConexaoETlsSaoErroDeRede) {
  // Changed on a copy, because the refused connection further down still uses the fixture's own
  // options.
  interno::OpcoesAgente sem_ca = opcoes;
  sem_ca.arquivo_ca.clear();  // system roots only: the test certificate is not trusted
  srv.responder("/x", Resposta("ok"));
  auto tls = baixar_html(interno::agente_navegador(sem_ca), url("/x"));
  ASSERT_FALSE(tls.has_value());
  EXPECT_EQ(tls.error().tipo, ErroFonte::Tipo::Rede);
  EXPECT_FALSE(tls.error().erro.empty());  // the library's own wording
  // The error text must stay on a single line.
  EXPECT_EQ(tls.error().erro.find('\n'), std::string::npos);

  // A port nobody listens on: take a server's port and stop it.
  int porta = 0;
  {
    // The inner scope destroys this server before the request, which frees its port but leaves the
    // number in porta.
    ServidorHttps outro;
    porta = outro.porta();
  }
  auto recusada = baixar_html(agente(), "https://127.0.0.1:" + std::to_string(porta) + "/x");
  ASSERT_FALSE(recusada.has_value());
  EXPECT_EQ(recusada.error().tipo, ErroFonte::Tipo::Rede);
  EXPECT_EQ(recusada.error().erro, "connection failed");
}

// Failures that cannot be staged on 127.0.0.1 (a name that does not resolve) are checked on the
// description itself.
TEST(DescreverFalha, TextosFixosEOsDaBiblioteca) {
  struct Caso {
    CURLcode codigo;
    std::string_view detalhe;
    std::string_view texto;
  };
  // Time-outs, redirect limits, name lookups and refused connections get a fixed text whatever the
  // detail says. Other codes keep libcurl's detail without its trailing line break, or fall back
  // to curl_easy_strerror when the detail is empty.
  const Caso casos[] = {
      {CURLE_OPERATION_TIMEDOUT, "Operation timed out after 20001 milliseconds with 0 bytes",
       "timeout: global"},
      {CURLE_TOO_MANY_REDIRECTS, "Maximum (10) redirects followed", "too many redirects"},
      {CURLE_COULDNT_RESOLVE_HOST, "Could not resolve host: t.me", "host not found"},
      {CURLE_COULDNT_RESOLVE_PROXY, "Could not resolve proxy: p", "host not found"},
      {CURLE_COULDNT_CONNECT, "Failed to connect to t.me port 443", "connection failed"},
      {CURLE_COULDNT_CONNECT, "", "connection failed"},
      {CURLE_PEER_FAILED_VERIFICATION, "SSL certificate problem: self-signed certificate\n",
       "SSL certificate problem: self-signed certificate"},
      {CURLE_RECV_ERROR, "", curl_easy_strerror(CURLE_RECV_ERROR)},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(interno::descrever_falha(c.codigo, c.detalhe), c.texto);
  }
}

// The agent's options send t.me to the local server, so code with fixed public addresses can be
// tested unchanged. The Host header must still carry the public name.
TEST_F(BaixarHtml, HostsFixosVaoParaOServidorLocal) {
  srv.responder("/s/canal_x", Resposta("previa"));
  auto r = baixar_html(agente(), "https://t.me/s/canal_x");
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(*r, "previa");
  EXPECT_EQ(srv.pedidos().at(0).cabecalho("Host"), "t.me");
}

TEST_F(BaixarHtml, AgenteContinuaUtilDepoisDeFalhas) {
  // Short enough for the stalled answer, long enough for the good ones on a busy machine.
  opcoes.tempo_limite = std::chrono::milliseconds(1500);
  opcoes.limite_corpo = 1000;
  // Built once, after both limits are set, and kept: calling agente() for each request would give
  // a fresh agent and prove nothing about recovery.
  const Agente um = agente();
  srv.responder("/lento", Resposta("x").com_atraso(std::chrono::seconds(30)));
  srv.responder("/grande", Resposta(std::string(5000, 'g')).com_tipo("application/octet-stream"));
  srv.responder("/erro", Resposta("e", 503));
  srv.responder("/ok", Resposta("certo"));
  EXPECT_EQ(baixar_html(um, url("/lento")).error().tipo, ErroFonte::Tipo::Rede);
  EXPECT_EQ(baixar_html(um, url("/grande")).error().tipo, ErroFonte::Tipo::Rede);
  EXPECT_EQ(baixar_html(um, url("/erro")).error().status, 503);
  // Repeated so that a good answer right after the failures is not a single lucky one.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(baixar_html(um, url("/ok")).value_or("falhou"), "certo");
}

// The agent keeps a finished request's connection for the next one, its copies included.
TEST(ConexoesDoAgente, PedidosSeguidosUsamAMesmaConexao) {
  // Idle connections stay open far longer than the test takes, whatever the machine's load.
  testes::OpcoesServidor op;
  op.tempo_ocioso = std::chrono::seconds(120);
  ServidorHttps srv(op);
  srv.responder("/x", Resposta("ok"));
  {
    const Agente agente = interno::agente_navegador(srv.opcoes_agente());
    // Requests alternate between the original and the copy, so the check below also fails if a
    // copy opened connections of its own.
    const Agente copia = agente;
    for (int i = 0; i < 4; ++i) {
      auto r = baixar_html(i % 2 == 0 ? agente : copia, srv.base() + "/x");
      ASSERT_TRUE(r.has_value()) << r.error().texto();
    }
  }
  const auto pedidos = srv.pedidos();
  ASSERT_EQ(pedidos.size(), 4u);
  // The client's port identifies the connection: a second one opened while the first is still open
  // would come from another port.
  for (const testes::Pedido& p : pedidos) EXPECT_EQ(p.porta_cliente, pedidos[0].porta_cliente);
}

TEST_F(BaixarHtml, MesmoAgenteEmVariasThreads) {
  // Echoes the requested path and query, so an answer delivered to the wrong thread does not match
  // and is recorded as x.
  srv.responder("/p", [](const testes::Pedido& p) { return Resposta(p.alvo); });
  const Agente compartilhado = agente();
  std::vector<std::thread> threads;
  // Sized before the threads start, and each thread appends only to its own element, so no lock is
  // needed. The thread number is captured by value because the loop goes on changing t.
  std::vector<std::string> obtidos(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        const std::string alvo = "/p?t=" + std::to_string(t) + "&i=" + std::to_string(i);
        auto r = baixar_html(compartilhado, url(alvo));
        obtidos[t] += r.has_value() && *r == alvo ? "." : "x";
      }
    });
  }
  // All threads must have finished before their results are read. Five dots mean that all five
  // requests of a thread got their own answer.
  for (auto& th : threads) th.join();
  for (const std::string& o : obtidos) EXPECT_EQ(o, ".....");
}

}  // namespace
}  // namespace zelvo
