#include "comandos/monitores.hpp"

#include <fmt/format.h>

#include <chrono>
#include <utility>
#include <vector>

#include "zelvo/core/busca.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/store/monitores.hpp"

namespace zelvo::comandos {

namespace {

Instante agora() { return std::chrono::system_clock::now(); }

}  // namespace

ResultadoComando lojas() { return json_lojas(); }

ResultadoComando listar_monitores(Estado& estado) {
  ZELVO_TENTAR(auto banco, travar_leitura(estado));
  ZELVO_TENTAR(auto monitores, em_texto(ler_monitores(*banco)));
  return json_monitores(monitores);
}

ResultadoComando salvar_monitor(Estado& estado, MonitorForm form) {
  // The form is converted before the lock: a money message needs no database.
  ZELVO_TENTAR(auto cfg, form_para_cfg(std::move(form)));
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  // The insert and the id written into its document land together: a failure between them
  // leaves no row behind for the user's retry to duplicate.
  ZELVO_TENTAR(auto id, em_texto(em_transacao(*banco, [&](Transacao& t) {
                 return gravar_monitor(t, cfg, agora());
               })));
  return json_inteiro(id);
}

ResultadoComando remover_monitor(Estado& estado, std::int64_t id) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR(auto removido, em_texto(em_transacao(
                                  *banco, [&](Transacao& t) { return excluir_monitor(t, id); })));
  return json_booleano(removido);
}

ResultadoComando ativar_monitor(Estado& estado, std::int64_t id, bool ativo) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  // One critical section from the read to the write, so nothing changes the monitor between.
  ZELVO_TENTAR_VOID(em_texto(em_transacao(*banco, [&](Transacao& t) -> ResultadoBanco<void> {
    ZELVO_TENTAR(auto monitores, ler_monitores(t.banco()));
    MonitorCfg* achado = nullptr;
    for (MonitorCfg& m : monitores) {
      if (m.id == id) {
        achado = &m;
        break;
      }
    }
    if (achado == nullptr) return std::unexpected(ErroBanco{ErroBanco::MonitorInexistente{id}});
    achado->ativo = ativo;
    ZELVO_TENTAR_VOID(gravar_monitor(t, *achado, agora()));
    return {};
  })));
  return std::string(JSON_NULO);
}

ResultadoComando previa_busca(MonitorForm form) {
  // Called while the user types: a form that does not convert just has no preview yet.
  auto cfg = form_para_cfg(std::move(form));
  if (!cfg) return std::string(JSON_NULO);
  return json_texto_ou_nulo(consulta_busca(*cfg));
}

ResultadoComando buscas_dos_monitores(Estado& estado) {
  ZELVO_TENTAR(auto banco, travar_leitura(estado));
  ZELVO_TENTAR(auto monitores, em_texto(ler_monitores(*banco)));
  std::vector<std::pair<std::int64_t, std::string>> buscas;
  for (const MonitorCfg& m : monitores) {
    if (auto consulta = consulta_busca(m)) buscas.emplace_back(m.id, std::move(*consulta));
  }
  return json_buscas(buscas);
}

}  // namespace zelvo::comandos
