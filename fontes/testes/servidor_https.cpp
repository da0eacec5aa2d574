/*
 * Serves registered answers over HTTPS on the loopback address and keeps a record of the requests.
 * The constructor sets the options, binds a port and starts the accepting thread; requests then
 * run through Impl::tratar on the library's worker threads while the test thread adds routes and
 * reads the record. One mutex guards what both sides touch. parar raises a flag that ends pending
 * waits, then stops the library and joins the thread.
 */
#include "zelvo/testes/servidor_https.hpp"

#include <fmt/format.h>
#include <httplib.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace zelvo::testes {

struct ServidorHttps::Impl {
  httplib::SSLServer svr;
  std::thread laco;

  // Guards `parando`, `rotas` and `pedidos`. `escuta` needs no lock: the constructor is done with
  // it before the accepting thread starts.
  mutable std::mutex m;
  std::condition_variable cv;
  bool parando = false;
  std::map<std::string, Tratador> rotas;
  std::vector<Pedido> pedidos;
  int escuta = -1;

  // Unreadable files do not throw here; they leave `svr` invalid, which the constructor of
  // ServidorHttps checks.
  Impl()
      : svr((std::string(ZELVO_TLS_DIR) + "/certificado.pem").c_str(),
            (std::string(ZELVO_TLS_DIR) + "/chave.pem").c_str()) {}

  // Sleeps up to `d`; false when the server is stopping.
  bool esperar(std::chrono::milliseconds d) {
    std::unique_lock lock(m);
    // wait_for gives the value of the flag, hence the negation. The lock is released during the
    // wait, so other requests go on; a flag already set ends the wait at once.
    return !cv.wait_for(lock, d, [this] { return parando; });
  }

  void tratar(const httplib::Request& req, httplib::Response& res) {
    Pedido p;
    p.caminho = req.path;
    p.alvo = req.target;
    p.versao = req.version;
    p.porta_cliente = req.remote_port;
    for (const auto& [k, v] : req.headers) p.cabecalhos.emplace(k, v);

    // The handler is copied under the lock and called outside it, so it may itself call responder
    // or pedidos without a deadlock, and a slow one does not hold up other requests. The request
    // is recorded before any answer, so a client that has its response will find it counted.
    Tratador tratador;
    {
      std::lock_guard lock(m);
      pedidos.push_back(p);
      if (auto it = rotas.find(p.caminho); it != rotas.end()) tratador = it->second;
    }
    Resposta r = tratador ? tratador(p) : Resposta("nao registrado", 404);

    if (r.atraso.count() > 0 && !esperar(r.atraso)) {
      res.status = 503;
      return;
    }
    res.status = r.status;
    for (const auto& [k, v] : r.cabecalhos) res.set_header(k, v);
    if (r.pausa_no_corpo.count() == 0) {
      res.set_content(r.corpo, r.tipo);
      return;
    }
    // The library calls the provider after this function has returned, so the body must be owned
    // by the provider itself.
    auto corpo = std::make_shared<std::string>(std::move(r.corpo));
    const auto pausa = r.pausa_no_corpo;
    res.set_content_provider(
        corpo->size(), r.tipo,
        [this, corpo, pausa](std::size_t desde, std::size_t, httplib::DataSink& sink) {
          // The first write stops exactly at the half, so a later call starts there and waits
          // once. With 5 bytes, offset 0 sends 2, then offset 2 waits and sends 3. Returning false
          // breaks off the response.
          const std::size_t metade = corpo->size() / 2;
          if (desde < metade) return sink.write(corpo->data() + desde, metade - desde);
          if (desde == metade && !esperar(pausa)) return false;
          return sink.write(corpo->data() + desde, corpo->size() - desde);
        });
  }
};

Resposta Resposta::redirecionar(std::string destino, int status) {
  Resposta r;
  r.status = status;
  r.cabecalhos.emplace_back("Location", std::move(destino));
  return r;
}

std::string Pedido::cabecalho(const std::string& nome) const {
  // The map orders names by their exact bytes, so a scan is needed to ignore case. Sizes are
  // compared first because std::equal reads as many characters of `nome` as `k` has.
  for (const auto& [k, v] : cabecalhos) {
    if (k.size() == nome.size() && std::equal(k.begin(), k.end(), nome.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return v;
    }
  }
  return {};
}

ServidorHttps::ServidorHttps(const OpcoesServidor& opcoes) : impl_(std::make_unique<Impl>()) {
  if (!impl_->svr.is_valid()) {
    std::fputs("servidor de teste: certificado ou chave ilegível\n", stderr);
    std::abort();
  }
  // A response's headers and body go out in two writes: without this the second waits for the
  // client's delayed acknowledgement (40 ms) on every reused connection.
  impl_->svr.set_tcp_nodelay(true);
  // This callback replaces the library's default, so the default options are applied by hand. It
  // also keeps the listening socket for the second listen() below.
  impl_->svr.set_socket_options([impl = impl_.get()](int s) {
    httplib::default_socket_options(s);
    impl->escuta = s;
  });
  impl_->svr.set_keep_alive_timeout(opcoes.tempo_ocioso.count());
  if (opcoes.pedidos_por_conexao > 0) {
    impl_->svr.set_keep_alive_max_count(opcoes.pedidos_por_conexao);
  }
  if (const std::size_t n = opcoes.atendentes; n > 0) {
    // The library takes ownership of the queue and deletes it.
    impl_->svr.new_task_queue = [n] { return new httplib::ThreadPool(n); };
  }
  // One pattern takes every path and tratar looks up the route per request, so routes can be added
  // while the server runs.
  impl_->svr.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    impl_->tratar(req, res);
  });
  porta_ = impl_->svr.bind_to_any_port("127.0.0.1");
  if (porta_ <= 0) {
    std::fputs("servidor de teste: não consegui abrir uma porta em 127.0.0.1\n", stderr);
    std::abort();
  }
  // The library listens with a queue of 5 connections: when more clients connect at once than
  // its accepting thread takes in time, the others' connection requests are dropped and retried
  // by their system a second later. Listening again only makes the queue longer.
  if (impl_->escuta >= 0) ::listen(impl_->escuta, SOMAXCONN);
  // The wait that follows matters to parar: stop() acts only on a running server, and a join after
  // an early stop could hang.
  impl_->laco = std::thread([this] { impl_->svr.listen_after_bind(); });
  while (!impl_->svr.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ServidorHttps::~ServidorHttps() { parar(); }

void ServidorHttps::parar() {
  {
    // Setting the flag under the lock keeps a waiter from missing the wake-up between its test and
    // its sleep. Waiters are woken before the join, which would otherwise last as long as their
    // delays. A second call finds nothing to join.
    std::lock_guard lock(impl_->m);
    impl_->parando = true;
  }
  impl_->cv.notify_all();
  impl_->svr.stop();
  if (impl_->laco.joinable()) impl_->laco.join();
}

std::string ServidorHttps::base() const { return fmt::format("https://127.0.0.1:{}", porta_); }

void ServidorHttps::responder(std::string caminho, Resposta resposta) {
  // Naming the Tratador type selects the other overload. Each request gets its own copy of the
  // answer.
  responder(std::move(caminho), Tratador([resposta](const Pedido&) { return resposta; }));
}

void ServidorHttps::responder(std::string caminho, Tratador tratador) {
  std::lock_guard lock(impl_->m);
  // Registering a path again replaces its answer.
  impl_->rotas[std::move(caminho)] = std::move(tratador);
}

std::vector<Pedido> ServidorHttps::pedidos() const {
  // Returns a copy, which stays valid while new requests arrive.
  std::lock_guard lock(impl_->m);
  return impl_->pedidos;
}

std::size_t ServidorHttps::contagem(std::string_view caminho) const {
  std::lock_guard lock(impl_->m);
  std::size_t n = 0;
  for (const Pedido& p : impl_->pedidos) n += p.caminho == caminho ? 1 : 0;
  return n;
}

interno::OpcoesAgente ServidorHttps::opcoes_agente(
    std::initializer_list<std::string_view> hosts) const {
  interno::OpcoesAgente op;
  op.arquivo_ca = arquivo_certificado();
  for (std::string_view h : hosts)
    op.conectar_a.push_back(fmt::format("{}:443:127.0.0.1:{}", h, porta_));
  return op;
}

std::string ServidorHttps::arquivo_certificado() {
  return std::string(ZELVO_TLS_DIR) + "/certificado.pem";
}

std::string ServidorHttps::gzip(std::string_view dados) {
  z_stream z{};
  // 15 + 16: zlib window with a gzip header and trailer.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  // deflateBound needs the initialised stream. It leaves room for the whole output, so a single
  // deflate call with Z_FINISH can complete it; the string is then cut to the bytes written.
  std::string saida(deflateBound(&z, dados.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int rc = deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) std::abort();
  return saida;
}

}  // namespace zelvo::testes
