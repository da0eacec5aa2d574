#pragma once
// The store file: where it lies, how a connection to it is opened and prepared, its schema and
// migrations, and ErroBanco, the one error of every store operation.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "zelvo/core/ambiente.hpp"
#include "zelvo/core/instante.hpp"  // texto_instante / ler_instante: the stored time text
#include "zelvo/core/monitor.hpp"
#include "zelvo/store/erro_sqlite.hpp"

namespace zelvo {

namespace sql {
class Conexao;
}  // namespace sql

namespace interno {
struct EstadoDoArquivo;
}  // namespace interno

struct ErroBanco {
  struct Sqlite {
    sql::Erro erro;
  };
  struct Monitor {
    ErroMonitor erro;
  };
  struct MonitorCorrompido {
    std::int64_t id = 0;
    std::string erro;  // the JSON reader's message
  };
  struct MonitorInexistente {
    std::int64_t id = 0;
  };
  struct PesquisaInexistente {
    std::int64_t id = 0;
  };
  struct PesquisaCorrompida {
    std::int64_t id = 0;
    std::string erro;
  };
  struct AlvoEmMonitorDeCupom {};

  std::variant<Sqlite, Monitor, MonitorCorrompido, MonitorInexistente, PesquisaInexistente,
               PesquisaCorrompida, AlvoEmMonitorDeCupom>
      erro;

  std::string mensagem() const;   // Portuguese text shown to the user
  std::string depuracao() const;  // variant name with its payload
};

template <typename T>
using ResultadoBanco = std::expected<T, ErroBanco>;

// How long a store write waits for another program's lock (abrir_banco's busy time-out).
inline constexpr std::chrono::milliseconds ESPERA_DO_BANCO{5000};

// One open connection to the store file, used by one thread at a time. Closing happens when it
// is dropped.
class Banco {
 public:
  // The file the connection opened, as device and inode of the descriptor that the store's file
  // layer checked.
  struct Identidade {
    std::uint64_t dispositivo = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identidade&) const = default;
  };

  // Joins the connection to what the program's other connections to the file `identidade` know
  // of it (none: a connection without a file of its own, which keeps its own), before any of its
  // statements runs: from then on every error its statements meet that says the file is damaged
  // is noted as the file's.
  explicit Banco(sql::Conexao conexao, std::optional<Identidade> identidade = std::nullopt);
  ~Banco();
  Banco(Banco&& outro) noexcept;
  Banco& operator=(Banco&& outro) noexcept;
  Banco(const Banco&) = delete;
  Banco& operator=(const Banco&) = delete;

  // The connection through the store's own SQLite wrapper, which only the store's sources (and
  // its test interface) can see.
  sql::Conexao& conexao() { return *conexao_; }

  const std::optional<Identidade>& identidade() const { return identidade_; }

  // What the program's connections to the file share (the turn at writing, the damage); the
  // store's own sources see inside it.
  const std::shared_ptr<interno::EstadoDoArquivo>& estado_do_arquivo() const { return estado_; }

  // The damage of the file, once any connection of the program to it met it, in a read, a write
  // or the open's own statements: the error every write through this connection then answers,
  // naming the file, "banco: F: o arquivo do banco está danificado (...); nada mais é gravado
  // nele até o Zelvo ser aberto de novo". Reads go on as far as the file still reads.
  std::optional<ErroBanco> dano() const;
  // Notes `erro` as the file's damage when it says the file is damaged (arquivo_danificado);
  // the first damage noted is the one told from then on.
  void notar_dano(const ErroBanco& erro);

  // How long a write waits for the file's lock in all (the program's own turn, then another
  // program's lock), as definir_espera_ocupado set it.
  std::chrono::milliseconds espera() const { return espera_; }
  // Counted from `desde` (the moment the user asked for the writes that follow) when given, else
  // from the start of each write: a write queued behind one that waited gets what is left.
  void contar_espera_desde(std::optional<std::chrono::steady_clock::time_point> desde) {
    espera_desde_ = desde;
  }
  std::optional<std::chrono::steady_clock::time_point> espera_desde() const {
    return espera_desde_;
  }

 private:
  friend ResultadoBanco<void> definir_espera_ocupado(Banco& banco,
                                                     std::chrono::milliseconds espera);

  std::unique_ptr<sql::Conexao> conexao_;
  std::optional<Identidade> identidade_;
  std::shared_ptr<interno::EstadoDoArquivo> estado_;
  std::chrono::milliseconds espera_ = ESPERA_DO_BANCO;
  std::optional<std::chrono::steady_clock::time_point> espera_desde_;
};

// The schema, one batch per version; `user_version` counts the batches applied.
extern const std::array<std::string_view, 2> MIGRACOES;

// Built after the batches on every open of a file at the current version or below, without
// touching the version.
extern const std::string_view INDICE_NAO_VISTOS;

// ZELVO_DB when set and not empty, else APPDATA / "zelvo-platform" / "zelvo.db" when APPDATA is
// set, else the same under XDG_DATA_HOME (when absolute), under ".local/share" in the user's home
// (HOME when absolute, else the account's), or under the current folder when none is known.
std::filesystem::path caminho_banco();
std::filesystem::path caminho_banco(const LerVariavel& ler);

// The file name the connection has open, as SQLite resolved it at open time.
std::filesystem::path caminho_aberto(Banco& banco);

// None while the path still leads to the file the connection has open; else the Portuguese text
// that says it was replaced or deleted (the connection would go on writing into a file that no
// one will open again).
std::optional<std::string> arquivo_trocado(Banco& banco);
// The same for a connection that must have `arquivo` open, the file another connection of the
// program opened first: the text also when the connection itself opened another file found at
// the path since.
std::optional<std::string> arquivo_trocado(Banco& banco, const Banco::Identidade& arquivo);
// The same for `caminho` before a connection is opened on it: none while it leads to `arquivo`.
std::optional<std::string> arquivo_trocado(const std::filesystem::path& caminho,
                                           const Banco::Identidade& arquivo);

// The connection cannot write its file as it stands (opened read-only, or a journal file that
// refuses writing), and the file itself can be written now: a new connection would.
bool reabrir_para_gravar(Banco& banco);

// A new connection to the file this one has open, after giving its journal files the file's mode
// again when they were left read-only.
[[nodiscard]] ResultadoBanco<Banco> reabrir_banco(Banco& banco);

// How long a statement of this connection waits for another connection's lock before it fails
// with the library's busy error (abrir_banco sets ESPERA_DO_BANCO).
[[nodiscard]] ResultadoBanco<void> definir_espera_ocupado(Banco& banco,
                                                          std::chrono::milliseconds espera);

// Creates the missing parent folders (mode 0700) and a missing file (mode 0600, which its -wal and
// -shm then take too), closes existing ones to other users and refuses them when they are another
// user's or others can still write them, opens the file and prepares it: the busy time-out, WAL,
// foreign keys, then every batch of the schema not yet applied, each in one transaction together
// with its version number (on failure the connection is closed). A library error's text then
// begins with the file's path, and when the nearest existing folder is closed to this user, with
// "sem permissão na pasta X".
[[nodiscard]] ResultadoBanco<Banco> abrir_banco(const std::filesystem::path& caminho);

}  // namespace zelvo
