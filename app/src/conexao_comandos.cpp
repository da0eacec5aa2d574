#include "zelvo/app/conexao_comandos.hpp"

#include <fmt/format.h>

#include <utility>

#include "zelvo/app/tarefas.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

namespace {

// Written into a file that was replaced or deleted, a change would be shown as saved and be gone
// at the next start, and what is read there is no longer what the next start reads; the
// watcher stops writing there too.
std::optional<std::string> recusa_do_arquivo_trocado(std::optional<std::string> trocado) {
  if (trocado) return fmt::format("{}; feche e abra o Zelvo de novo", *trocado);
  return std::nullopt;
}

std::optional<std::string> recusa_do_arquivo_trocado(Banco& banco) {
  return recusa_do_arquivo_trocado(arquivo_trocado(banco));
}

// The second connection, opened by the path: only on the file the commands' connection opened,
// whatever the path leads to now (the lists would show what no write reaches and the next start
// does not read, and a deleted file would come back empty).
std::expected<Banco, std::string> abrir_leitura(const Estado& estado) {
  const auto& arquivo = estado.arquivo_banco;
  if (arquivo) {
    if (auto recusa = recusa_do_arquivo_trocado(arquivo_trocado(estado.caminho_banco, *arquivo))) {
      return std::unexpected(*recusa);
    }
  }
  auto aberta = abrir_banco(estado.caminho_banco);
  if (!aberta) return std::unexpected(aberta.error().mensagem());
  if (arquivo) {
    if (auto recusa = recusa_do_arquivo_trocado(arquivo_trocado(*aberta, *arquivo))) {
      return std::unexpected(*recusa);
    }
  }
  return std::move(*aberta);
}

}  // namespace

ResultadoBanco<Banco> conexao_dos_comandos(Banco banco) {
  ZELVO_TENTAR_VOID(definir_espera_ocupado(banco, ESPERA_COMANDOS));
  return banco;
}

std::expected<Envenenavel<Banco>::Guarda, std::string> travar_conexao_dos_comandos(
    Envenenavel<Banco>& conexao) {
  comandos::conferir_raia(comandos::Raia::banco, "a conexão dos comandos");
  auto guarda = conexao.travar();
  if (!guarda) return std::unexpected(std::string(BANCO_INDISPONIVEL));
  if (auto recusa = recusa_do_arquivo_trocado(**guarda)) return std::unexpected(*recusa);
  // A connection opened while the file could not be written stays read-only after the user
  // mends the file; a new one writes again. When it cannot be made, the old one answers.
  if (reabrir_para_gravar(**guarda)) {
    if (auto nova = reabrir_banco(**guarda)) {
      if (auto pronta = conexao_dos_comandos(std::move(*nova))) **guarda = std::move(*pronta);
    }
  }
  // A write queued behind one that waited out another program's lock does not wait as long
  // again: the user clicked when it was queued.
  (**guarda).contar_espera_desde(comandos::inicio_da_tarefa());
  return std::move(*guarda);
}

std::expected<GuardaLeitura, std::string> travar_leitura_dos_comandos(Estado& estado) {
  comandos::conferir_raia(comandos::Raia::leitura, "a conexão de leitura dos comandos");
  auto guarda = estado.leitura.travar();
  if (!guarda) return std::unexpected(std::string(BANCO_INDISPONIVEL));
  if (!**guarda) {
    auto aberta = abrir_leitura(estado);
    if (!aberta) return std::unexpected(aberta.error());
    **guarda = std::move(*aberta);
  }
  if (auto recusa = recusa_do_arquivo_trocado(***guarda)) return std::unexpected(*recusa);
  return GuardaLeitura(std::move(*guarda));
}

}  // namespace zelvo
