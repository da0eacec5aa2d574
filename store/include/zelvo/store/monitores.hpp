#pragma once
// Monitors (each a MonitorCfg kept as a JSON document) and the stored AI price researches.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/core/monitor.hpp"
#include "zelvo/core/pesquisa.hpp"
#include "zelvo/store/banco.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

struct PesquisaGravada {
  std::int64_t id = 0;
  std::optional<std::int64_t> monitor_id;  // none when none or that monitor was deleted
  PesquisaPreco pesquisa;
  std::optional<double> custo_usd;
  bool aplicada = false;
  Instante criado_em{};

  bool operator==(const PesquisaGravada&) const = default;
};

// Validates, then inserts (`id` 0) or replaces (`id` not 0) the monitor; returns its id.
[[nodiscard]] ResultadoBanco<std::int64_t> gravar_monitor(Transacao& transacao,
                                                          const MonitorCfg& cfg, Instante agora);
// In id order; each carries its row id in `id`.
[[nodiscard]] ResultadoBanco<std::vector<MonitorCfg>> ler_monitores(Banco& banco);
[[nodiscard]] ResultadoBanco<MonitorCfg> ler_monitor(Banco& banco, std::int64_t id);
[[nodiscard]] ResultadoBanco<bool> excluir_monitor(Transacao& transacao, std::int64_t id);
// A stored monitor that the cycle leaves out: its document does not read, or it no longer
// compiles (written by another version, say).
struct MonitorIgnorado {
  std::int64_t id = 0;
  std::optional<std::string> nome;  // none when the document does not read
  ErroBanco erro;                   // MonitorCorrompido or Monitor
};

struct MonitoresAtivos {
  std::vector<MonitorCompilado> compilados;  // in id order
  std::vector<MonitorIgnorado> ignorados;    // in id order
};

// The switched-on monitors, compiled, in id order. One whose document does not read (its switch
// cannot be known) or that does not compile is left out and listed, so that the others still run.
[[nodiscard]] ResultadoBanco<MonitoresAtivos> monitores_ativos(Banco& banco);

[[nodiscard]] ResultadoBanco<std::int64_t> gravar_pesquisa(Transacao& transacao,
                                                           const PesquisaPreco& pesquisa,
                                                           std::optional<std::int64_t> monitor_id,
                                                           std::optional<double> custo_usd,
                                                           Instante agora);
// Newest first; with a monitor id only that monitor's.
[[nodiscard]] ResultadoBanco<std::vector<PesquisaGravada>> ler_pesquisas(
    Banco& banco, std::optional<std::int64_t> monitor_id, std::uint64_t limite);
// Copies the research's target price into the monitor's `preco_max`; returns the monitor saved.
[[nodiscard]] ResultadoBanco<MonitorCfg> aplicar_preco_alvo(Transacao& transacao,
                                                            std::int64_t pesquisa_id,
                                                            std::int64_t monitor_id,
                                                            Instante agora);

}  // namespace zelvo
