#pragma once
// The store-search phase of a cycle: for each product monitor with a search query (at most 20 per
// cycle, one after the other, 1.5 s apart) one search on the deals site; that monitor alone is
// evaluated against every recent, active deal found. A refusal by the site (HTTP 403, 429 or 503)
// rests the whole search for 15 minutes, across cycles, through the setting `descanso_pelando`;
// a site that cannot be reached (time-out, host not found, connection refused) ends the phase
// at that search, which alone is reported.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zelvo/core/analise.hpp"
#include "zelvo/core/instante.hpp"
#include "zelvo/core/monitor.hpp"
#include "zelvo/core/relogio.hpp"
#include "zelvo/fontes/http.hpp"
#include "zelvo/fontes/pelando.hpp"
#include "zelvo/motor/relatorio.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

// The deals site is searched gently: at most this many searches a cycle, this far apart, so one
// cycle never asks it more than about one page a second.
inline constexpr std::size_t MAX_BUSCAS = 20;
inline constexpr std::chrono::milliseconds PAUSA_ENTRE_BUSCAS{1500};
// Older deals are long gone or already seen.
inline constexpr std::int64_t IDADE_MAXIMA_OFERTA = 10'080;  // minutes: 7 days

struct Busca {
  MonitorCompilado monitor;
  std::string consulta;
};

// The pauses between searches go through `relogio`.
[[nodiscard]] ResultadoBanco<Relatorio> fase_pelando(Banco& banco, const Agente& agente,
                                                     Instante agora,
                                                     Relogio& relogio = relogio_real());

Analise oferta_como_analise(const OfertaPelando& oferta);

}  // namespace zelvo
