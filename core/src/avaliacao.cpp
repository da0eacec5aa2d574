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

// Whether the post is a coupon post whose coupon is large enough for the monitor.
bool cupom_basta(const MonitorCfg& cfg, const Analise& a) {
  const CupomInfo& c = a.cupom;
  const bool anuncia = (c.menciona_cupom && (c.valor || c.pct)) || c.horario_marcado;
  if (c.codigos.empty() && !(anuncia && !a.preco)) return false;
  return (cfg.cupom_min_pct && c.pct && *c.pct >= *cfg.cupom_min_pct) ||
         (cfg.cupom_min_reais && c.valor && *c.valor >= *cfg.cupom_min_reais) ||
         (!cfg.cupom_min_pct && !cfg.cupom_min_reais) ||
         (cfg.avisar_horario_marcado && c.horario_marcado);
}

AlertaCandidato alerta_de_cupom(const MonitorCfg& cfg, const Analise& a) {
  const CupomInfo& c = a.cupom;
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

// The figures of a product post that meets the monitor's price and discount conditions.
struct Produto {
  std::int64_t preco;     // R, the post's price
  std::int64_t desconto;  // D, the coupon's discount, 0 when none applies
  std::int64_t efetivo;   // J = R - D
  std::int64_t pct_de;    // the discount against the former price, when the monitor asks
};

std::optional<Produto> produto_basta(const MonitorCfg& cfg, const Analise& a) {
  if (!a.preco) return std::nullopt;
  Produto p{*a.preco, 0, 0, 0};
  p.desconto = desconto_do_cupom(a.cupom, p.preco);
  p.efetivo = p.preco - p.desconto;
  if (cfg.preco_max && p.efetivo > *cfg.preco_max) return std::nullopt;
  if (cfg.desconto_min_pct) {
    if (!a.de || *a.de <= 0 || *a.de <= p.preco) return std::nullopt;
    const I128 f = *a.de;
    const I128 pct = ((f - p.preco) * 100 + f / 2) / f;
    if (pct < *cfg.desconto_min_pct) return std::nullopt;
    p.pct_de = static_cast<std::int64_t>(pct);
  }
  return p;
}

AlertaCandidato alerta_de_produto(const MonitorCfg& cfg, const Analise& a, const Produto& p) {
  std::vector<std::string> razoes;
  if (cfg.preco_max) {
    razoes.push_back(fmt::format("{} ≤ alvo {}", Reais{p.efetivo}, Reais{*cfg.preco_max}));
  }
  if (cfg.desconto_min_pct) razoes.push_back(fmt::format("{}% de desconto", p.pct_de));
  if (p.desconto > 0) {
    razoes.push_back(fmt::format("vitrine {} com cupom {}", Reais{p.preco}, Reais{p.desconto}));
  }

  AlertaCandidato alerta;
  alerta.preco = p.efetivo;
  alerta.chave = a.ids.empty() ? fmt::format("produto:{}", normalizar_titulo(a.titulo))
                               : fmt::format("produto:{}", a.ids.front());
  alerta.titulo = a.titulo;
  alerta.motivo = fmt::format("{}", fmt::join(razoes, "; "));
  alerta.monitor_id = cfg.id;
  alerta.loja = a.loja;
  return alerta;
}

// The price, discount and coupon conditions read only the analysis, and the result is none when
// either they or the terms fail: checking them first gives the same answer and spares the term
// searches of every monitor they rule out. The alert's texts are built only for a monitor that
// fires.
template <typename Casa>
std::optional<AlertaCandidato> avaliar_com(const MonitorCompilado& m, const Analise& a, Casa casa) {
  const MonitorCfg& cfg = m.cfg;
  if (!cfg.ativo) return std::nullopt;
  if (!loja_aceita(cfg, a)) return std::nullopt;
  if (cfg.tipo == TipoMonitor::cupom) {
    if (!cupom_basta(cfg, a)) return std::nullopt;
    if (!casa()) return std::nullopt;
    return alerta_de_cupom(cfg, a);
  }
  const std::optional<Produto> p = produto_basta(cfg, a);
  if (!p) return std::nullopt;
  if (!casa()) return std::nullopt;
  return alerta_de_produto(cfg, a, *p);
}

}  // namespace

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, std::string_view texto,
                                       const Analise& analise) {
  std::vector<TermoIndecidido> indecididos;
  return avaliar(monitor, texto, analise, indecididos);
}

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, const TextoPost& texto,
                                       const Analise& analise) {
  std::vector<TermoIndecidido> indecididos;
  return avaliar(monitor, texto, analise, indecididos);
}

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, std::string_view texto,
                                       const Analise& analise,
                                       std::vector<TermoIndecidido>& indecididos) {
  return avaliar_com(monitor, analise, [&] {
    const Casamento& c = monitor.casamento;
    // Without terms there is nothing to search, and no reason to fold the text.
    if (c.algum.empty() && c.todos.empty() && c.nenhum.empty()) return true;
    return casar(c, TextoPost(texto), indecididos);
  });
}

std::optional<AlertaCandidato> avaliar(const MonitorCompilado& monitor, const TextoPost& texto,
                                       const Analise& analise,
                                       std::vector<TermoIndecidido>& indecididos) {
  return avaliar_com(monitor, analise,
                     [&] { return casar(monitor.casamento, texto, indecididos); });
}

}  // namespace zelvo
