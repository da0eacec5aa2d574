#include "zelvo/app/pastas_web.hpp"

#include <cstdlib>

#include "zelvo/app/pasta_execucao.hpp"
#include "zelvo/core/casa_usuario.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

namespace {

// The engine's own name for its folders, kept so that what it stored before stays where it was.
constexpr const char* PASTA_DO_MOTOR = "zelvo";

}  // namespace

std::expected<PastasWeb, std::string> pastas_web(const LerAmbiente& ler_ambiente) {
  const auto ler = [&](std::string_view nome) { return ler_ambiente(std::string(nome).c_str()); };
  const auto dados = dados_do_usuario(ler);
  const auto cache = cache_do_usuario(ler);
  if (!dados || !cache) {
    return std::unexpected(std::string("a pasta pessoal do usuário não é conhecida"));
  }
  PastasWeb pastas{*dados / PASTA_DO_MOTOR, *cache / PASTA_DO_MOTOR};
  ZELVO_TENTAR_VOID(criar_pasta_privada(pastas.dados));
  ZELVO_TENTAR_VOID(criar_pasta_privada(pastas.cache));
  return pastas;
}

std::expected<PastasWeb, std::string> pastas_web() {
  return pastas_web([](const char* nome) -> std::optional<std::string> {
    const char* valor = std::getenv(nome);
    if (valor == nullptr) return std::nullopt;
    return std::string(valor);
  });
}

}  // namespace zelvo
