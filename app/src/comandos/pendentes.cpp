// Bodies still to be written; each answers with an error until then.
#include "comandos/alertas.hpp"
#include "comandos/ia.hpp"
#include "comandos/janelas.hpp"
#include "comandos/vigia.hpp"

namespace zelvo::comandos {

namespace {

// Fills the error side of ResultadoComando, so a caller gets a failed command with this text and
// never a value it could take for a result. It needs no state, lock or lane.
ResultadoComando nao_implementado() { return std::unexpected(std::string("não implementado")); }

}  // namespace

// The return type has no error side, so whatever list comes in, an empty one goes out, and a
// caller cannot tell that from having no alerts.
std::vector<Alerta> converter_alertas(std::vector<AlertaGravado>) { return {}; }
ResultadoComando alertas(Estado&, std::optional<std::uint64_t>) { return nao_implementado(); }
ResultadoComando marcar_visto(Aplicacao&, Estado&, std::int64_t) { return nao_implementado(); }
ResultadoComando marcar_vistos(Aplicacao&, Estado&) { return nao_implementado(); }
ResultadoComando abrir_link(Aplicacao&, const std::string&) { return nao_implementado(); }

// Neither the application nor the state is read here, so the call takes no lock, sends the watcher
// nothing and returns at once.
ResultadoComando status(Aplicacao&, Estado&) { return nao_implementado(); }
ResultadoComando escanear_agora(Estado&) { return nao_implementado(); }
ResultadoComando definir_pausa(Aplicacao&, Estado&, bool) { return nao_implementado(); }
ResultadoComando definir_intervalo(Estado&, std::uint64_t) { return nao_implementado(); }
ResultadoComando definir_busca_lojas(Estado&, bool, std::uint64_t) { return nao_implementado(); }
ResultadoComando definir_som(Estado&, const std::string&) { return nao_implementado(); }
ResultadoComando definir_inicio_windows(Aplicacao&, bool) { return nao_implementado(); }

ResultadoComando conteudo_popup(FilaPopup&) { return nao_implementado(); }
ResultadoComando posicionar_popup(Aplicacao&, double) { return nao_implementado(); }
ResultadoComando fechar_popup(Aplicacao&) { return nao_implementado(); }
ResultadoComando mostrar_janela(Aplicacao&) { return nao_implementado(); }
ResultadoComando testar_alerta(Aplicacao&, Estado&) { return nao_implementado(); }

ResultadoComando ia_status(Aplicacao&, Estado&) { return nao_implementado(); }
ResultadoComando ia_definir_ativa(Aplicacao&, Estado&, bool) { return nao_implementado(); }
ResultadoComando ia_conectar() { return nao_implementado(); }
// The parameters stay unnamed because the body does not read them, which keeps unused-parameter
// warnings away. The strings are taken by reference, so nothing is copied before the error is
// returned.
ResultadoComando pesquisar_preco(Aplicacao&, Estado&, const std::string&, const std::string&,
                                 std::optional<std::int64_t>) {
  return nao_implementado();
}
ResultadoComando pesquisas(Estado&, std::optional<std::int64_t>) { return nao_implementado(); }
ResultadoComando aplicar_pesquisa(Estado&, std::int64_t, std::int64_t) {
  return nao_implementado();
}

}  // namespace zelvo::comandos
