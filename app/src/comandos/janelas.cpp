#include "comandos/janelas.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo::comandos {

ItemPopup item_de_teste() {
  ItemPopup item;
  item.titulo = "Alerta de teste: é assim que um alerta aparece";
  item.preco = "R$ 229,90";
  item.detalhe = "preço efetivo ≤ R$ 240,00 · Amazon";
  return item;  // no id and no link: the pop-up offers no button that would open or mark it
}

ResultadoComando conteudo_popup(FilaPopup& fila) {
  ConteudoPopup copia;
  if (auto conteudo = fila.travar()) copia = **conteudo;
  return json_conteudo_popup(copia);
}

ResultadoComando posicionar_popup(Aplicacao& aplicacao, double altura) {
  ZELVO_TENTAR_VOID(aplicacao.posicionar_janela_popup(altura));
  return std::string(JSON_NULO);
}

ResultadoComando fechar_popup(Aplicacao& aplicacao) {
  aplicacao.fechar_janela_popup();
  return std::string(JSON_NULO);
}

// Only the pop-up's "ver todos" calls it, and that line promises the alert list.
ResultadoComando mostrar_janela(Aplicacao& aplicacao) {
  aplicacao.emitir_para(JANELA_PRINCIPAL, EVENTO_VER_ALERTAS, std::string(JSON_NULO));
  aplicacao.mostrar_janela_principal();
  return std::string(JSON_NULO);
}

ResultadoComando testar_alerta(Aplicacao& aplicacao, Estado& estado) {
  std::optional<std::string> som;
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    som = ler_som_alerta(*banco);
  }
  std::vector<ItemPopup> itens;
  itens.push_back(item_de_teste());
  aplicacao.mostrar_no_popup(std::move(itens));
  if (som) aplicacao.tocar_som(*som);
  return std::string(JSON_NULO);
}

}  // namespace zelvo::comandos
