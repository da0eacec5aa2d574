#pragma once
// The seams of the sources, for their tests and the cycle's: what an agent can be set to beyond
// the program's fixed configuration, and the readers with their parse limits given. Every value
// here defaults to the program's own. Only the library `fontes` and the test helpers see this
// header (it is not on the library's public include path); the program always uses
// agente_navegador() and agente_identificado().

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/fontes/html.hpp"
#include "zelvo/fontes/http.hpp"
#include "zelvo/fontes/pelando.hpp"
#include "zelvo/fontes/telegram.hpp"

namespace zelvo::interno {

struct OpcoesAgente {
  std::chrono::milliseconds tempo_limite = TEMPO_LIMITE_PADRAO;
  std::size_t limite_corpo = LIMITE_CORPO_PADRAO;
  std::string arquivo_ca;  // extra trusted certificate(s) in PEM; empty = system roots only
  // libcurl connect-to entries "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT", to send the fixed
  // hosts to a server on 127.0.0.1.
  std::vector<std::string> conectar_a;
  // What reading one fetched page may cost (buscar_canal, buscar_pelando).
  html::LimitesDocumento leitura;
};

Agente agente_navegador(OpcoesAgente opcoes);
Agente agente_identificado(OpcoesAgente opcoes);
Agente criar_agente(std::string_view user_agent, OpcoesAgente opcoes);

const OpcoesAgente& opcoes_do_agente(const Agente& agente);

// The one-line description of a failed transfer: a fixed wording for a time-out ("timeout:
// global"), too many redirects, a host not found and a refused connection; otherwise the
// library's own `detalhe` (or its text for `codigo` when that is empty), line ends removed.
// `codigo` is a CURLcode.
std::string descrever_falha(int codigo, std::string_view detalhe);

[[nodiscard]] std::expected<std::vector<PostTelegram>, html::ErroDocumento> extrair_posts(
    std::string_view pagina, const html::LimitesDocumento& limites);
[[nodiscard]] std::expected<std::vector<OfertaPelando>, html::ErroDocumento> extrair_ofertas(
    std::string_view pagina, const html::LimitesDocumento& limites);

}  // namespace zelvo::interno
