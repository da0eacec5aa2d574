#include "zelvo/app/pausa.hpp"

#include <memory>
#include <utility>

#include "comandos/tarefas.hpp"
#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/status.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

namespace {

// The pages show the stored choice at once: a cycle under way may last many seconds before the
// watcher's next turn reads the setting again, and its end keeps what is written here.
void publicar_pausa(Aplicacao& aplicacao, const StatusCompartilhado& status, bool pausado) {
  if (!status) return;
  Status copia;
  {
    auto guarda = status->travar();
    if (!guarda) return;
    Status& s = **guarda;
    s.pausado = pausado;
    if (pausado) s.proxima.reset();
    copia = s;
  }
  aplicacao.emitir(EVENTO_STATUS, json_status(copia));
}

}  // namespace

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
  publicar_pausa(aplicacao, estado.status_vigia, pausado);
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
