#pragma once
// Searches of a user's "re:" term that ran out of their budget on a post. Such a search cannot
// tell whether the term is there; the post counts as without it, and the user learns of it once
// per monitor and term for the whole run, never silently.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::interno {

// Called by the search that ran out: noted for the evaluation in progress on this thread, or
// reported at once (without a monitor) when none is.
void anotar_estouro(std::string_view padrao);

// Gathers the overruns of the searches made on this thread while it lives.
class EstourosDaAvaliacao {
 public:
  EstourosDaAvaliacao();
  EstourosDaAvaliacao(const EstourosDaAvaliacao&) = delete;
  EstourosDaAvaliacao& operator=(const EstourosDaAvaliacao&) = delete;
  ~EstourosDaAvaliacao();

  // Reports what was gathered for the monitor `monitor_id` (once per monitor and pattern).
  void relatar(std::int64_t monitor_id);

 private:
  std::vector<std::string> padroes_;
  std::vector<std::string>* anterior_;
};

// Where the reports go: standard error unless a test takes them. Returns the former destination.
using DestinoDeRelatos = std::function<void(std::string_view)>;
DestinoDeRelatos desviar_relatos(DestinoDeRelatos destino);

// Forgets which monitors and patterns were already reported (tests only).
void esquecer_relatos();

}  // namespace zelvo::interno
