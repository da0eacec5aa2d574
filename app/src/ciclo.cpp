#include "zelvo/app/ciclo.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/app/popup.hpp"
#include "zelvo/motor/fase_pelando.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/verificacao.hpp"

namespace zelvo {

namespace {

bool busca_devida(const ConfigTurno& config, bool forcado,
                  const std::optional<UltimaBusca>& ultima_busca, const UltimaBusca& agora) {
  if (forcado || !ultima_busca) return true;
  const std::chrono::seconds intervalo(static_cast<std::int64_t>(config.busca_intervalo_min * 60));
  // A wall clock put back gives a negative time, which never makes the search due: awake time
  // still does.
  return agora.acordado - ultima_busca->acordado >= intervalo ||
         agora.parede - ultima_busca->parede >= intervalo;
}

// Writes the fields under the lock and emits the copy after it; a poisoned lock changes nothing
// and emits nothing.
template <typename Mudar>
void publicar(Aplicacao& aplicacao, StatusVigia& status, Mudar&& mudar) {
  std::optional<Status> copia;
  if (auto guarda = status.travar()) {
    mudar(**guarda);
    copia = **guarda;
  }
  if (copia) aplicacao.emitir(EVENTO_STATUS, json_status(*copia));
}

}  // namespace

FasesCiclo rodar_fases(Banco& banco, const AgentesVigia& agentes, const ConfigTurno& config,
                       bool forcado, std::optional<UltimaBusca>& ultima_busca, Instante agora,
                       Relogio& relogio) {
  FasesCiclo fases;
  // Written into a file that was replaced or deleted, the alerts would be announced and then be
  // gone at the next start. Opening the path again is no cure while the commands' connection
  // still holds the old file: the journal files beside the path belong to it. So nothing is
  // written until the path leads to the open file again or the program is started again.
  if (const auto trocado = arquivo_trocado(banco)) {
    fases.erros_banco.push_back(
        fmt::format("{}; nada foi gravado neste ciclo (feche e abra o Zelvo de novo)", *trocado));
    return fases;
  }

  // A damaged file still takes new rows at its end while the pages that hold the older ones no
  // longer read: each cycle would announce alerts that the list cannot show, and write over
  // what a repair could still save. Once met, by this connection or the commands', nothing more
  // is written to it.
  if (const auto dano = banco.dano()) {
    fases.erros_banco.push_back(dano->mensagem());
    return fases;
  }

  // A connection that met a read-only file stays read-only after the user mends the file; a new
  // one writes again. When it still cannot, the phases say which file stops it.
  if (reabrir_para_gravar(banco)) {
    if (auto novo = reabrir_banco(banco)) banco = std::move(*novo);
  }

  const auto anotar = [&](const ErroBanco& erro) {
    if (!arquivo_danificado(erro)) {
      fases.erros_banco.push_back(erro.mensagem());
      return;
    }
    banco.notar_dano(erro);
    fases.erros_banco.push_back(banco.dano().value_or(erro).mensagem());
  };

  // A failure to read the channel list is a database failure of the phase, not "no channels".
  auto canais = ler_canais(banco);
  if (!canais) {
    fases.telegram_rodou = true;
    anotar(canais.error());
  } else if (!canais->empty()) {
    fases.telegram_rodou = true;
    auto r = fase_telegram(banco, agentes.telegram, agora, OpcoesCiclo{});
    if (r) {
      fases.telegram = std::move(*r);
    } else {
      anotar(r.error());
    }
  }
  if (banco.dano()) return fases;

  const UltimaBusca agora_busca{relogio.agora(), agora};
  if (config.busca_ativa && busca_devida(config, forcado, ultima_busca, agora_busca)) {
    ultima_busca = agora_busca;
    fases.busca_rodou = true;
    auto r = fase_pelando(banco, agentes.busca, agora, relogio);
    if (r) {
      fases.pelando = std::move(*r);
    } else {
      anotar(r.error());
    }
  }
  return fases;
}

std::uint64_t anunciar(Aplicacao& aplicacao, Banco& banco, const FasesCiclo& fases) {
  std::vector<ItemPopup> itens;
  for (const Relatorio* r : relatorios(fases)) {
    for (const Achado& a : r->achados) {
      if (!a.repetido) itens.push_back(item_do_alerta(a));
    }
  }
  const std::uint64_t novos = itens.size();
  if (novos > 0) {
    aplicacao.mostrar_no_popup(std::move(itens));
    if (auto som = ler_som_alerta(banco)) aplicacao.tocar_som(*som);
    aplicacao.emitir(EVENTO_ALERTAS_NOVOS, fmt::format("{}", novos));
  }
  const auto nao_vistos = contar_nao_vistos(banco);
  aplicacao.atualizar_contador(nao_vistos ? *nao_vistos : 0);
  return novos;
}

void rodar_ciclo(Aplicacao& aplicacao, StatusVigia& status, Banco& banco,
                 const AgentesVigia& agentes, const ConfigTurno& config, bool forcado,
                 std::optional<UltimaBusca>& ultima_busca, Relogio& relogio) {
  publicar(aplicacao, status, [](Status& s) { s.rodando = true; });

  const Instante agora = relogio.agora_parede();
  const FasesCiclo fases =
      rodar_fases(banco, agentes, config, forcado, ultima_busca, agora, relogio);
  const std::uint64_t novos = anunciar(aplicacao, banco, fases);
  DesfechoCiclo desfecho = desfecho_do_ciclo(fases);
  aplicacao.marcar_falha_banco(desfecho.falha_banco);

  publicar(aplicacao, status, [&](Status& s) {
    s.rodando = false;
    s.ultima = agora;
    s.canais_ok = desfecho.canais_ok;
    s.falhas = std::move(desfecho.falhas);
    s.novos_na_ultima = novos;
    s.resumo = std::move(desfecho.resumo);
    if (fases.busca_rodou) s.busca_ultima = agora;
    s.busca_ativa = config.busca_ativa;
  });
}

}  // namespace zelvo
