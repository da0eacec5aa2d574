// What the reader threads of one agent share goes through libcurl's share handle, and libcurl
// supports only part of that between threads that run at the same time: the DNS cache, not the
// connection cache; and a TLS session shared between threads races inside libcurl 7.88 with
// OpenSSL 3. This program stands in front of the library's
// curl_share_setopt (the agent's calls reach this definition first, and it hands them on), so it
// sees what the agent asks to share and wraps the lock callbacks it installs, to watch them
// during concurrent requests.

#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/fontes/http.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace {

// One share handle as seen through its options.
struct Observado {
  curl_lock_function travar = nullptr;
  curl_unlock_function destravar = nullptr;
  void* usuario = nullptr;
  std::set<int> compartilhados;  // curl_lock_data
  std::array<std::atomic<int>, CURL_LOCK_DATA_LAST> donos{};
  std::array<std::atomic<int>, CURL_LOCK_DATA_LAST> travamentos{};
  std::atomic<bool> dois_donos{false};
};

std::mutex trava_observados;
std::map<CURLSH*, std::unique_ptr<Observado>> observados;
CURLSH* ultimo_share = nullptr;

// `novo`: the share handle is being set up (a released one's address may come back).
Observado& observado(CURLSH* share, bool novo) {
  const std::lock_guard trava(trava_observados);
  auto& o = observados[share];
  if (o == nullptr || novo) o = std::make_unique<Observado>();
  ultimo_share = share;
  return *o;
}

void travar_observado(CURL* h, curl_lock_data dado, curl_lock_access acesso, void* usuario) {
  auto* o = static_cast<Observado*>(usuario);
  o->travar(h, dado, acesso, o->usuario);
  const auto i = static_cast<std::size_t>(dado);
  if (i < o->donos.size()) {
    if (o->donos[i].fetch_add(1) != 0) o->dois_donos = true;
    ++o->travamentos[i];
  }
}

void destravar_observado(CURL* h, curl_lock_data dado, void* usuario) {
  auto* o = static_cast<Observado*>(usuario);
  const auto i = static_cast<std::size_t>(dado);
  if (i < o->donos.size()) --o->donos[i];
  o->destravar(h, dado, o->usuario);
}

using SetoptShare = CURLSHcode (*)(CURLSH*, CURLSHoption, ...);

SetoptShare setopt_da_biblioteca() {
  static const auto real = reinterpret_cast<SetoptShare>(dlsym(RTLD_NEXT, "curl_share_setopt"));
  if (real == nullptr) std::abort();
  return real;
}

}  // namespace

// The parentheses keep curl.h's checking macro of the same name out of this definition.
extern "C" CURLSHcode(curl_share_setopt)(CURLSH* share, CURLSHoption opcao, ...) {
  va_list args;
  va_start(args, opcao);
  // The agent installs its lock callback first.
  Observado& o = observado(share, opcao == CURLSHOPT_LOCKFUNC);
  CURLSHcode rc = CURLSHE_BAD_OPTION;
  switch (opcao) {
    case CURLSHOPT_LOCKFUNC:
      o.travar = va_arg(args, curl_lock_function);
      rc = setopt_da_biblioteca()(share, opcao, &travar_observado);
      break;
    case CURLSHOPT_UNLOCKFUNC:
      o.destravar = va_arg(args, curl_unlock_function);
      rc = setopt_da_biblioteca()(share, opcao, &destravar_observado);
      break;
    case CURLSHOPT_USERDATA:
      o.usuario = va_arg(args, void*);
      rc = setopt_da_biblioteca()(share, opcao, static_cast<void*>(&o));
      break;
    case CURLSHOPT_SHARE:
    case CURLSHOPT_UNSHARE: {
      const int dado = va_arg(args, int);
      if (opcao == CURLSHOPT_SHARE) {
        o.compartilhados.insert(dado);
      } else {
        o.compartilhados.erase(dado);
      }
      rc = setopt_da_biblioteca()(share, opcao, dado);
      break;
    }
    default:
      break;  // the agent sets no other option: refused, so that a new one shows here
  }
  va_end(args);
  return rc;
}

namespace zelvo {
namespace {

using testes::Resposta;
using testes::ServidorHttps;

TEST(AgenteEntreThreads, SoODnsECompartilhadoECadaTravaTemUmDonoPorVez) {
  ServidorHttps srv;
  srv.responder("/p", [](const testes::Pedido& p) { return Resposta(p.alvo); });
  std::vector<std::string> obtidos(8);
  Observado* o = nullptr;
  {
    const Agente agente = interno::agente_navegador(srv.opcoes_agente());
    {
      const std::lock_guard trava(trava_observados);
      ASSERT_NE(ultimo_share, nullptr);
      o = observados.at(ultimo_share).get();
    }
    EXPECT_EQ(o->compartilhados, (std::set<int>{CURL_LOCK_DATA_DNS}));
    ASSERT_NE(o->travar, nullptr);
    ASSERT_NE(o->destravar, nullptr);

    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < obtidos.size(); ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < 5; ++i) {
          const std::string alvo = "/p?t=" + std::to_string(t) + "&i=" + std::to_string(i);
          auto r = baixar_html(agente, srv.base() + alvo);
          obtidos[t] += r.has_value() && *r == alvo ? "." : "x";
        }
      });
    }
    for (auto& th : threads) th.join();
  }
  for (const std::string& obtido : obtidos) EXPECT_EQ(obtido, ".....");
  // What is shared is really used, under the agent's locks, one holder at a time.
  EXPECT_GT(o->travamentos[CURL_LOCK_DATA_DNS], 0);
  EXPECT_EQ(o->travamentos[CURL_LOCK_DATA_SSL_SESSION], 0);
  EXPECT_EQ(o->travamentos[CURL_LOCK_DATA_CONNECT], 0);
  EXPECT_FALSE(o->dois_donos);
  for (const auto& donos : o->donos) EXPECT_EQ(donos, 0);
}

}  // namespace
}  // namespace zelvo
