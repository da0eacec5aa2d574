#include "zelvo/app/formulario.hpp"

#include <fmt/format.h>

#include <array>

#include "zelvo/core/citacao.hpp"
#include "zelvo/core/preco.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {

namespace {

using json::Campo;
using json::Leitor;
using json::Presenca;
using json::Registro;
using json::Resultado;

constexpr std::array<std::string_view, 2> TIPOS = {"produto", "cupom"};

// Field order is the array form's order. A field with a default may be left out of either form;
// a percentage may be left out of the object only; the four required ones of neither.
constexpr Campo CAMPOS_FORM[] = {
    {"id", Presenca::com_padrao},
    {"nome", Presenca::obrigatorio},
    {"tipo", Presenca::obrigatorio},
    {"ativo", Presenca::obrigatorio},
    {"algum", Presenca::com_padrao},
    {"todos", Presenca::com_padrao},
    {"nenhum", Presenca::com_padrao},
    {"preco_max", Presenca::com_padrao},
    {"desconto_min_pct", Presenca::opcional},
    {"cupom_min_reais", Presenca::com_padrao},
    {"cupom_min_pct", Presenca::opcional},
    {"lojas", Presenca::com_padrao},
    {"avisar_horario_marcado", Presenca::obrigatorio},
    {"nota", Presenca::com_padrao},
    {"buscar_lojas", Presenca::com_padrao},
    {"busca", Presenca::com_padrao},
};
constexpr Registro REGISTRO_FORM{"MonitorForm", CAMPOS_FORM};

Resultado<std::optional<std::uint8_t>> ler_percentual(Leitor& l) {
  return json::opcional(l, [](Leitor& v) { return v.u8(); });
}

Resultado<std::vector<Loja>> ler_lojas(Leitor& l) {
  return json::vetor(l, [](Leitor& e) -> Resultado<Loja> {
    ZELVO_TENTAR(const std::size_t k, e.variante(chaves_das_lojas()));
    return TODAS_AS_LOJAS[k];
  });
}

Resultado<void> ler_campo(MonitorForm& f, std::size_t k, Leitor& v) {
  switch (k) {
    case 0:
      return json::guardar(f.id, v.i64());
    case 1:
      return json::guardar(f.nome, v.texto());
    case 2: {
      ZELVO_TENTAR(const std::size_t t, v.variante(TIPOS));
      f.tipo = t == 0 ? TipoMonitor::produto : TipoMonitor::cupom;
      return {};
    }
    case 3:
      return json::guardar(f.ativo, v.booleano());
    case 4:
      return json::guardar(f.algum, v.texto());
    case 5:
      return json::guardar(f.todos, v.texto());
    case 6:
      return json::guardar(f.nenhum, v.texto());
    case 7:
      return json::guardar(f.preco_max, v.texto());
    case 8:
      return json::guardar(f.desconto_min_pct, ler_percentual(v));
    case 9:
      return json::guardar(f.cupom_min_reais, v.texto());
    case 10:
      return json::guardar(f.cupom_min_pct, ler_percentual(v));
    case 11:
      return json::guardar(f.lojas, ler_lojas(v));
    case 12:
      return json::guardar(f.avisar_horario_marcado, v.booleano());
    case 13:
      return json::guardar(f.nota, v.texto());
    case 14:
      return json::guardar(f.buscar_lojas, v.booleano());
    default:
      return json::guardar(f.busca, v.texto());
  }
}

std::expected<void, std::string> checar_percentual(const std::optional<std::uint8_t>& pct,
                                                   std::string_view rotulo) {
  if (pct && (*pct == 0 || *pct > 99)) {
    return std::unexpected(fmt::format("{}: use de 1 a 99%", rotulo));
  }
  return {};
}

// The first `n` characters (not bytes) of valid UTF-8.
std::string primeiros_caracteres(std::string_view texto, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t k = 0; k < n && i < texto.size(); ++k) proximo_cp(texto, i);
  return std::string(texto.substr(0, i));
}

}  // namespace

json::Resultado<MonitorForm> ler_monitor_form(const json::Valor& valor) {
  MonitorForm f;
  ZELVO_TENTAR_VOID(json::ler_valor(valor, [&](Leitor& l) {
    return l.registro(REGISTRO_FORM, [&](std::size_t k, Leitor& v) { return ler_campo(f, k, v); });
  }));
  return f;
}

std::expected<std::optional<std::int64_t>, std::string> ler_reais(std::string_view texto,
                                                                  std::string_view rotulo) {
  const std::string_view aparado = aparar(texto);
  std::string_view s = aparado;
  while (s.starts_with("R$")) s.remove_prefix(2);
  s = aparar(s);
  if (s.empty()) return std::optional<std::int64_t>{};
  if (const auto centavos = ler_valor(s); centavos && *centavos > 0) return centavos;
  return std::unexpected(fmt::format("{}: \"{}\" não é um valor em reais (ex.: 239,90)", rotulo,
                                     inicio_para_citar(aparado)));
}

std::vector<std::string> separar_termos(std::string_view texto) {
  std::vector<std::string> termos;
  std::size_t inicio = 0;
  while (inicio <= texto.size()) {
    std::size_t fim = texto.find_first_of(",\n", inicio);
    if (fim == std::string_view::npos) fim = texto.size();
    const std::string_view termo = aparar(texto.substr(inicio, fim - inicio));
    if (!termo.empty()) termos.emplace_back(termo);
    inicio = fim + 1;
  }
  return termos;
}

std::expected<MonitorCfg, std::string> form_para_cfg(MonitorForm form) {
  MonitorCfg cfg;
  cfg.id = form.id;
  cfg.nome = std::string(aparar(form.nome));
  cfg.tipo = form.tipo;
  cfg.ativo = form.ativo;
  cfg.casamento.algum = separar_termos(form.algum);
  cfg.casamento.todos = separar_termos(form.todos);
  cfg.casamento.nenhum = separar_termos(form.nenhum);
  ZELVO_TENTAR(cfg.preco_max, ler_reais(form.preco_max, "Preço máximo"));
  ZELVO_TENTAR_VOID(checar_percentual(form.desconto_min_pct, "Desconto mínimo"));
  cfg.desconto_min_pct = form.desconto_min_pct;
  ZELVO_TENTAR(cfg.cupom_min_reais, ler_reais(form.cupom_min_reais, "Cupom mínimo"));
  ZELVO_TENTAR_VOID(checar_percentual(form.cupom_min_pct, "Cupom mínimo em %"));
  cfg.cupom_min_pct = form.cupom_min_pct;
  cfg.lojas = std::move(form.lojas);
  cfg.avisar_horario_marcado = form.avisar_horario_marcado;
  cfg.nota = std::string(aparar(form.nota));
  cfg.buscar_lojas = form.buscar_lojas;
  cfg.busca = primeiros_caracteres(aparar(form.busca), 100);
  return cfg;
}

}  // namespace zelvo
