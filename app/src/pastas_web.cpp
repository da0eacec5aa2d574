#include "zelvo/app/pastas_web.hpp"

#include "zelvo/core/casa_usuario.hpp"
#include "zelvo/core/pasta_privada.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

namespace {

// The engine's own name for its folders, kept so that what it stored before stays where it was.
constexpr const char* PASTA_DO_MOTOR = "zelvo";

}  // namespace

std::expected<PastasWeb, std::string> pastas_web(const LerVariavel& ler) {
  const auto dados = dados_do_usuario(ler);
  const auto cache = cache_do_usuario(ler);
  if (!dados || !cache) {
    return std::unexpected(std::string("a pasta pessoal do usuário não é conhecida"));
  }
  PastasWeb pastas{*dados / PASTA_DO_MOTOR, *cache / PASTA_DO_MOTOR};
  ZELVO_TENTAR_VOID(PastaPrivada::abrir(pastas.dados));
  ZELVO_TENTAR_VOID(PastaPrivada::abrir(pastas.cache));
  return pastas;
}

std::expected<PastasWeb, std::string> pastas_web() { return pastas_web(variavel_do_processo); }

}  // namespace zelvo
