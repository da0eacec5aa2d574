#include "comandos/canais.hpp"

#include "zelvo/core/tentar.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/store/canais.hpp"

namespace zelvo::comandos {

ResultadoComando listar_canais(Estado& estado) {
  ZELVO_TENTAR(auto banco, travar_leitura(estado));
  ZELVO_TENTAR(auto canais, em_texto(ler_canais(*banco)));
  return json_canais(canais);
}

ResultadoComando adicionar_canal(Estado& estado, const std::string& nome) {
  // The name is checked before the database is touched.
  auto canal = normalizar_canal(nome);
  if (!canal) return std::unexpected(canal.error().texto());
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  // Whether the row is new does not matter: an existing one (any letter case) was switched on
  // and keeps its stored spelling; the reply is the name as typed.
  ZELVO_TENTAR_VOID(em_texto(
      em_transacao(*banco, [&](Transacao& t) { return inserir_canal(t, canal->nome()); })));
  return json_texto(canal->nome());
}

ResultadoComando remover_canal(Estado& estado, const std::string& nome) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR(auto removido, em_texto(em_transacao(
                                  *banco, [&](Transacao& t) { return excluir_canal(t, nome); })));
  return json_booleano(removido);
}

ResultadoComando ativar_canal(Estado& estado, const std::string& nome, bool ativo) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR(auto existe, em_texto(em_transacao(*banco, [&](Transacao& t) {
                 return definir_canal_ativo(t, nome, ativo);
               })));
  return json_booleano(existe);
}

}  // namespace zelvo::comandos
