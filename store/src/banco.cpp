#include "zelvo/store/banco.hpp"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "arquivos_do_usuario.hpp"
#include "comum.hpp"
#include "estado_do_arquivo.hpp"
#include "somente_leitura.hpp"
#include "zelvo/core/casa_usuario.hpp"
#include "zelvo/core/citacao.hpp"
#include "zelvo/core/pasta_privada.hpp"
#include "zelvo/store/verificacao.hpp"

namespace zelvo {

namespace {

// Busy time-out, WAL, foreign keys, then every batch not yet applied, each in one transaction
// together with its version number, then INDICE_NAO_VISTOS. On failure the connection is closed.
[[nodiscard]] ResultadoBanco<Banco> migrar(Banco banco);

template <typename... F>
struct Visitante : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates.
template <class... F>
Visitante(F...) -> Visitante<F...>;

// The nearest folder above the file that exists, when this user may not make files in it: the
// library only says it cannot open the file.
std::optional<std::filesystem::path> pasta_sem_permissao(const std::filesystem::path& arquivo) {
  std::filesystem::path pasta = arquivo.parent_path();
  struct stat dados {};
  while (!pasta.empty() && ::stat(pasta.c_str(), &dados) != 0 && errno == ENOENT) {
    pasta = pasta.parent_path();
  }
  if (pasta.empty()) pasta = ".";
  if (::stat(pasta.c_str(), &dados) == 0 && S_ISDIR(dados.st_mode) &&
      ::access(pasta.c_str(), W_OK | X_OK) != 0 && errno == EACCES) {
    return pasta;
  }
  return std::nullopt;
}

// A failed start names the file as the caller gave it, whatever the cause, and when a folder is
// closed to this user, that folder.
ErroBanco com_o_arquivo(const std::filesystem::path& arquivo, ErroBanco erro) {
  if (auto* e = std::get_if<ErroBanco::Sqlite>(&erro.erro)) {
    std::string& mensagem = e->erro.mensagem;
    if ((e->erro.codigo & 0xff) == SQLITE_CANTOPEN && !sql::recusa_dos_arquivos(e->erro.codigo)) {
      if (auto pasta = pasta_sem_permissao(arquivo)) {
        mensagem = fmt::format("sem permissão na pasta {} ({})", pasta->string(), mensagem);
      }
    }
    e->erro.arquivo = arquivo.string();
  }
  return erro;
}

// A journal that others could write until this open closed it to them may still be open in
// another account's process, which writes it through that descriptor whatever its mode is now.
// Closing the store's connection, the only one at a start, has SQLite checkpoint the store and
// remove both journals; the open after it makes new ones, which no earlier descriptor reaches.
ResultadoBanco<Banco> com_diarios_novos(Banco banco, const std::filesystem::path& caminho) {
  { const Banco fechado = std::move(banco); }
  return abrir_banco(caminho);
}

}  // namespace

std::string ErroBanco::mensagem() const {
  return std::visit(
      Visitante{
          [](const Sqlite& e) {
            if (e.erro.arquivo.empty()) return fmt::format("banco: {}", e.erro.mensagem);
            return fmt::format("banco: {}: {}", e.erro.arquivo, e.erro.mensagem);
          },
          [](const Monitor& e) { return fmt::format("monitor inválido: {}", e.erro.mensagem()); },
          [](const MonitorCorrompido& e) {
            return fmt::format("monitor #{} gravado com JSON inválido: {}", e.id, e.erro);
          },
          [](const MonitorInexistente& e) { return fmt::format("monitor #{} não existe", e.id); },
          [](const PesquisaInexistente& e) { return fmt::format("pesquisa #{} não existe", e.id); },
          [](const PesquisaCorrompida& e) {
            return fmt::format("pesquisa #{} gravada com JSON inválido: {}", e.id, e.erro);
          },
          [](const AlvoEmMonitorDeCupom&) {
            return std::string("preço-alvo só se aplica a monitor de produto");
          },
      },
      erro);
}

std::string ErroBanco::depuracao() const {
  return std::visit(
      Visitante{
          [](const Sqlite& e) {
            const std::string arquivo =
                e.erro.arquivo.empty() ? std::string()
                                       : fmt::format(", arquivo: {}", texto_citado(e.erro.arquivo));
            return fmt::format("Sqlite {{ codigo: {}, mensagem: {}{} }}", e.erro.codigo,
                               texto_citado(e.erro.mensagem), arquivo);
          },
          [](const Monitor& e) { return fmt::format("Monitor({})", e.erro.depuracao()); },
          [](const MonitorCorrompido& e) {
            return fmt::format("MonitorCorrompido {{ id: {}, erro: {} }}", e.id,
                               texto_citado(e.erro));
          },
          [](const MonitorInexistente& e) { return fmt::format("MonitorInexistente({})", e.id); },
          [](const PesquisaInexistente& e) { return fmt::format("PesquisaInexistente({})", e.id); },
          [](const PesquisaCorrompida& e) {
            return fmt::format("PesquisaCorrompida {{ id: {}, erro: {} }}", e.id,
                               texto_citado(e.erro));
          },
          [](const AlvoEmMonitorDeCupom&) { return std::string("AlvoEmMonitorDeCupom"); },
      },
      erro);
}

const std::array<std::string_view, 2> MIGRACOES = {
    "CREATE TABLE monitores (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  cfg TEXT NOT NULL,\n"
    "  criado_em TEXT NOT NULL,\n"
    "  atualizado_em TEXT NOT NULL\n"
    ");\n"
    "CREATE TABLE canais (\n"
    "  nome TEXT PRIMARY KEY COLLATE NOCASE,\n"
    "  ativo INTEGER NOT NULL DEFAULT 1,\n"
    "  ultimo_post INTEGER,\n"
    "  ultima_leitura TEXT,\n"
    "  ultimo_erro TEXT,\n"
    "  descanso_ate TEXT\n"
    ");\n"
    "CREATE TABLE alertas (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  monitor_id INTEGER NOT NULL,\n"
    "  chave TEXT NOT NULL,\n"
    "  preco INTEGER,\n"
    "  titulo TEXT NOT NULL,\n"
    "  motivo TEXT NOT NULL,\n"
    "  loja TEXT,\n"
    "  link TEXT NOT NULL,\n"
    "  origem TEXT NOT NULL,\n"
    "  texto TEXT NOT NULL,\n"
    "  criado_em TEXT NOT NULL,\n"
    "  visto INTEGER NOT NULL DEFAULT 0\n"
    ");\n"
    "CREATE INDEX alertas_dedupe ON alertas(monitor_id, chave, criado_em);\n"
    "CREATE TABLE config (chave TEXT PRIMARY KEY, valor TEXT NOT NULL);\n",

    "CREATE TABLE pesquisas_preco (\n"
    "  id INTEGER PRIMARY KEY,\n"
    "  monitor_id INTEGER REFERENCES monitores(id) ON DELETE SET NULL,\n"
    "  produto TEXT NOT NULL,\n"
    "  preco_alvo INTEGER NOT NULL,\n"
    "  dados TEXT NOT NULL,\n"
    "  custo_usd REAL,\n"
    "  aplicada INTEGER NOT NULL DEFAULT 0,\n"
    "  criado_em TEXT NOT NULL\n"
    ");\n"
    "CREATE INDEX pesquisas_monitor ON pesquisas_preco(monitor_id, criado_em);\n",
};

const std::string_view INDICE_NAO_VISTOS =
    "CREATE INDEX IF NOT EXISTS alertas_nao_vistos ON alertas(id) WHERE visto = 0";

std::filesystem::path caminho_banco(const LerVariavel& ler) {
  // An empty ZELVO_DB would make SQLite open a private temporary database, and every monitor and
  // alert would vanish at exit without a word; it counts as unset.
  if (auto zelvo_db = ler("ZELVO_DB"); zelvo_db && !zelvo_db->empty()) {
    return std::filesystem::path(*zelvo_db);
  }
  if (auto appdata = ler("APPDATA")) {
    return std::filesystem::path(*appdata) / "zelvo-platform" / "zelvo.db";
  }
  // Without APPDATA the current folder would give one database per way of starting the program
  // (menu, terminal, session start), and in a shared folder another user's: the user's data
  // folder is the same for all of them. A relative XDG_DATA_HOME is invalid and ignored.
  return dados_do_usuario(ler).value_or(std::filesystem::path(".")) / "zelvo-platform" / "zelvo.db";
}

std::filesystem::path caminho_banco() { return caminho_banco(variavel_do_processo); }

Banco::Banco(sql::Conexao conexao, std::optional<Identidade> identidade)
    : conexao_(std::make_unique<sql::Conexao>(std::move(conexao))),
      identidade_(identidade),
      estado_(identidade ? interno::estado_do_arquivo(*identidade)
                         : std::make_shared<interno::EstadoDoArquivo>()) {
  // Whatever statement meets the damage, a list's read as much as a write: the writes of every
  // connection to the file stop there.
  conexao_->ao_falhar([estado = estado_](const sql::Erro& erro) { estado->dano.notar(erro); });
}
Banco::~Banco() = default;
Banco::Banco(Banco&& outro) noexcept = default;
Banco& Banco::operator=(Banco&& outro) noexcept = default;

std::optional<ErroBanco> Banco::dano() const {
  if (!estado_) return std::nullopt;  // moved from
  auto recusa = estado_->dano.recusa();
  if (!recusa) return std::nullopt;
  return sql::converter_erro(std::move(*recusa));
}

void Banco::notar_dano(const ErroBanco& erro) {
  const auto* e = std::get_if<ErroBanco::Sqlite>(&erro.erro);
  if (estado_ && e != nullptr) estado_->dano.notar(e->erro);
}

bool reabrir_para_gravar(Banco& banco) {
  const std::filesystem::path caminho = caminho_aberto(banco);
  return !caminho.empty() && sql::conexao_somente_leitura(banco.conexao().nativo()) &&
         ::access(caminho.c_str(), W_OK) == 0;
}

ResultadoBanco<Banco> reabrir_banco(Banco& banco) { return abrir_banco(caminho_aberto(banco)); }

ResultadoBanco<void> definir_espera_ocupado(Banco& banco, std::chrono::milliseconds espera) {
  sql::Conexao& c = banco.conexao();
  if (sqlite3_busy_timeout(c.nativo(), static_cast<int>(espera.count())) != SQLITE_OK) {
    return std::unexpected(sql::converter_erro(c.erro()));
  }
  banco.espera_ = espera;
  return {};
}

ResultadoBanco<Banco> abrir_banco(const std::filesystem::path& caminho) {
  // A name read as a URI, which the open refuses: no folder is made for it first.
  if (auto nome = sql::conferir_nome(caminho.string()); !nome) {
    return std::unexpected(com_o_arquivo(caminho, sql::converter_erro(std::move(nome.error()))));
  }
  const std::uint64_t diarios_fechados = sql::diarios_fechados_aos_outros();
  if (caminho.has_parent_path()) {
    // Folders made here hold the user's data: closed to others. One that exists is the user's
    // choice, checked by the file layer at the open.
    if (auto feitas = criar_pastas_que_faltam(caminho.parent_path()); !feitas) {
      return std::unexpected(com_o_arquivo(
          caminho, ErroBanco{ErroBanco::Sqlite{sql::Erro{SQLITE_CANTOPEN, feitas.error()}}}));
    }
  }
  auto conexao = sql::Conexao::abrir(
      caminho.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
      sql::camada_dos_arquivos());
  if (!conexao) {
    return std::unexpected(com_o_arquivo(caminho, sql::converter_erro(conexao.error())));
  }
  // The file's state first: the open's own statements may meet its damage, or write.
  const auto identidade = sql::arquivo_conferido(conexao->nativo());
  auto migrado = migrar(Banco(std::move(*conexao), identidade));
  if (!migrado) return std::unexpected(com_o_arquivo(caminho, std::move(migrado.error())));
  if (sql::diarios_fechados_aos_outros() != diarios_fechados) {
    return com_diarios_novos(std::move(*migrado), caminho);
  }
  return std::move(*migrado);
}

std::filesystem::path caminho_aberto(Banco& banco) {
  const char* nome = sqlite3_db_filename(banco.conexao().nativo(), "main");
  return nome != nullptr ? std::filesystem::path(nome) : std::filesystem::path();
}

namespace {

std::optional<Banco::Identidade> identidade_no_caminho(const std::filesystem::path& caminho) {
  struct stat dados {};
  if (::stat(caminho.c_str(), &dados) != 0) return std::nullopt;
  return Banco::Identidade{static_cast<std::uint64_t>(dados.st_dev),
                           static_cast<std::uint64_t>(dados.st_ino)};
}

std::string texto_trocado(const std::filesystem::path& caminho) {
  return fmt::format("o arquivo do banco {} foi trocado por outro com o Zelvo aberto",
                     caminho.string());
}

std::string texto_apagado(const std::filesystem::path& caminho) {
  return fmt::format("o arquivo do banco {} foi apagado com o Zelvo aberto", caminho.string());
}

}  // namespace

std::optional<std::string> arquivo_trocado(Banco& banco) {
  const std::filesystem::path caminho = caminho_aberto(banco);
  if (caminho.empty()) return std::nullopt;  // a private database has no file to lose
  // SQLite compares the inode it holds open with the one at the path; the device and inode
  // taken at open time also catch a file of another file system put in its place.
  int movido = 0;
  const bool consultou = sqlite3_file_control(banco.conexao().nativo(), "main",
                                              SQLITE_FCNTL_HAS_MOVED, &movido) == SQLITE_OK;
  const auto no_caminho = identidade_no_caminho(caminho);
  if (!no_caminho) return texto_apagado(caminho);
  if ((banco.identidade() && *banco.identidade() != *no_caminho) || (consultou && movido != 0)) {
    return texto_trocado(caminho);
  }
  return std::nullopt;
}

std::optional<std::string> arquivo_trocado(Banco& banco, const Banco::Identidade& arquivo) {
  if (auto trocado = arquivo_trocado(banco)) return trocado;
  if (banco.identidade() == arquivo) return std::nullopt;
  return texto_trocado(caminho_aberto(banco));
}

std::optional<std::string> arquivo_trocado(const std::filesystem::path& caminho,
                                           const Banco::Identidade& arquivo) {
  const auto no_caminho = identidade_no_caminho(caminho);
  if (!no_caminho) return texto_apagado(caminho);
  if (*no_caminho != arquivo) return texto_trocado(caminho);
  return std::nullopt;
}

namespace {

ResultadoBanco<Banco> migrar(Banco banco) {
  sql::Conexao& c = banco.conexao();
  // Every early return drops `banco`, which closes the connection (rolling back an open batch).
  if (int rc = sqlite3_busy_timeout(c.nativo(), static_cast<int>(ESPERA_DO_BANCO.count()));
      rc != SQLITE_OK) {
    return std::unexpected(sql::converter_erro(c.erro()));
  }
  ZELVO_TENTAR_VOID(c.executar("PRAGMA journal_mode = WAL"));
  ZELVO_TENTAR_VOID(c.executar("PRAGMA foreign_keys = ON"));

  std::int64_t versao = 0;
  {
    ZELVO_TENTAR(sql::Comando cmd, sql::Comando::preparar(c, "PRAGMA user_version"));
    ZELVO_TENTAR(const bool linha, cmd.passo());
    if (linha) {
      ZELVO_TENTAR(versao, cmd.inteiro(0));
    }
  }
  if (versao < 0) versao = 0;

  // Nothing more is written to a file another connection found damaged; it opens for what still
  // reads only when its schema is current.
  const auto dano = banco.dano();
  for (std::size_t k = 0; k < MIGRACOES.size(); ++k) {
    if (static_cast<std::int64_t>(k) < versao) continue;
    if (dano) return std::unexpected(*dano);
    std::string lote =
        fmt::format("BEGIN; {}; PRAGMA user_version = {}; COMMIT;", MIGRACOES[k], k + 1);
    ZELVO_TENTAR_VOID(c.executar(lote));
  }
  // The unread count runs after every click on an alert; without this index it reads the whole
  // table. It lies outside the numbered batches so that the version stays what older builds
  // expect, and they open the file unchanged. A file of a later version is left as it is. The
  // index only saves time: a file where it cannot be built now (read-only, held by another
  // program, a table of another shape) still opens, and gets it at a later open; a damaged one
  // opens too, for what still reads, with the damage noted by the connection as the file's. Any
  // other failure (the disk, the memory) fails the open.
  if (!dano && versao <= static_cast<std::int64_t>(MIGRACOES.size())) {
    if (auto indice = c.executar(std::string(INDICE_NAO_VISTOS)); !indice) {
      const int primario = indice.error().codigo & 0xff;
      const bool adiavel = primario == SQLITE_READONLY || primario == SQLITE_BUSY ||
                           primario == SQLITE_LOCKED || primario == SQLITE_ERROR ||
                           interno::erro_de_dano(indice.error());
      if (!adiavel) return std::unexpected(sql::converter_erro(std::move(indice.error())));
    }
  }
  return banco;
}

}  // namespace

}  // namespace zelvo
