/*
 * Writes a Status as JSON. json_status opens and closes the object, while escrever_campos_status
 * adds only keys and values, so a larger reply can carry the same fields beside its own. The
 * latter therefore needs an object already open.
 */
#include "zelvo/app/status.hpp"

#include "zelvo/core/json.hpp"

namespace zelvo {

namespace {

void instante(json::Escritor& e, const std::optional<Instante>& t) {
  e.opcional(t, [](json::Escritor& e, Instante v) { e.texto(texto_instante_fracao(v)); });
}

}  // namespace

std::string json_status(const Status& s) {
  json::Escritor e;
  e.objeto();
  escrever_campos_status(e, s);
  e.fim_objeto();
  return std::move(e).resultado();
}

void escrever_campos_status(json::Escritor& e, const Status& s) {
  e.chave("rodando").booleano(s.rodando);
  e.chave("pausado").booleano(s.pausado);
  e.chave("intervalo_min").natural(s.intervalo_min);
  e.chave("ultima");
  instante(e, s.ultima);
  e.chave("proxima");
  instante(e, s.proxima);
  e.chave("resumo").texto(s.resumo);
  e.chave("canais_ok").natural(s.canais_ok);
  e.chave("falhas").lista();
  // Each failure is a two-item array, name then message, as in [["a","timeout"]]; with no failures
  // the outer array stays empty.
  for (const auto& [nome, mensagem] : s.falhas) e.lista().texto(nome).texto(mensagem).fim_lista();
  e.fim_lista();
  e.chave("novos_na_ultima").natural(s.novos_na_ultima);
  e.chave("busca_ativa").booleano(s.busca_ativa);
  e.chave("busca_intervalo_min").natural(s.busca_intervalo_min);
  e.chave("busca_ultima");
  instante(e, s.busca_ultima);
}

}  // namespace zelvo
