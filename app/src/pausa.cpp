#include "zelvo/app/pausa.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/status.hpp"
#include "zelvo/app/tarefas.hpp"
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
  std::optional<std::string> falha;
  bool marcado = pausado;
  {
    ZELVO_TENTAR(auto banco, travar_conexao_dos_comandos(estado.conexao));
    if (auto gravado =
            em_transacao(*banco, [&](Transacao& t) { return gravar(t, PAUSADO, pausado); });
        !gravado) {
      // The tick shows what is stored, which a lock or a full disk left as it was.
      falha = gravado.error().mensagem();
      marcado = ler(*banco, PAUSADO);
    }
  }
  // The shell only with the connection free: what it does may take its time, and a failure of
  // it must leave the connection to the other commands.
  aplicacao.marcar_item_pausa(marcado);
  if (falha) return std::unexpected(std::move(*falha));
  publicar_pausa(aplicacao, estado.status_vigia, pausado);
  // A failed send means the watcher has ended: what was written stays.
  (void)estado.canal_vigia.enviar(AvisoVigia::ajustes_mudaram);
  return {};
}

void pausar_pela_bandeja(std::shared_ptr<Aplicacao> aplicacao, Estado& estado, bool pausado) {
  // What the task throws, the lane's worker writes to standard error.
  comandos::lancar_tarefa(comandos::Raia::banco,
                          [aplicacao = std::move(aplicacao), &estado, pausado] {
                            // The menu has no place for a message: the tray's title says it,
                            // until a write goes through.
                            if (aplicar_pausa(*aplicacao, estado, pausado)) {
                              limpar_falha_banco(*aplicacao);
                            } else {
                              aplicacao->marcar_falha_banco(true);
                            }
                          });
}

}  // namespace zelvo
