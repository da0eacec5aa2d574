/*
 * Answers the watcher and settings commands with JSON or an error text. A stored setting is
 * checked first, then written in a transaction under the lock of the commands' connection, and
 * only after that is the watcher told through its channel, so it never hears of a change that was
 * not written. The status goes the other way: it gathers what the watcher, the system and the
 * database report, and replaces what cannot be read with a default.
 */
#include "comandos/vigia.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/pausa.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::comandos {

namespace {

// A failed send means the watcher has ended: what was written stays, and the command succeeds.
void avisar_vigia(Estado& estado, AvisoVigia aviso) { (void)estado.canal_vigia.enviar(aviso); }

}  // namespace

ResultadoComando status(Aplicacao& aplicacao, Estado& estado) {
  StatusCompleto completo;
  // Copied out and released before anything else is asked; a poisoned record reads as empty.
  if (estado.status_vigia) {
    if (auto status = estado.status_vigia->travar()) completo.status = **status;
  }
  // A failed query shows as off, so one unanswered question does not cost the page the whole
  // status.
  completo.iniciar_com_windows = aplicacao.inicio_sistema_ativo().value_or(false);
  completo.bandeja = aplicacao.bandeja_presente();
  completo.banco = reparar_utf8(estado.caminho_banco.string());
  {
    // A read connection that cannot be had leaves the sound at silence, as does having no stored
    // sound. The block ends the guard before the JSON is built.
    auto banco = travar_leitura(estado);
    const std::string silencio(SOM_SILENCIO);
    completo.som = banco ? ler_som_alerta(**banco).value_or(silencio) : silencio;
  }
  return json_status_completo(completo);
}

ResultadoComando escanear_agora(Estado& estado) {
  avisar_vigia(estado, AvisoVigia::escanear_agora);
  return std::string(JSON_NULO);
}

ResultadoComando definir_pausa(Aplicacao& aplicacao, Estado& estado, bool pausado) {
  ZELVO_TENTAR_VOID(aplicar_pausa(aplicacao, estado, pausado));
  return std::string(JSON_NULO);
}

ResultadoComando definir_intervalo(Estado& estado, std::uint64_t minutos) {
  // Checked before the lock, so a refused value neither waits for the database nor reaches it.
  ZELVO_TENTAR_VOID(conferir(INTERVALO, minutos));
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    ZELVO_TENTAR_VOID(em_texto(
        em_transacao(*banco, [&](Transacao& t) { return gravar(t, INTERVALO, minutos); })));
  }
  // Reached only when the write succeeded, since the macros above return on an error; the lock is
  // already released here.
  avisar_vigia(estado, AvisoVigia::ajustes_mudaram);
  return json_natural(minutos);
}

ResultadoComando definir_busca_lojas(Estado& estado, bool ligada, std::uint64_t intervalo_min) {
  ZELVO_TENTAR_VOID(conferir(INTERVALO_BUSCA, intervalo_min));
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  // Both settings or neither.
  ZELVO_TENTAR_VOID(em_texto(em_transacao(*banco, [&](Transacao& t) -> ResultadoBanco<void> {
    ZELVO_TENTAR_VOID(gravar(t, BUSCA_LOJAS, ligada));
    return gravar(t, INTERVALO_BUSCA, intervalo_min);
  })));
  // Sent with the lock still held: the send never blocks and the watcher never waits on this
  // connection.
  avisar_vigia(estado, AvisoVigia::ajustes_mudaram);
  return std::string(JSON_NULO);
}

// No notice goes to the watcher. The test alert reads the stored sound each time it runs, so the
// next one plays the new choice.
ResultadoComando definir_som(Estado& estado, const std::string& som) {
  ZELVO_TENTAR_VOID(conferir_som(som));
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR_VOID(
      em_texto(em_transacao(*banco, [&](Transacao& t) { return gravar_som_alerta(t, som); })));
  return std::string(JSON_NULO);
}

ResultadoComando definir_inicio_windows(Aplicacao& aplicacao, bool ligado) {
  ZELVO_TENTAR_VOID(ligado ? aplicacao.ativar_inicio_sistema()
                           : aplicacao.desativar_inicio_sistema());
  // Asks the system again instead of echoing `ligado`, so the page shows the state that really
  // holds. If this query fails the command fails, though the switch itself went through.
  ZELVO_TENTAR(const bool ativo, aplicacao.inicio_sistema_ativo());
  return json_booleano(ativo);
}

}  // namespace zelvo::comandos
