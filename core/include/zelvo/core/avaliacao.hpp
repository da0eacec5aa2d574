#pragma once
// Whether one compiled monitor fires on one analysed post, and the alert it proposes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/analise.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/monitor.hpp"

namespace zelvo {

struct AlertaCandidato {
  std::optional<std::int64_t> preco;  // effective price (product monitors); none for coupons
  std::string chave;                  // de-duplication key
  std::string titulo;
  std::string motivo;
  std::int64_t monitor_id = 0;
  std::optional<Loja> loja;

  bool operator==(const AlertaCandidato&) const = default;
};

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, std::string_view texto,
                                       const Analise& analise);

// Same result; the post's folded and word texts are computed once by the caller and reused for
// every monitor evaluated against that post.
std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, const TextoPost& texto,
                                       const Analise& analise);

// Same results. When a "re:" term that could not be read on the post is all that kept the monitor
// from firing, it is appended to `indecididos` (see `casar`); a monitor ruled out by its store,
// price or coupon conditions searches no term at all.
std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, std::string_view texto,
                                       const Analise& analise,
                                       std::vector<TermoIndecidido>& indecididos);
std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, const TextoPost& texto,
                                       const Analise& analise,
                                       std::vector<TermoIndecidido>& indecididos);

}  // namespace zelvo
