#pragma once
// What a monitoring cycle's phases gave, and what the status says about it. The wording of the
// failures and of the summary is a pure function of the phases' reports and errors, so it can be
// checked as a table without a database or a page.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/motor/relatorio.hpp"

namespace zelvo {

struct FasesCiclo {
  std::optional<Relatorio> telegram;  // when that phase ran and succeeded
  std::optional<Relatorio> pelando;   // when the store search ran and succeeded
  // The database errors that stopped a phase or the whole cycle, in phase order.
  std::vector<std::string> erros_banco;
  bool telegram_rodou = false;  // started, whatever its outcome
  bool busca_rodou = false;
};

struct DesfechoCiclo {
  std::uint64_t canais_ok = 0;
  std::vector<std::pair<std::string, std::string>> falhas;  // (name, message)
  std::string resumo;
  bool falha_banco = false;

  bool operator==(const DesfechoCiclo&) const = default;
};

// The reports that succeeded, Telegram first.
std::vector<const Relatorio*> relatorios(const FasesCiclo& fases);

// `canais_ok` counts the channels the Telegram phase read. `falhas`: the reports' own, then each
// distinct database error under the name "banco", then each distinct monitor left out, then each
// distinct unreadable term. `resumo`: each report's summary line, then "erro no banco: {}" per
// database error, then the monitors left out and the unreadable terms as "{monitor}: {message}",
// or "nenhum canal cadastrado" when nothing ran and nothing failed; joined by " || ".
DesfechoCiclo desfecho_do_ciclo(const FasesCiclo& fases);

}  // namespace zelvo
