#pragma once
// The pop-up and window commands. `testar_alerta` runs as a task on the store's lane, so that the
// sound it plays is the one chosen last, even while that choice waits for the file's lock.

#include "comandos/comum.hpp"
#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/popup.hpp"

namespace zelvo::comandos {

ResultadoComando conteudo_popup(FilaPopup& fila);
ResultadoComando posicionar_popup(Aplicacao& app, double altura);
ResultadoComando fechar_popup(Aplicacao& app);
ResultadoComando mostrar_janela(Aplicacao& app);
ResultadoComando testar_alerta(Aplicacao& app, Estado& estado);

}  // namespace zelvo::comandos
