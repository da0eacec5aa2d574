#include "zelvo/core/avaliacao.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvo/core/preco.hpp"
#include "zelvo/core/texto.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

using I128 = __int128;

bool loja_aceita(const MonitorCfg& cfg, const Analise& a) {
  if (cfg.lojas.empty()) return true;
  return a.loja && std::find(cfg.lojas.begin(), cfg.lojas.end(), *a.loja) != cfg.lojas.end();
}

void juntar(std::string& motivo, std::string_view separador, std::string_view parte) {
  if (!motivo.empty()) motivo += separador;
  motivo += parte;
}

std::optional<AlertaCandidato> avaliar_cupom(const MonitorCfg& cfg, const Analise& a) {
  const CupomInfo& c = a.cupom;
  const bool anuncia = (c.menciona_cupom && (c.valor || c.pct)) || c.horario_marcado;
  if (c.codigos.empty() && !(anuncia && !a.preco)) return std::nullopt;

  const bool basta = (cfg.cupom_min_pct && c.pct && *c.pct >= *cfg.cupom_min_pct) ||
                     (cfg.cupom_min_reais && c.valor && *c.valor >= *cfg.cupom_min_reais) ||
                     (!cfg.cupom_min_pct && !cfg.cupom_min_reais) ||
                     (cfg.avisar_horario_marcado && c.horario_marcado);
  if (!basta) return std::nullopt;

  constexpr std::string_view SEP = " · ";
  std::string motivo;
  if (c.valor) juntar(motivo, SEP, fmt::format("{} OFF", Reais{*c.valor}));
  if (c.pct) juntar(motivo, SEP, fmt::format("{}% OFF", static_cast<unsigned>(*c.pct)));
  if (c.minimo) juntar(motivo, SEP, fmt::format("mínimo {}", Reais{*c.minimo}));
  if (c.limite) juntar(motivo, SEP, fmt::format("limite {}", Reais{*c.limite}));
  if (c.horario_marcado) juntar(motivo, SEP, "horário marcado");
  if (c.cartao) juntar(motivo, SEP, fmt::format("exige cartão {}", *c.cartao));
  if (!c.codigos.empty()) juntar(motivo, SEP, fmt::format("código {}", fmt::join(c.codigos, ", ")));

  AlertaCandidato alerta;
  alerta.chave = chave_cupom(c, a.loja ? std::optional(chave_da_loja(*a.loja)) : std::nullopt);
  alerta.titulo = a.titulo;
  alerta.motivo = std::move(motivo);
  alerta.monitor_id = cfg.id;
  alerta.loja = a.loja;
  return alerta;
}

// The coupon's discount on price `r`, when a coupon of the post applies to it; 0 otherwise.
// Products are computed in 128 bits: a percentage of a huge price read from a post must not
// overflow into a wrong discount.
std::int64_t desconto_do_cupom(const CupomInfo& c, std::int64_t r) {
  const bool candidato =
      !c.codigos.empty() || (c.menciona_cupom && (c.valor || c.pct)) || c.horario_marcado;
  if (!candidato) return 0;
  if (c.minimo && r < *c.minimo) return 0;
  I128 p = 0;
  if (c.pct) {
    p = static_cast<I128>(*c.pct) * r / 100;  // truncated toward zero, as in 64 bits
    if (c.limite) p = std::min<I128>(p, *c.limite);
  }
  const I128 d = std::max<I128>(c.valor.value_or(0), p);
  if (d > 0 && d < r) return static_cast<std::int64_t>(d);  // 0 < d < r fits in 64 bits
  return 0;
}

std::optional<AlertaCandidato> avaliar_produto(const MonitorCfg& cfg, const Analise& a) {
  if (!a.preco) return std::nullopt;
  const std::int64_t r = *a.preco;
  const std::int64_t d = desconto_do_cupom(a.cupom, r);
  const std::int64_t j = r - d;

  std::vector<std::string> razoes;
  if (cfg.preco_max) {
    if (j > *cfg.preco_max) return std::nullopt;
    razoes.push_back(fmt::format("{} ≤ alvo {}", Reais{j}, Reais{*cfg.preco_max}));
  }
  if (cfg.desconto_min_pct) {
    if (!a.de || *a.de <= 0 || *a.de <= r) return std::nullopt;
    const I128 f = *a.de;
    const I128 pct = ((f - r) * 100 + f / 2) / f;
    if (pct < *cfg.desconto_min_pct) return std::nullopt;
    razoes.push_back(fmt::format("{}% de desconto", static_cast<std::int64_t>(pct)));
  }
  if (d > 0) razoes.push_back(fmt::format("vitrine {} com cupom {}", Reais{r}, Reais{d}));

  AlertaCandidato alerta;
  alerta.preco = j;
  alerta.chave = a.ids.empty() ? fmt::format("produto:{}", normalizar_titulo(a.titulo))
                               : fmt::format("produto:{}", a.ids.front());
  alerta.titulo = a.titulo;
  alerta.motivo = fmt::format("{}", fmt::join(razoes, "; "));
  alerta.monitor_id = cfg.id;
  alerta.loja = a.loja;
  return alerta;
}

template <typename Casa>
std::optional<AlertaCandidato> avaliar_com(const MonitorCompilado& m, const Analise& a, Casa casa) {
  const MonitorCfg& cfg = m.cfg;
  if (!cfg.ativo) return std::nullopt;
  if (!loja_aceita(cfg, a)) return std::nullopt;
  if (!casa()) return std::nullopt;
  return cfg.tipo == TipoMonitor::cupom ? avaliar_cupom(cfg, a) : avaliar_produto(cfg, a);
}

}  // namespace

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, std::string_view texto,
                                       const Analise& analise) {
  return avaliar_com(monitor, analise, [&] { return casar(monitor.casamento, texto); });
}

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, const TextoPost& texto,
                                       const Analise& analise) {
  return avaliar_com(monitor, analise, [&] { return casar(monitor.casamento, texto); });
}

}  // namespace zelvo
