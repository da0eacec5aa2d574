#pragma once
// The monitor as the monitor dialog sends it: money and term lists as typed text. Reading it
// from the command's JSON argument, and turning it into the MonitorCfg the store validates.
// Pure functions; nothing here checks what the monitor means (that is the store's validation).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/monitor.hpp"

namespace zelvo {

struct MonitorForm {
  std::int64_t id = 0;
  std::string nome;
  TipoMonitor tipo = TipoMonitor::produto;
  bool ativo = false;
  std::string algum;
  std::string todos;
  std::string nenhum;
  std::string preco_max;
  std::optional<std::uint8_t> desconto_min_pct;
  std::string cupom_min_reais;
  std::optional<std::uint8_t> cupom_min_pct;
  std::vector<Loja> lojas;
  bool avisar_horario_marcado = false;
  std::string nota;
  bool buscar_lojas = true;
  std::string busca;

  bool operator==(const MonitorForm&) const = default;
};

// The form from a parsed argument: an object (members visited in the order the document keeps,
// unknown ones ignored; then `nome`, `tipo`, `ativo`, `avisar_horario_marcado` must be there) or
// an array of the 16 fields by position. The JSON reader's English texts on failure.
json::Resultado<MonitorForm> ler_monitor_form(const json::Valor& valor);

// One money field: none for an empty field (or a lone "R$"), else centavos above 0, else
// "{rotulo}: \"{texto}\" não é um valor em reais (ex.: 239,90)".
std::expected<std::optional<std::int64_t>, std::string> ler_reais(std::string_view texto,
                                                                  std::string_view rotulo);

// One term field split at commas and line feeds, each piece trimmed, empty pieces dropped.
std::vector<std::string> separar_termos(std::string_view texto);

// The monitor the form describes, or the first money or percentage message.
std::expected<MonitorCfg, std::string> form_para_cfg(MonitorForm form);

}  // namespace zelvo
