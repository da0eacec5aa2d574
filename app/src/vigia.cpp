#include "zelvo/app/vigia.hpp"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>

#include "zelvo/app/ciclo.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/verificar.hpp"

namespace zelvo {

namespace {

using namespace std::chrono_literals;

// The first cycle comes this long after the thread starts, not during the start-up itself.
constexpr auto ESPERA_INICIAL = 5s;

void emitir_status(Aplicacao& aplicacao, const Status& copia) {
  aplicacao.emitir(EVENTO_STATUS, json_status(copia));
}

// Writes the settings of the turn and the next deadline into the status and emits "status".
void publicar_status(Aplicacao& aplicacao, StatusVigia& status, const ConfigTurno& config,
                     Relogio::Ponto prazo, Relogio& relogio) {
  // Read the clocks before the lock: the lock guards only the copy in and out.
  const auto falta = std::max(prazo - relogio.agora(), Relogio::Duracao::zero());
  const auto proxima = relogio.agora_parede() + falta;
  Status copia;
  {
    auto guarda = status.travar();
    if (!guarda) return;
    Status& s = **guarda;
    s.busca_ativa = config.busca_ativa;
    s.busca_intervalo_min = config.busca_intervalo_min;
    s.pausado = config.pausado;
    s.intervalo_min = static_cast<std::uint64_t>(config.intervalo.count() / 60);
    s.proxima = config.pausado ? std::nullopt : std::optional(proxima);
    copia = s;
  }
  emitir_status(aplicacao, copia);
}

}  // namespace

void rodar_vigia(Aplicacao& aplicacao, Receptor<AvisoVigia> receptor, Banco banco,
                 StatusCompartilhado status, const OpcoesVigia& opcoes) {
  Relogio& relogio = *opcoes.relogio;
  const AgentesVigia agentes = opcoes.criar_agentes
                                   ? opcoes.criar_agentes()
                                   : AgentesVigia{agente_navegador(), agente_identificado()};
  std::optional<UltimaBusca> ultima_busca;
  // The schedule runs on awake time, and by the wall clock too: after a suspend longer than the
  // wait, the cycle that fell due while the machine slept runs as soon as it resumes.
  Relogio::Ponto prazo = relogio.agora() + ESPERA_INICIAL;
  Relogio::Parede prazo_parede = relogio.agora_parede() + ESPERA_INICIAL;
  for (;;) {
    const ConfigTurno config = ler_config_turno(banco);
    prazo = std::min(prazo, relogio.agora() + config.intervalo);
    prazo_parede = std::min(prazo_parede, relogio.agora_parede() + config.intervalo);
    publicar_status(aplicacao, *status, config, prazo, relogio);

    auto mensagem = receptor.receber_ate({prazo, prazo_parede}, relogio);
    bool forcado = false;
    if (mensagem) {
      if (*mensagem == AvisoVigia::ajustes_mudaram) continue;  // read them again, no cycle
      forcado = true;
    } else if (mensagem.error() == FimEspera::fechada) {
      return;
    }
    prazo = relogio.agora() + config.intervalo;
    prazo_parede = relogio.agora_parede() + config.intervalo;
    if (!forcado && config.pausado) continue;
    rodar_ciclo(aplicacao, *status, banco, agentes, config, forcado, ultima_busca, relogio);
  }
}

std::expected<std::pair<Emissor<AvisoVigia>, StatusCompartilhado>, ErroBanco> iniciar_vigia(
    std::shared_ptr<Aplicacao> aplicacao, const std::filesystem::path& caminho) {
  ZELVO_TENTAR(Banco banco, abrir_banco(caminho));
  auto [emissor, receptor] = criar_fila<AvisoVigia>();
  auto status = std::make_shared<StatusVigia>();
  try {
    std::thread vigia([aplicacao = std::move(aplicacao), receptor = std::move(receptor),
                       banco = std::move(banco), status]() mutable {
      pthread_setname_np(pthread_self(), "vigia");
      try {
        rodar_vigia(*aplicacao, std::move(receptor), std::move(banco), std::move(status));
      } catch (const std::exception& e) {
        // Nothing may escape a thread; the status keeps what it last said.
        std::fprintf(stderr, "vigia encerrado: %s\n", e.what());
      } catch (...) {
        std::fputs("vigia encerrado\n", stderr);
      }
    });
    vigia.detach();
  } catch (const std::system_error&) {
    falha_fatal("criar a thread do vigia");
  }
  return std::pair{std::move(emissor), std::move(status)};
}

}  // namespace zelvo
