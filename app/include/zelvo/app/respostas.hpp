#pragma once
// The JSON of every command reply and event payload: compact, keys in a fixed order, every key
// present (null for none), instants in UTC with a fraction only when there is one, money in
// centavos. Each record has a writer that appends to a growing `json::Escritor`, and the lists
// the commands reply have a writer that returns the whole text. None of them can fail.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvo/app/status.hpp"
#include "zelvo/core/instante.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/monitor.hpp"
#include "zelvo/core/pesquisa.hpp"
#include "zelvo/ia/status.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/monitores.hpp"

namespace zelvo {

// A stored alert as the pages receive it: no de-duplication key, the store as its display name
// (or the stored text when it names no store).
struct Alerta {
  std::int64_t id = 0;
  std::int64_t monitor_id = 0;
  std::string titulo;
  std::optional<std::int64_t> preco;  // centavos; none for a coupon alert
  std::string motivo;
  std::optional<std::string> loja;
  std::string link;
  std::string origem;
  std::string texto;
  Instante criado_em{};
  bool visto = false;

  bool operator==(const Alerta&) const = default;
};

// The reply of `status`: the watcher's status and four facts of the application.
struct StatusCompleto {
  Status status;
  bool iniciar_com_windows = false;
  std::string banco;     // the database path as text
  std::string som;       // "plim", "sino" or "nenhum"
  bool bandeja = false;  // a tray shows the icon

  bool operator==(const StatusCompleto&) const = default;
};

// The reply of `ia_status`: the tool's state and the research switch.
struct IaStatus {
  SituacaoIa situacao;
  bool ativa = false;

  bool operator==(const IaStatus&) const = default;
};

// An instant as the pages receive it: 2026-03-01T12:00:05Z, with .mmm, .uuuuuu or .nnnnnnnnn
// only when the second has a fraction.
void escrever_instante(json::Escritor& e, Instante t);
void escrever_instante(json::Escritor& e, const std::optional<Instante>& t);

// The same keys, in the same order, as the monitor's stored JSON.
void escrever_monitor(json::Escritor& e, const MonitorCfg& monitor);
void escrever_alerta(json::Escritor& e, const Alerta& alerta);

// Whole replies.
inline constexpr std::string_view JSON_NULO = "null";
std::string json_booleano(bool valor);
std::string json_inteiro(std::int64_t valor);
std::string json_natural(std::uint64_t valor);
std::string json_texto(std::string_view valor);
std::string json_texto_ou_nulo(const std::optional<std::string>& valor);
// The 14 stores in store order, each with its key as `slug` and its display name.
std::string json_lojas();
std::string json_monitores(std::span<const MonitorCfg> monitores);
// [[id,"consulta"],…]
std::string json_buscas(std::span<const std::pair<std::int64_t, std::string>> buscas);
std::string json_alertas(std::span<const Alerta> alertas);
std::string json_canais(std::span<const Canal> canais);
std::string json_pesquisa_gravada(const PesquisaGravada& pesquisa);
std::string json_pesquisas(std::span<const PesquisaGravada> pesquisas);
std::string json_status_completo(const StatusCompleto& status);
std::string json_ia_status(const IaStatus& status);

}  // namespace zelvo
