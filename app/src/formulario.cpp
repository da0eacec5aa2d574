/*
 * Turns a JSON value into a MonitorForm through a table of fields, and a MonitorForm into the
 * MonitorCfg. Prices and term lists stay plain text in the form, so ler_monitor_form judges only
 * the shape of the JSON, while form_para_cfg trims, splits and parses what was typed. The first
 * value refused ends the conversion with a message that names its field, and no partial
 * configuration comes out.
 */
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

using json::guardar_em;
using json::Leitor;
using json::Presenca;
using json::Resultado;

// The index of the matched name is cast straight to the enum, so NOMES_TIPO_MONITOR must keep the
// order of the enumerators.
Resultado<TipoMonitor> ler_tipo(Leitor& l) {
  ZELVO_TENTAR(const std::size_t t, l.variante(NOMES_TIPO_MONITOR));
  return static_cast<TipoMonitor>(t);
}

Resultado<std::vector<Loja>> ler_lojas(Leitor& l) {
  return json::vetor(l, [](Leitor& e) -> Resultado<Loja> {
    // The index found among the keys picks the store, so chaves_das_lojas() and TODAS_AS_LOJAS
    // must stay in the same order.
    ZELVO_TENTAR(const std::size_t k, e.variante(chaves_das_lojas()));
    return TODAS_AS_LOJAS[k];
  });
}

// Field order is the array form's order. A field with a default may be left out of either form;
// a percentage may be left out of the object only; the four required ones of neither.
constexpr json::CampoDe<MonitorForm> CAMPOS_FORM[] = {
    {"id", Presenca::com_padrao, guardar_em<&MonitorForm::id, &Leitor::i64>},
    {"nome", Presenca::obrigatorio, guardar_em<&MonitorForm::nome, &Leitor::texto>},
    {"tipo", Presenca::obrigatorio, guardar_em<&MonitorForm::tipo, ler_tipo>},
    {"ativo", Presenca::obrigatorio, guardar_em<&MonitorForm::ativo, &Leitor::booleano>},
    {"algum", Presenca::com_padrao, guardar_em<&MonitorForm::algum, &Leitor::texto>},
    {"todos", Presenca::com_padrao, guardar_em<&MonitorForm::todos, &Leitor::texto>},
    {"nenhum", Presenca::com_padrao, guardar_em<&MonitorForm::nenhum, &Leitor::texto>},
    {"preco_max", Presenca::com_padrao, guardar_em<&MonitorForm::preco_max, &Leitor::texto>},
    {"desconto_min_pct", Presenca::opcional,
     guardar_em<&MonitorForm::desconto_min_pct, json::opcional_de<&Leitor::u8>>},
    {"cupom_min_reais", Presenca::com_padrao,
     guardar_em<&MonitorForm::cupom_min_reais, &Leitor::texto>},
    {"cupom_min_pct", Presenca::opcional,
     guardar_em<&MonitorForm::cupom_min_pct, json::opcional_de<&Leitor::u8>>},
    {"lojas", Presenca::com_padrao, guardar_em<&MonitorForm::lojas, ler_lojas>},
    {"avisar_horario_marcado", Presenca::obrigatorio,
     guardar_em<&MonitorForm::avisar_horario_marcado, &Leitor::booleano>},
    {"nota", Presenca::com_padrao, guardar_em<&MonitorForm::nota, &Leitor::texto>},
    {"buscar_lojas", Presenca::com_padrao,
     guardar_em<&MonitorForm::buscar_lojas, &Leitor::booleano>},
    {"busca", Presenca::com_padrao, guardar_em<&MonitorForm::busca, &Leitor::texto>},
};
constexpr auto FORM = json::tabela("MonitorForm", CAMPOS_FORM);

std::expected<void, std::string> checar_percentual(const std::optional<std::uint8_t>& pct,
                                                   std::string_view rotulo) {
  // An absent percentage passes as no limit; 0 and anything from 100 up are refused.
  if (pct && (*pct == 0 || *pct > 99)) {
    return std::unexpected(fmt::format("{}: use de 1 a 99%", rotulo));
  }
  return {};
}

// The first `n` characters (not bytes) of valid UTF-8.
std::string primeiros_caracteres(std::string_view texto, std::size_t n) {
  std::size_t i = 0;
  // Each step moves i past one whole code point, so the cut never splits a character: with n = 4,
  // "café" ends at i = 5, since "é" takes two bytes.
  for (std::size_t k = 0; k < n && i < texto.size(); ++k) ler_cp_valido(texto, i);
  return std::string(texto.substr(0, i));
}

}  // namespace

json::Resultado<MonitorForm> ler_monitor_form(const json::Valor& valor) {
  return json::ler_valor(valor, [](Leitor& l) { return json::ler_registro(l, FORM); });
}

std::expected<std::optional<std::int64_t>, std::string> ler_reais(std::string_view texto,
                                                                  std::string_view rotulo) {
  const std::string_view aparado = aparar(texto);
  std::string_view s = aparado;
  while (s.starts_with("R$")) s.remove_prefix(2);
  // Drops the space after the symbol, as in "R$ 239,90". A lone "R$" becomes empty here and, like
  // a blank field, means no limit rather than an error.
  s = aparar(s);
  if (s.empty()) return std::optional<std::int64_t>{};
  // Zero is refused like unreadable text: no limit is asked for by leaving the field blank.
  if (const auto centavos = ler_valor(s); centavos && *centavos > 0) return centavos;
  return std::unexpected(fmt::format("{}: \"{}\" não é um valor em reais (ex.: 239,90)", rotulo,
                                     inicio_para_citar(aparado)));
}

std::vector<std::string> separar_termos(std::string_view texto) {
  std::vector<std::string> termos;
  std::size_t inicio = 0;
  // A text without separators takes one pass, as fim becomes size() and inicio goes beyond it.
  // "tv, ,som" gives "tv" and "som": the blank piece between the commas is dropped, as is one
  // after a trailing comma.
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
  // The checks run in this order, so with several bad fields the user sees the message of the
  // first.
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
  // Trimming comes before the cut, so blanks around the text use up none of the 100 characters.
  cfg.busca = primeiros_caracteres(aparar(form.busca), 100);
  return cfg;
}

}  // namespace zelvo
