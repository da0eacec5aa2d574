#pragma once
// The command layer's two connections. Its commands run on lanes of their own, off the window's
// thread: the writes one at a time on the first connection, so a write that meets another
// program's lock waits for it as long as the store's own writes do; the lists on the second, which
// the store's WAL journal lets read meanwhile, and which sees every write the first one committed.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/app/estado.hpp"
#include "zelvo/core/trava_envenenavel.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

inline constexpr std::chrono::milliseconds ESPERA_COMANDOS = ESPERA_DO_BANCO;

// The opened connection, its wait set to ESPERA_COMANDOS.
[[nodiscard]] ResultadoBanco<Banco> conexao_dos_comandos(Banco banco);

inline constexpr std::string_view BANCO_INDISPONIVEL = "banco indisponível";

// `conexao`, the commands' connection, locked for one use by a command or the tray, on the lane
// of the store's writes only: "banco indisponível" when a holder ended abnormally before; an error
// naming the file when the one at the path is no longer the one the connection has open; a new
// connection in its place when it is read-only and the file can be written again. Its writes wait
// for the file's lock at most ESPERA_COMANDOS from the moment the task was queued.
[[nodiscard]] std::expected<Envenenavel<Banco>::Guarda, std::string> travar_conexao_dos_comandos(
    Envenenavel<Banco>& conexao);

// The second connection, locked, as its Banco.
class GuardaLeitura {
 public:
  explicit GuardaLeitura(Envenenavel<std::optional<Banco>>::Guarda guarda)
      : guarda_(std::move(guarda)) {}
  Banco& operator*() const { return **guarda_; }
  Banco* operator->() const { return &**guarda_; }

 private:
  Envenenavel<std::optional<Banco>>::Guarda guarda_;
};

// `estado.leitura`, locked for one read, on the lane of the lists only: opened on the store's
// file at the first use; "banco indisponível" and the replaced file as above.
[[nodiscard]] std::expected<GuardaLeitura, std::string> travar_leitura_dos_comandos(Estado& estado);

}  // namespace zelvo
