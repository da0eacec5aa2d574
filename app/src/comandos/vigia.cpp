#include "comandos/vigia.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "zelvo/app/vigia.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/utf8.hpp"
#include "zelvo/store/canais.hpp"

namespace zelvo::comandos {

namespace {

constexpr std::uint64_t INTERVALO_MIN = 1;
constexpr std::uint64_t INTERVALO_MAX = 60;
constexpr std::uint64_t BUSCA_MIN = 15;
constexpr std::uint64_t BUSCA_MAX = 1440;
constexpr std::array<std::string_view, 3> SONS = {"plim", "sino", "nenhum"};

// A failed send means the watcher has ended: what was written stays, and the command succeeds.
void avisar_vigia(Estado& estado, bool mensagem) { (void)estado.canal_vigia.enviar(mensagem); }

std::string_view chave_booleana(bool valor) { return valor ? "1" : "0"; }

}  // namespace

ResultadoComando status(Aplicacao& aplicacao, Estado& estado) {
  StatusCompleto completo;
  // Copied out and released before anything else is asked; a poisoned record reads as empty.
  if (estado.status_vigia) {
    if (auto status = estado.status_vigia->travar()) completo.status = **status;
  }
  completo.iniciar_com_windows = aplicacao.inicio_sistema_ativo().value_or(false);
  completo.bandeja = aplicacao.bandeja_presente();
  completo.banco = reparar_utf8(estado.caminho_banco.string());
  {
    auto banco = estado.conexao.travar();
    completo.som = banco ? ler_som_alerta(**banco).value_or("nenhum") : "nenhum";
  }
  return json_status_completo(completo);
}

ResultadoComando escanear_agora(Estado& estado) {
  avisar_vigia(estado, false);
  return std::string(JSON_NULO);
}

ResultadoComando definir_pausa(Aplicacao& aplicacao, Estado& estado, bool pausado) {
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    ZELVO_TENTAR_VOID(em_texto(gravar_config(*banco, "pausado", chave_booleana(pausado))));
  }
  aplicacao.marcar_item_pausa(pausado);
  avisar_vigia(estado, true);
  return std::string(JSON_NULO);
}

ResultadoComando definir_intervalo(Estado& estado, std::uint64_t minutos) {
  if (minutos < INTERVALO_MIN || minutos > INTERVALO_MAX) {
    return std::unexpected(
        fmt::format("intervalo: use de {} a {} minutos", INTERVALO_MIN, INTERVALO_MAX));
  }
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    ZELVO_TENTAR_VOID(em_texto(gravar_config(*banco, "intervalo_min", std::to_string(minutos))));
  }
  avisar_vigia(estado, true);
  return json_natural(minutos);
}

ResultadoComando definir_busca_lojas(Estado& estado, bool ligada, std::uint64_t intervalo_min) {
  if (intervalo_min < BUSCA_MIN || intervalo_min > BUSCA_MAX) {
    return std::unexpected(
        fmt::format("intervalo da busca: use de {} a {} minutos", BUSCA_MIN, BUSCA_MAX));
  }
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR_VOID(em_texto(gravar_config(*banco, "busca_lojas", chave_booleana(ligada))));
  ZELVO_TENTAR_VOID(
      em_texto(gravar_config(*banco, "busca_intervalo_min", std::to_string(intervalo_min))));
  // Sent with the lock still held: the send never blocks and the watcher never waits on this
  // connection.
  avisar_vigia(estado, true);
  return std::string(JSON_NULO);
}

ResultadoComando definir_som(Estado& estado, const std::string& som) {
  if (std::find(SONS.begin(), SONS.end(), som) == SONS.end()) {
    return std::unexpected("som desconhecido: " + som);
  }
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR_VOID(em_texto(gravar_config(*banco, "som_alerta", som)));
  return std::string(JSON_NULO);
}

ResultadoComando definir_inicio_windows(Aplicacao& aplicacao, bool ligado) {
  ZELVO_TENTAR_VOID(ligado ? aplicacao.ativar_inicio_sistema()
                           : aplicacao.desativar_inicio_sistema());
  ZELVO_TENTAR(const bool ativo, aplicacao.inicio_sistema_ativo());
  return json_booleano(ativo);
}

}  // namespace zelvo::comandos
