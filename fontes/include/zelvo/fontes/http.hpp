#pragma once
// The one way the system reads a web page: an HTTP agent (configuration plus the connections
// and DNS cache kept for every thread that uses the agent) and one GET, `baixar_html`, that only
// accepts a complete 200 answer whose body fits in 8 MiB. The body comes back as valid UTF-8:
// ill-formed bytes are repaired here, at the boundary.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo {

inline constexpr std::string_view UA_NAVEGADOR =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";
inline constexpr std::string_view UA_IDENTIFICADO =
    "ZelvoPlatform/0.1 (monitor pessoal de promocoes; uso nao comercial)";
inline constexpr std::string_view CABECALHO_ACCEPT =
    "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
inline constexpr std::string_view CABECALHO_ACCEPT_LANGUAGE = "pt-BR,pt;q=0.9,en-US;q=0.7,en;q=0.6";

// One time-out for the whole request: a channel that stalls holds its cycle at most this long.
inline constexpr std::chrono::milliseconds TEMPO_LIMITE_PADRAO{20'000};
// A preview page of 20 posts is about 100 KiB; a body this large is no page of ours.
inline constexpr std::size_t LIMITE_CORPO_PADRAO = 8u * 1024u * 1024u;
// Browsers stop at about 20; a longer chain is a loop.
inline constexpr long MAX_REDIRECIONAMENTOS = 10;

// The error of one page fetch. `Http`: the server answered, but not with 200. `Rede`: no usable
// answer (also a page too costly to read, see html.hpp). `url` is always the address passed to
// baixar_html, never one reached by a redirect.
struct ErroFonte {
  enum class Tipo { Http, Rede };

  Tipo tipo = Tipo::Rede;
  std::string url;
  std::uint16_t status = 0;  // only for Http
  std::string erro;          // only for Rede: the client's one-line description

  static ErroFonte http(std::string url, std::uint16_t status);
  static ErroFonte rede(std::string url, std::string erro);

  // "HTTP {status} em {url}" or "falha de rede em {url}: {erro}".
  std::string texto() const;

  bool operator==(const ErroFonte&) const = default;
};

namespace interno {
struct OpcoesAgente;  // the tests' seam, see zelvo/fontes/interno.hpp
}  // namespace interno

// A handle on the HTTP client. Copies share the same configuration and connection pool; any
// number of threads may call baixar_html with the same agent at the same time, each request on
// a connection of its own.
class Agente {
 public:
  struct Estado;

  explicit Agente(std::shared_ptr<const Estado> estado) : estado_(std::move(estado)) {}
  const Estado& estado() const { return *estado_; }

 private:
  std::shared_ptr<const Estado> estado_;
};

Agente agente_navegador();
Agente agente_identificado();

// GET `url` with the fixed Accept and Accept-Language headers. HTTP/1.1, at most 10 redirects
// (http and https only), gzip decoded, whole request bounded by the time-out, body bounded while
// it is read. Blocks for at most the time-out.
[[nodiscard]] std::expected<std::string, ErroFonte> baixar_html(const Agente& agente,
                                                                std::string_view url);

}  // namespace zelvo
