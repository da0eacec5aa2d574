/*
 * Prepares what the alert popup shows and where it goes: items made from alerts, a short queue
 * with the newest first, the window's height and position, and the JSON of the content. The queue
 * belongs to the caller; empurrar_no_popup changes it in place and also returns a copy of it.
 */
#include "zelvo/app/popup.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/preco.hpp"

namespace zelvo {

// The id is set only for an alert that was stored. The detail is the reason, followed by the
// store's name if known.
ItemPopup item_do_alerta(const Achado& achado) {
  const AlertaCandidato& c = achado.candidato;
  ItemPopup item;
  if (achado.gravado) item.id = achado.gravado->id;
  item.titulo = c.titulo;
  if (c.preco) item.preco = formatar_reais(*c.preco);
  item.detalhe = c.motivo;
  if (c.loja) {
    item.detalhe += " \u00b7 ";
    item.detalhe += nome_da_loja(*c.loja);
  }
  item.link = achado.link;
  return item;
}

ConteudoPopup empurrar_no_popup(ConteudoPopup& fila, std::vector<ItemPopup> novos) {
  constexpr std::size_t MAXIMO = 3;
  std::move(fila.itens.begin(), fila.itens.end(), std::back_inserter(novos));
  if (novos.size() > MAXIMO) {
    // Counted before the cut, and added to what earlier calls left: two queued items and two new
    // ones make four, so the older queued one at the end drops out and mais grows by 1.
    fila.mais += novos.size() - MAXIMO;
    novos.resize(MAXIMO);
  }
  fila.itens = std::move(novos);
  return fila;
}

double altura_popup(double altura_conteudo) {
  // NaN from a broken page would slip through a plain clamp.
  if (std::isnan(altura_conteudo)) return 80.0;
  return std::clamp(altura_conteudo, 80.0, 720.0);
}

namespace {

// Drops the fraction, holding values beyond the 32-bit range at its ends.
std::int64_t inteiro_32_truncado(double v) {
  constexpr double MINIMO = std::numeric_limits<std::int32_t>::min();
  constexpr double MAXIMO = std::numeric_limits<std::int32_t>::max();
  // The clamp lets NaN through, and converting it to an integer is undefined.
  if (std::isnan(v)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::clamp(v, MINIMO, MAXIMO)));
}

std::int32_t para_32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Puts the window at the bottom right of the area, shifted by how far externa lies from interna.
// With an area of 1920 by 1080 at the origin, scale 1, equal points and height 80, dx is 394 and
// dy is 94, giving (1526, 986).
PontoTela posicao_popup(const AreaTela& area, double escala, PontoTela externa, PontoTela interna,
                        double altura) {
  // 380 of width plus 14 of margin; the height plus the same margin.
  const std::int64_t dx = inteiro_32_truncado(394.0 * escala);
  const std::int64_t dy = inteiro_32_truncado((altura + 14.0) * escala);
  // The sums are done in 64 bits so that extreme coordinates cannot overflow before para_32 holds
  // them at the 32-bit ends.
  const std::int64_t x =
      std::int64_t{area.x} + area.largura + (externa.x - std::int64_t{interna.x}) - dx;
  const std::int64_t y =
      std::int64_t{area.y} + area.altura + (externa.y - std::int64_t{interna.y}) - dy;
  return {para_32(x), para_32(y)};
}

namespace {

void escrever_item(json::Escritor& e, const ItemPopup& item) {
  e.objeto();
  e.chave("id").opcional(item.id, [](json::Escritor& e, std::int64_t id) { e.inteiro(id); });
  e.chave("titulo").texto(item.titulo);
  e.chave("preco").opcional(item.preco,
                            [](json::Escritor& e, const std::string& p) { e.texto(p); });
  e.chave("detalhe").texto(item.detalhe);
  e.chave("link").texto(item.link);
  e.fim_objeto();
}

}  // namespace

std::string json_item_popup(const ItemPopup& item) {
  json::Escritor e;
  escrever_item(e, item);
  return std::move(e).resultado();
}

std::string json_conteudo_popup(const ConteudoPopup& conteudo) {
  json::Escritor e;
  e.objeto().chave("itens").lista();
  for (const ItemPopup& item : conteudo.itens) escrever_item(e, item);
  e.fim_lista().chave("mais").natural(conteudo.mais);
  e.fim_objeto();
  return std::move(e).resultado();
}

}  // namespace zelvo
