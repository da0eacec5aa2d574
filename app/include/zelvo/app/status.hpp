#pragma once
// The watcher's published state, shared with the command layer behind a poisonable lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/core/instante.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/trava_envenenavel.hpp"

namespace zelvo {

struct Status {
  bool rodando = false;
  bool pausado = false;
  std::uint64_t intervalo_min = 0;
  std::optional<Instante> ultima;   // start of the last cycle
  std::optional<Instante> proxima;  // next scheduled cycle; none while paused
  std::string resumo;
  std::uint64_t canais_ok = 0;
  std::vector<std::pair<std::string, std::string>> falhas;  // (name, message)
  std::uint64_t novos_na_ultima = 0;
  bool busca_ativa = false;
  std::uint64_t busca_intervalo_min = 0;
  std::optional<Instante> busca_ultima;  // start of the last cycle that ran the store search

  bool operator==(const Status&) const = default;
};

using StatusVigia = Envenenavel<Status>;
using StatusCompartilhado = std::shared_ptr<StatusVigia>;

// One object with the 12 keys in field order; instants as UTC text (fraction only when not zero)
// or null, `falhas` as an array of [name, message] arrays.
std::string json_status(const Status& status);
// The same 12 members written into an object the caller has opened (the `status` reply adds
// its own after them).
void escrever_campos_status(json::Escritor& e, const Status& status);

}  // namespace zelvo
