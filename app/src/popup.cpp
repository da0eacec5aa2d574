#include "zelvo/app/popup.hpp"

#include <iterator>

#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/preco.hpp"

namespace zelvo {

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
    fila.mais += novos.size() - MAXIMO;
    novos.resize(MAXIMO);
  }
  fila.itens = std::move(novos);
  return fila;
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
