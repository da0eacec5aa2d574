#include "zelvo/app/pausa.hpp"

#include <memory>
#include <utility>

#include "comandos/tarefas.hpp"
#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

std::expected<void, std::string> aplicar_pausa(Aplicacao& aplicacao, Estado& estado, bool pausado) {
  {
    ZELVO_TENTAR(auto banco, travar_conexao_dos_comandos(estado.conexao));
    if (auto gravado =
            em_transacao(*banco, [&](Transacao& t) { return gravar(t, PAUSADO, pausado); });
        !gravado) {
      // The tick shows what is stored, which a lock or a full disk left as it was.
      aplicacao.marcar_item_pausa(ler(*banco, PAUSADO));
      return std::unexpected(gravado.error().mensagem());
    }
  }
  aplicacao.marcar_item_pausa(pausado);
  // A failed send means the watcher has ended: what was written stays.
  (void)estado.canal_vigia.enviar(AvisoVigia::ajustes_mudaram);
  return {};
}

void pausar_pela_bandeja(std::shared_ptr<Aplicacao> aplicacao, Estado& estado, bool pausado) {
  comandos::lancar_tarefa(comandos::Raia::banco,
                          [aplicacao = std::move(aplicacao), &estado, pausado] {
                            // The menu has no place for a message: the tray's title says it.
                            if (!aplicar_pausa(*aplicacao, estado, pausado)) {
                              aplicacao->marcar_falha_banco(true);
                            }
                          });
}

}  // namespace zelvo
