/*
 * Wraps connections and prepared statements of the SQLite C API and turns their failures into
 * errors with a Portuguese cause. A connection owns the handle plus a shared block with its kept
 * statements and its observer; a command borrows a statement from that block, is bound, stepped
 * and read, and hands it back when dropped. Library errors take their code and text from the
 * handle, gain a cause where one is known and pass the observer before they reach the caller.
 * Commands have to be gone before the connection closes, since closing finalizes the kept
 * statements.
 */
#include "sqlite.hpp"

#include <fmt/format.h>

#include <utility>

#include "arquivos_do_usuario.hpp"
#include "causa.hpp"
#include "somente_leitura.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo::sql {

namespace {

// Of a full disk, a broken file or one that cannot be written the library speaks English, and
// names no file: the cause comes first, in Portuguese, with the file the user has to find; the
// library's text follows it. A read-only database also says which of its files or its folder
// stops the write.
Erro com_motivo(sqlite3* db, Erro erro) {
  // Causes are tried from the most specific: the code alone, then the code with the system's
  // errno, then a look at the files themselves. With no cause found, the library's error goes back
  // untouched and without a file name.
  std::string causa = causa_da_recusa(erro.codigo);
  if (causa.empty()) causa = causa_do_erro(erro.codigo, sqlite3_system_errno(db));
  // The low byte is the primary code, so extended variants match too: SQLITE_READONLY_DBMOVED is
  // 1032, and 1032 & 0xff is 8, SQLITE_READONLY.
  if (causa.empty() && (erro.codigo & 0xff) == SQLITE_READONLY) causa = motivo_somente_leitura(db);
  if (causa.empty()) return erro;
  erro.mensagem = fmt::format("{} ({})", causa, erro.mensagem);
  if (const char* arquivo = sqlite3_db_filename(db, "main"); arquivo != nullptr) {
    erro.arquivo = arquivo;
  }
  return erro;
}

// `rc` counts only without a handle, as when an open could not allocate one; otherwise the code
// and text come from what the connection last recorded, so this must run before another call on
// it.
Erro erro_de(sqlite3* db, int rc) {
  if (db == nullptr) return Erro{rc, sqlite3_errstr(rc)};
  return com_motivo(db, Erro{sqlite3_extended_errcode(db), sqlite3_errmsg(db)});
}

}  // namespace

// Takes the text from the code and not from the connection, whose last recorded error may be
// another one or none.
Erro erro_do_codigo(sqlite3* db, int codigo) {
  return com_motivo(db, Erro{codigo, sqlite3_errstr(codigo)});
}

namespace {

const char* nome_do_tipo(int tipo) {
  switch (tipo) {
    case SQLITE_INTEGER:
      return "inteiro";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "texto";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "NULL";
  }
}

}  // namespace

Conexao::~Conexao() { fechar(); }

Conexao::Conexao(Conexao&& outra) noexcept
    : db_(std::exchange(outra.db_, nullptr)), partilhado_(std::move(outra.partilhado_)) {}

Conexao& Conexao::operator=(Conexao&& outra) noexcept {
  if (this != &outra) {
    fechar();
    db_ = std::exchange(outra.db_, nullptr);
    partilhado_ = std::move(outra.partilhado_);
  }
  return *this;
}

void Conexao::fechar() {
  // Kept statements go first: sqlite3_close_v2 puts off the real close while any statement is
  // unfinalized. Clearing the map and nulling the handle make a second call harmless.
  if (partilhado_) {
    for (auto& [texto, guardado] : partilhado_->guardados) sqlite3_finalize(guardado.stmt);
    partilhado_->guardados.clear();
  }
  // close_v2 also rolls back a transaction left open by a failed batch.
  if (db_ != nullptr) sqlite3_close_v2(std::exchange(db_, nullptr));
}

Resultado<void> conferir_nome(const std::string& caminho) {
  const int recusa = recusa_do_nome(caminho);
  if (recusa == SQLITE_OK) return {};
  return std::unexpected(
      Erro{recusa, fmt::format("{} ({})", causa_da_recusa(recusa), sqlite3_errstr(recusa))});
}

Resultado<Conexao> Conexao::abrir(const std::string& caminho, int flags, const char* camada) {
  ZELVO_TENTAR_VOID(conferir_nome(caminho));
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(caminho.c_str(), &db, flags, camada);
  // Owned before `rc` is looked at, because a failed open usually still yields a handle that has
  // to be closed.
  Conexao conexao(db);
  if (rc != SQLITE_OK) {
    // Built while `conexao` still holds the handle, since the message is read from it.
    Erro erro = erro_de(db, rc);
    return std::unexpected(std::move(erro));
  }
  sqlite3_extended_result_codes(db, 1);
  return conexao;
}

// Stops at the first failing statement and undoes nothing itself: what ran before it stands unless
// a transaction is rolled back.
Resultado<void> Conexao::executar(const std::string& sql) {
  char* mensagem = nullptr;
  int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &mensagem);
  if (rc == SQLITE_OK) return {};
  Erro erro{sqlite3_extended_errcode(db_), mensagem != nullptr ? mensagem : sqlite3_errstr(rc)};
  // The message was allocated by the library and is freed here, once `erro` has its own copy.
  sqlite3_free(mensagem);
  return std::unexpected(relatar(com_motivo(db_, std::move(erro))));
}

std::int64_t Conexao::ultimo_id() const { return sqlite3_last_insert_rowid(db_); }

std::int64_t Conexao::mudancas() const { return sqlite3_changes64(db_); }

// The observer is told on each call, even if it already saw this error.
Erro Conexao::erro() const { return relatar(erro_de(db_, SQLITE_ERROR)); }

void Conexao::ao_falhar(std::function<void(const Erro&)> observador) {
  // Commands point at this function object and hold no copy, so a new observer also reaches
  // statements already prepared.
  if (partilhado_) partilhado_->observador = std::move(observador);
}

Erro Conexao::relatar(Erro erro) const {
  if (partilhado_ && partilhado_->observador) partilhado_->observador(erro);
  return erro;
}

Erro Comando::falha(int rc) const {
  Erro erro = erro_de(db_, rc);
  if (observador_ != nullptr && *observador_) (*observador_)(erro);
  return erro;
}

Comando::~Comando() { devolver(); }

void Comando::devolver() {
  if (stmt_ == nullptr) return;
  // Without a lending flag the statement belongs to this command alone and ends with it.
  if (emprestado_ == nullptr) {
    sqlite3_finalize(std::exchange(stmt_, nullptr));
    return;
  }
  // A statement left between rows would keep its read open; its result was already reported.
  sqlite3_reset(stmt_);
  // A reset leaves bound values in place; the next borrower would otherwise inherit any parameter
  // it did not bind.
  sqlite3_clear_bindings(stmt_);
  // The flag is lowered last, when the statement is ready to be lent again.
  stmt_ = nullptr;
  *std::exchange(emprestado_, nullptr) = false;
}

// The source is left without a statement, so its destructor gives nothing back and the flag is
// lowered just once, by the new holder.
Comando::Comando(Comando&& outro) noexcept
    : db_(std::exchange(outro.db_, nullptr)),
      stmt_(std::exchange(outro.stmt_, nullptr)),
      emprestado_(std::exchange(outro.emprestado_, nullptr)),
      observador_(std::exchange(outro.observador_, nullptr)) {}

Comando& Comando::operator=(Comando&& outro) noexcept {
  if (this != &outro) {
    devolver();
    db_ = std::exchange(outro.db_, nullptr);
    stmt_ = std::exchange(outro.stmt_, nullptr);
    emprestado_ = std::exchange(outro.emprestado_, nullptr);
    observador_ = std::exchange(outro.observador_, nullptr);
  }
  return *this;
}

// Lends the kept statement if the exact same text is there and free; otherwise compiles one, and
// keeps it only if the text is new and there is room. Nothing is evicted before the connection
// closes: with 63 texts kept a new one becomes the 64th, and the next new one belongs to its
// command alone.
Resultado<Comando> Comando::preparar(Conexao& conexao, std::string_view sql) {
  // A connection moved from keeps none; preparing on it fails below as it always did.
  Conexao::Partilhado* partilhado = conexao.partilhado_.get();
  const std::function<void(const Erro&)>* observador =
      partilhado != nullptr ? &partilhado->observador : nullptr;
  bool guardar = false;
  if (partilhado != nullptr) {
    auto& guardados = partilhado->guardados;
    const auto achado = guardados.find(std::string(sql));
    if (achado != guardados.end() && !achado->second.emprestado) {
      achado->second.emprestado = true;
      return Comando(conexao.nativo(), achado->second.stmt, &achado->second.emprestado, observador);
    }
    // The same text already lent (a statement run inside another's loop) gets one of its own.
    guardar = achado == guardados.end() && guardados.size() < Conexao::MAX_GUARDADOS;
  }
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v3(conexao.nativo(), sql.data(), static_cast<int>(sql.size()),
                              guardar ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    if (stmt != nullptr) sqlite3_finalize(stmt);
    return std::unexpected(conexao.relatar(erro_de(conexao.nativo(), rc)));
  }
  // Text of only spaces or comments compiles without error to no statement. The library reported
  // nothing, so the observer is not called.
  if (stmt == nullptr) return std::unexpected(Erro{SQLITE_MISUSE, "comando SQL vazio"});
  if (!guardar) return Comando(conexao.nativo(), stmt, nullptr, observador);
  // References to unordered_map elements survive a rehash, so the flag's address stays good as
  // more statements are kept.
  auto& guardado =
      partilhado->guardados.emplace(std::string(sql), Conexao::Guardado{stmt, true}).first->second;
  return Comando(conexao.nativo(), stmt, &guardado.emprestado, observador);
}

Resultado<void> Comando::verificar_ligacao(int rc) const {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(falha(rc));
}

Resultado<void> Comando::ligar(int indice, std::int64_t valor) {
  return verificar_ligacao(sqlite3_bind_int64(stmt_, indice, valor));
}

Resultado<void> Comando::ligar(int indice, double valor) {
  return verificar_ligacao(sqlite3_bind_double(stmt_, indice, valor));
}

// SQLITE_TRANSIENT makes the library copy the bytes during the call, so the view need not live
// until the step.
Resultado<void> Comando::ligar(int indice, std::string_view valor) {
  return verificar_ligacao(sqlite3_bind_text64(stmt_, indice, valor.data(), valor.size(),
                                               SQLITE_TRANSIENT, SQLITE_UTF8));
}

Resultado<void> Comando::ligar_nulo(int indice) {
  return verificar_ligacao(sqlite3_bind_null(stmt_, indice));
}

Resultado<void> Comando::ligar(int indice, std::optional<std::int64_t> valor) {
  return valor ? ligar(indice, *valor) : ligar_nulo(indice);
}

Resultado<void> Comando::ligar(int indice, std::optional<double> valor) {
  return valor ? ligar(indice, *valor) : ligar_nulo(indice);
}

Resultado<void> Comando::ligar(int indice, std::optional<std::string_view> valor) {
  return valor ? ligar(indice, *valor) : ligar_nulo(indice);
}

Resultado<bool> Comando::passo() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(falha(rc));
}

// Rows that do come are stepped over and dropped.
Resultado<void> Comando::executar() {
  for (;;) {
    ZELVO_TENTAR(const bool linha, passo());
    if (!linha) return {};
  }
}

// A mismatch is found here and not by the library, so it carries SQLITE_MISMATCH and skips the
// observer. Text in column 0 named `id` reads "coluna 0 (id): esperado inteiro, encontrado texto".
Erro Comando::tipo_errado(int coluna, const char* esperado) const {
  const char* nome = sqlite3_column_name(stmt_, coluna);
  return Erro{SQLITE_MISMATCH, fmt::format("coluna {} ({}): esperado {}, encontrado {}", coluna,
                                           nome != nullptr ? nome : "?", esperado,
                                           nome_do_tipo(sqlite3_column_type(stmt_, coluna)))};
}

Resultado<std::int64_t> Comando::inteiro(int coluna) const {
  if (sqlite3_column_type(stmt_, coluna) != SQLITE_INTEGER) {
    return std::unexpected(tipo_errado(coluna, "inteiro"));
  }
  return sqlite3_column_int64(stmt_, coluna);
}

Resultado<std::optional<std::int64_t>> Comando::inteiro_opcional(int coluna) const {
  switch (sqlite3_column_type(stmt_, coluna)) {
    case SQLITE_NULL:
      return std::optional<std::int64_t>{};
    case SQLITE_INTEGER:
      return std::optional<std::int64_t>{sqlite3_column_int64(stmt_, coluna)};
    default:
      return std::unexpected(tipo_errado(coluna, "inteiro ou NULL"));
  }
}

Resultado<std::string> Comando::texto(int coluna) const {
  if (sqlite3_column_type(stmt_, coluna) != SQLITE_TEXT) {
    return std::unexpected(tipo_errado(coluna, "texto"));
  }
  const auto* dados = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, coluna));
  // The type is already known to be text, so a null pointer here means memory ran out.
  if (dados == nullptr) return std::unexpected(falha(SQLITE_NOMEM));
  // The length is asked after sqlite3_column_text, so it counts the bytes of the UTF-8 form; using
  // it also keeps text that has a NUL inside.
  std::string_view bruto(dados, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, coluna)));
  // The file may have been written by someone else; inside, text is valid UTF-8.
  if (utf8_valido(bruto)) return std::string(bruto);
  return reparar_utf8(bruto);
}

Resultado<std::optional<std::string>> Comando::texto_opcional(int coluna) const {
  switch (sqlite3_column_type(stmt_, coluna)) {
    case SQLITE_NULL:
      return std::optional<std::string>{};
    case SQLITE_TEXT: {
      ZELVO_TENTAR(std::string t, texto(coluna));
      return std::optional<std::string>{std::move(t)};
    }
    default:
      return std::unexpected(tipo_errado(coluna, "texto ou NULL"));
  }
}

Resultado<std::optional<double>> Comando::real_opcional(int coluna) const {
  switch (sqlite3_column_type(stmt_, coluna)) {
    case SQLITE_NULL:
      return std::optional<double>{};
    // A whole number may be stored as an integer, so 10 is read as 10.0; beyond 2^53 the
    // conversion can round.
    case SQLITE_INTEGER:
      return std::optional<double>{static_cast<double>(sqlite3_column_int64(stmt_, coluna))};
    case SQLITE_FLOAT:
      return std::optional<double>{sqlite3_column_double(stmt_, coluna)};
    default:
      return std::unexpected(tipo_errado(coluna, "real ou NULL"));
  }
}

// NULL is an error here and not false; 2 and -1 are both true.
Resultado<bool> Comando::flag(int coluna) const {
  if (sqlite3_column_type(stmt_, coluna) != SQLITE_INTEGER) {
    return std::unexpected(tipo_errado(coluna, "inteiro (flag)"));
  }
  return sqlite3_column_int64(stmt_, coluna) != 0;
}

}  // namespace zelvo::sql
