#pragma once
// The two values kept as JSON text in the database: a monitor's whole configuration (column
// `cfg` of `monitores`) and a validated price research (column `dados` of `pesquisas_preco`).
// Written compact, keys in a fixed order, every field present (null for none). Read strictly,
// stopping at the first fault, whose message (with its line and column) is the error.

#include <expected>
#include <string>
#include <string_view>

#include "zelvo/core/monitor.hpp"
#include "zelvo/core/pesquisa.hpp"

namespace zelvo {

namespace json {
class Escritor;
}

std::string json_do_monitor(const MonitorCfg& cfg);
// Every field but `nome` may be absent and takes its default.
[[nodiscard]] std::expected<MonitorCfg, std::string> monitor_do_json(std::string_view texto);

std::string json_da_pesquisa(const PesquisaPreco& pesquisa);
// The research's own fields, into an object the caller has opened: the stored form is these alone,
// and a reply lays them between fields of its own, so the two cannot drift apart.
void escrever_campos_da_pesquisa(json::Escritor& e, const PesquisaPreco& pesquisa);
[[nodiscard]] std::expected<PesquisaPreco, std::string> pesquisa_do_json(std::string_view texto);

}  // namespace zelvo
