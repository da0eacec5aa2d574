#include "zelvo/fontes/http.hpp"

#include <curl/curl.h>
#include <fmt/format.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "zelvo/core/utf8.hpp"
#include "zelvo/core/verificar.hpp"
#include "zelvo/fontes/interno.hpp"

namespace zelvo {

namespace {

struct LiberarEasy {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
using Easy = std::unique_ptr<CURL, LiberarEasy>;

// Idle handles kept, each with its live connections: a phase reads every channel at once, so
// this many cover the default channels and then some; a larger phase opens the rest anew.
constexpr std::size_t MAX_EASY_LIVRES = 16;

}  // namespace

// The agent's shared part: its settings, a libcurl share handle through which every request sees
// the same DNS cache, and the easy handles not in use. libcurl does not support a connection
// cache shared by threads that run at the same time, so the connections stay in the easy handles:
// each is used by one request at a time and keeps the connections it opened (and their TLS
// sessions) for the next request that takes it. TLS sessions are not shared either: libcurl 7.88
// with OpenSSL 3 frees a shared session's certificate stack on one thread while another copies
// it.
struct Agente::Estado {
  std::string user_agent;
  interno::OpcoesAgente opcoes;
  CURLSH* share = nullptr;
  mutable std::array<std::mutex, CURL_LOCK_DATA_LAST> travas;
  mutable std::mutex trava_livres;
  mutable std::vector<Easy> livres;

  Estado() = default;
  Estado(const Estado&) = delete;
  Estado& operator=(const Estado&) = delete;
  ~Estado() {
    // The handles first: a share handle still in use by one cannot be released.
    livres.clear();
    if (share != nullptr) curl_share_cleanup(share);
  }
};

namespace {

void travar(CURL*, curl_lock_data dado, curl_lock_access, void* usuario) {
  auto* estado = static_cast<const Agente::Estado*>(usuario);
  estado->travas[static_cast<std::size_t>(dado) % estado->travas.size()].lock();
}

void destravar(CURL*, curl_lock_data dado, void* usuario) {
  auto* estado = static_cast<const Agente::Estado*>(usuario);
  estado->travas[static_cast<std::size_t>(dado) % estado->travas.size()].unlock();
}

// An easy handle lent to one request: an idle one of the agent (with its connections) or a new
// one, given back when the request ends with its options cleared, so that no idle handle points
// at the finished request's buffers.
class EasyEmprestado {
 public:
  explicit EasyEmprestado(const Agente::Estado& estado) : estado_(estado) {
    {
      const std::lock_guard trava(estado_.trava_livres);
      if (!estado_.livres.empty()) {
        easy_ = std::move(estado_.livres.back());
        estado_.livres.pop_back();
        return;
      }
    }
    easy_.reset(curl_easy_init());
    if (easy_ != nullptr && estado_.share != nullptr) {
      curl_easy_setopt(easy_.get(), CURLOPT_SHARE, estado_.share);
    }
  }
  EasyEmprestado(const EasyEmprestado&) = delete;
  EasyEmprestado& operator=(const EasyEmprestado&) = delete;
  ~EasyEmprestado() {
    if (easy_ == nullptr) return;
    curl_easy_reset(easy_.get());  // keeps the connections and the share handle
    const std::lock_guard trava(estado_.trava_livres);
    if (estado_.livres.size() < MAX_EASY_LIVRES) estado_.livres.push_back(std::move(easy_));
  }

  CURL* get() const { return easy_.get(); }

 private:
  const Agente::Estado& estado_;
  Easy easy_;
};

void iniciar_curl() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    // Without the library's global state nothing can be fetched; this never happens in use.
    ZELVO_VERIFICAR(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK, "iniciar a libcurl");
#if defined(__GLIBC__)
    // Bodies of megabytes are made and freed on hundreds of reader threads. By default glibc
    // raises the size above which it maps memory after the first such block is freed; later
    // bodies then stay in the heap of the thread that freed them, and a phase of 200 channels
    // held its freed bodies beside its posts (0.9 GB above the bodies' own size). Blocks from
    // 1 MiB up are mapped and go back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
  });
}

// A header list owns its nodes; appending may fail for lack of memory and then leaves it as is.
class ListaCabecalhos {
 public:
  curl_slist* lista() const { return lista_.get(); }
  bool anexar(const std::string& linha) {
    curl_slist* nova = curl_slist_append(lista_.get(), linha.c_str());
    if (nova == nullptr) return false;
    (void)lista_.release();  // `nova` begins with the old nodes
    lista_.reset(nova);
    return true;
  }

 private:
  struct Liberar {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
  };
  std::unique_ptr<curl_slist, Liberar> lista_;
};

struct Leitura {
  CURL* h = nullptr;
  std::string corpo;
  std::size_t limite = 0;
  bool excedeu = false;
  bool nao_200 = false;
  bool tem_location = false;  // in the header block being read
};

bool comeca_sem_caixa(std::string_view s, std::string_view prefixo) {
  if (s.size() < prefixo.size()) return false;
  for (std::size_t i = 0; i < prefixo.size(); ++i) {
    const char c = s[i];
    const char m = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    if (m != prefixo[i]) return false;
  }
  return true;
}

// The answer is decided by the status line alone: once the headers of a final answer other than
// 200 are in, stop. Waiting for its first body byte would turn a server that sends "503" and then
// stalls into a time-out, and the caller would miss the refusal it rests on.
std::size_t cabecalho(char* dados, std::size_t, std::size_t n, void* usuario) {
  auto* l = static_cast<Leitura*>(usuario);
  const std::string_view linha(dados, n);
  if (linha.starts_with("HTTP/")) {
    l->tem_location = false;
    return n;
  }
  if (comeca_sem_caixa(linha, "location:")) {
    l->tem_location = true;
    return n;
  }
  if (linha != "\r\n" && linha != "\n") return n;
  long status = 0;
  curl_easy_getinfo(l->h, CURLINFO_RESPONSE_CODE, &status);
  // 1xx: an interim answer; a 3xx with a Location is the client's to follow (or to refuse).
  if (status < 200 || status == 200 || (status >= 300 && status < 400 && l->tem_location)) {
    return n;
  }
  l->nao_200 = true;
  return 0;
}

std::size_t escrever(char* dados, std::size_t, std::size_t n, void* usuario) {
  auto* l = static_cast<Leitura*>(usuario);
  long status = 0;
  curl_easy_getinfo(l->h, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    // Only a 200 body is ever used: stop before reading the rest of an error page.
    l->nao_200 = true;
    return 0;
  }
  if (n > l->limite - l->corpo.size()) {
    l->excedeu = true;
    return 0;
  }
  if (l->corpo.empty()) {
    // Grown by doubling, a body of 8 MiB would hold 15 MiB; the announced length (compressed
    // when gzip is used) is the better first guess.
    curl_off_t tamanho = -1;
    curl_easy_getinfo(l->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &tamanho);
    if (tamanho > 0) {
      l->corpo.reserve(std::min(static_cast<std::size_t>(tamanho), l->limite));
    }
  }
  l->corpo.append(dados, n);
  return n;
}

std::uint16_t status_u16(long status) {
  return static_cast<std::uint16_t>(std::clamp<long>(status, 0, 65535));
}

}  // namespace

namespace interno {

std::string descrever_falha(int codigo, std::string_view detalhe) {
  // The failures the cycle's users see most often read the same whatever the library's release.
  switch (static_cast<CURLcode>(codigo)) {
    case CURLE_OPERATION_TIMEDOUT:
      return "timeout: global";
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects";
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "host not found";
    case CURLE_COULDNT_CONNECT:
      return "connection failed";
    default:
      break;
  }
  std::string linha(detalhe.empty()
                        ? std::string_view(curl_easy_strerror(static_cast<CURLcode>(codigo)))
                        : detalhe);
  while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
  return linha;
}

}  // namespace interno

ErroFonte ErroFonte::http(std::string url, std::uint16_t status) {
  ErroFonte e;
  e.tipo = Tipo::Http;
  e.url = std::move(url);
  e.status = status;
  return e;
}

ErroFonte ErroFonte::rede(std::string url, std::string erro) {
  ErroFonte e;
  e.tipo = Tipo::Rede;
  e.url = std::move(url);
  e.erro = std::move(erro);
  return e;
}

std::string ErroFonte::texto() const {
  if (tipo == Tipo::Http) return fmt::format("HTTP {} em {}", status, url);
  return fmt::format("falha de rede em {}: {}", url, erro);
}

namespace {

// Builds the `Rede` error from a client failure description.
ErroFonte erro_de_rede(std::string_view url, std::string_view falha) {
  return ErroFonte::rede(std::string(url), reparar_utf8(falha));
}

}  // namespace

namespace interno {

Agente criar_agente(std::string_view user_agent, OpcoesAgente opcoes) {
  iniciar_curl();
  auto estado = std::make_shared<Agente::Estado>();
  estado->user_agent = std::string(user_agent);
  estado->opcoes = std::move(opcoes);
  estado->share = curl_share_init();
  if (estado->share != nullptr) {
    // Without a share handle each request simply opens its own connection: slower, still right.
    curl_share_setopt(estado->share, CURLSHOPT_LOCKFUNC, travar);
    curl_share_setopt(estado->share, CURLSHOPT_UNLOCKFUNC, destravar);
    curl_share_setopt(estado->share, CURLSHOPT_USERDATA, estado.get());
    curl_share_setopt(estado->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
  return Agente(std::move(estado));
}

Agente agente_navegador(OpcoesAgente opcoes) {
  return criar_agente(UA_NAVEGADOR, std::move(opcoes));
}

Agente agente_identificado(OpcoesAgente opcoes) {
  return criar_agente(UA_IDENTIFICADO, std::move(opcoes));
}

const OpcoesAgente& opcoes_do_agente(const Agente& agente) { return agente.estado().opcoes; }

}  // namespace interno

Agente agente_navegador() { return interno::agente_navegador({}); }
Agente agente_identificado() { return interno::agente_identificado({}); }

std::expected<std::string, ErroFonte> baixar_html(const Agente& agente, std::string_view url) {
  const Agente::Estado& estado = agente.estado();
  const interno::OpcoesAgente& op = estado.opcoes;

  const EasyEmprestado easy(estado);
  if (easy.get() == nullptr) return std::unexpected(erro_de_rede(url, "out of memory"));
  CURL* h = easy.get();

  ListaCabecalhos cabecalhos;
  ListaCabecalhos conectar_a;
  if (!cabecalhos.anexar(fmt::format("Accept: {}", CABECALHO_ACCEPT)) ||
      !cabecalhos.anexar(fmt::format("Accept-Language: {}", CABECALHO_ACCEPT_LANGUAGE))) {
    return std::unexpected(erro_de_rede(url, "out of memory"));
  }
  for (const std::string& regra : op.conectar_a) {
    if (!conectar_a.anexar(regra)) return std::unexpected(erro_de_rede(url, "out of memory"));
  }

  Leitura leitura;
  leitura.h = h;
  leitura.limite = op.limite_corpo;
  char erro_buf[CURL_ERROR_SIZE] = {};
  const std::string endereco(url);

  curl_easy_setopt(h, CURLOPT_URL, endereco.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // The server picks where a redirect leads: only ever http or https, never file:, ftp:, etc.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECIONAMENTOS);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(op.tempo_limite.count()));
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(h, CURLOPT_USERAGENT, estado.user_agent.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, cabecalhos.lista());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, escrever);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &leitura);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, cabecalho);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &leitura);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, erro_buf);
  if (!op.arquivo_ca.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, op.arquivo_ca.c_str());
  if (conectar_a.lista() != nullptr) curl_easy_setopt(h, CURLOPT_CONNECT_TO, conectar_a.lista());

  const CURLcode rc = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);

  if (leitura.nao_200) return std::unexpected(ErroFonte::http(endereco, status_u16(status)));
  if (leitura.excedeu) {
    return std::unexpected(erro_de_rede(
        url, fmt::format("the response body is larger than request limit: {}", op.limite_corpo)));
  }
  if (rc != CURLE_OK) {
    return std::unexpected(erro_de_rede(url, interno::descrever_falha(rc, erro_buf)));
  }
  if (status != 200) return std::unexpected(ErroFonte::http(endereco, status_u16(status)));
  if (!utf8_valido(leitura.corpo)) return reparar_utf8(leitura.corpo);
  // The Telegram phase holds every channel's body at once: no more than a quarter spare.
  if (leitura.corpo.capacity() - leitura.corpo.size() > leitura.corpo.size() / 4) {
    leitura.corpo.shrink_to_fit();
  }
  return std::move(leitura.corpo);
}

}  // namespace zelvo
