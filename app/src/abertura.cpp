/*
 * Builds the application state in a fixed order: the file is opened, checked and seeded, the start
 * values are read, the watcher is started, and the connection is then handed to the commands. A
 * failing step returns its message and skips the rest; only the unread count falls back, to 0.
 */
#include "zelvo/app/abertura.hpp"

#include <optional>
#include <utility>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/vigia.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/verificacao.hpp"

namespace zelvo {

std::expected<Abertura, std::string> abrir_aplicacao(std::shared_ptr<Aplicacao> aplicacao,
                                                     const std::filesystem::path& caminho) {
  auto banco = abrir_banco(caminho);
  if (!banco) return std::unexpected(banco.error().mensagem());
  // A damaged file opens, takes new alerts and shows none of the old ones: the start says so.
  if (auto verificado = verificar_arquivo(*banco); !verificado) {
    return std::unexpected(verificado.error().mensagem());
  }
  if (auto semeado = em_transacao(*banco, [](Transacao& t) { return semear_canais(t); });
      !semeado) {
    return std::unexpected(semeado.error().mensagem());
  }
  const bool pausado = ler(*banco, PAUSADO);
  const std::uint64_t nao_vistos = contar_nao_vistos(*banco).value_or(0);

  // Comes after the check and the seeding, since the watcher opens the same path on a connection
  // of its own. If a later step fails, the sender returned here is destroyed, which lets the
  // thread end.
  auto vigia = iniciar_vigia(std::move(aplicacao), caminho);
  if (!vigia) return std::unexpected(vigia.error().mensagem());
  auto conexao = conexao_dos_comandos(std::move(*banco));
  if (!conexao) return std::unexpected(conexao.error().mensagem());
  // Taken before the connection is moved into the state below.
  const auto arquivo = conexao->identidade();
  std::unique_ptr<Estado> estado(new Estado{std::move(vigia->first), std::move(vigia->second),
                                            caminho, Envenenavel<Banco>(std::move(*conexao))});
  estado->arquivo_banco = arquivo;
  return Abertura{std::move(estado), pausado, nao_vistos};
}

}  // namespace zelvo
