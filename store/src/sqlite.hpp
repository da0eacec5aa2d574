#pragma once
// Thin RAII layer over the SQLite C API, inside the store only. Every column read checks the stored
// type first: sqlite3_column_int64 would silently read the text 'sim' as 0 and sqlite3_column_text
// of a NULL is a null pointer, so a value of the wrong type becomes an error instead of a wrong
// answer.

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zelvo/store/erro_sqlite.hpp"

namespace zelvo::sql {

template <typename T>
using Resultado = std::expected<T, Erro>;

// The error of result code `codigo` on `db`, worded as the library's own errors are.
Erro erro_do_codigo(sqlite3* db, int codigo);

// The refusal of a name that the library would read as a URI (Conexao::abrir's first check).
[[nodiscard]] Resultado<void> conferir_nome(const std::string& caminho);

class Conexao {
 public:
  Conexao() = default;
  ~Conexao();
  Conexao(Conexao&& outra) noexcept;
  Conexao& operator=(Conexao&& outra) noexcept;
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;

  // Opens (flags and file layer as for sqlite3_open_v2). The layer is always named: the store's
  // opens name the one that checks its files (camada_dos_arquivos); none is the library's default,
  // as another program would open the file. A name the library would read as a URI is refused.
  // On failure the half-open handle is closed.
  [[nodiscard]] static Resultado<Conexao> abrir(const std::string& caminho, int flags,
                                                const char* camada);

  // Runs a text of several statements, one after the other, until its end or the first error.
  [[nodiscard]] Resultado<void> executar(const std::string& sql);

  sqlite3* nativo() const { return db_; }
  explicit operator bool() const { return db_ != nullptr; }

  std::int64_t ultimo_id() const;  // rowid of the last successful INSERT
  std::int64_t mudancas() const;   // rows changed by the last statement

  // The error currently recorded on the connection.
  Erro erro() const;

  // Called with every error of the library that the connection's statements meet (a text run, a
  // statement prepared or stepped, a value bound), as it is reported, whoever reads it then.
  void ao_falhar(std::function<void(const Erro&)> observador);

  void fechar();

 private:
  friend class Comando;

  // A statement kept prepared between calls, lent to one Comando at a time.
  struct Guardado {
    sqlite3_stmt* stmt = nullptr;
    bool emprestado = false;
  };
  // Texts built at run time would grow the store without end; past this many, statements are
  // prepared afresh for each use.
  static constexpr std::size_t MAX_GUARDADOS = 64;

  // What the connection's statements share with it. Behind a pointer so that a lent statement's
  // entry and the observer stay put when the connection is moved.
  struct Partilhado {
    std::unordered_map<std::string, Guardado> guardados;  // keyed by the statement's text
    std::function<void(const Erro&)> observador;
  };

  explicit Conexao(sqlite3* db) : db_(db) {}
  // `erro`, after the observer saw it.
  Erro relatar(Erro erro) const;

  sqlite3* db_ = nullptr;
  std::unique_ptr<Partilhado> partilhado_ = std::make_unique<Partilhado>();
};

// A prepared statement with numbered parameters (?1, ?2, ...), 1-based, and 0-based columns.
// Statements are kept prepared on their connection between uses: dropping a Comando resets its
// statement and clears its parameters for the next. A Comando must not outlive its connection.
class Comando {
 public:
  ~Comando();
  Comando(Comando&& outro) noexcept;
  Comando& operator=(Comando&& outro) noexcept;
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  [[nodiscard]] static Resultado<Comando> preparar(Conexao& conexao, std::string_view sql);

  [[nodiscard]] Resultado<void> ligar(int indice, std::int64_t valor);
  [[nodiscard]] Resultado<void> ligar(int indice, double valor);
  [[nodiscard]] Resultado<void> ligar(int indice, std::string_view valor);
  [[nodiscard]] Resultado<void> ligar_nulo(int indice);
  [[nodiscard]] Resultado<void> ligar(int indice, std::optional<std::int64_t> valor);
  [[nodiscard]] Resultado<void> ligar(int indice, std::optional<double> valor);
  [[nodiscard]] Resultado<void> ligar(int indice, std::optional<std::string_view> valor);
  // A literal must not turn into a bool or an integer overload by accident.
  [[nodiscard]] Resultado<void> ligar(int indice, const char* valor) {
    return ligar(indice, std::string_view(valor));
  }
  [[nodiscard]] Resultado<void> ligar(int indice, const std::string& valor) {
    return ligar(indice, std::string_view(valor));
  }
  [[nodiscard]] Resultado<void> ligar(int indice, int valor) {
    return ligar(indice, std::int64_t{valor});
  }

  // One step: true when a row is available, false when the statement is done.
  [[nodiscard]] Resultado<bool> passo();
  // Steps until done (for statements that return no rows).
  [[nodiscard]] Resultado<void> executar();

  [[nodiscard]] Resultado<std::int64_t> inteiro(int coluna) const;
  [[nodiscard]] Resultado<std::optional<std::int64_t>> inteiro_opcional(int coluna) const;
  [[nodiscard]] Resultado<std::string> texto(int coluna) const;
  [[nodiscard]] Resultado<std::optional<std::string>> texto_opcional(int coluna) const;
  [[nodiscard]] Resultado<std::optional<double>> real_opcional(int coluna) const;
  // An integer column read as a flag: any non-zero value is true.
  [[nodiscard]] Resultado<bool> flag(int coluna) const;

 private:
  Comando(sqlite3* db, sqlite3_stmt* stmt, bool* emprestado,
          const std::function<void(const Erro&)>* observador)
      : db_(db), stmt_(stmt), emprestado_(emprestado), observador_(observador) {}
  // The library's error of result code `rc`, after the connection's observer saw it.
  Erro falha(int rc) const;
  [[nodiscard]] Resultado<void> verificar_ligacao(int rc) const;
  Erro tipo_errado(int coluna, const char* esperado) const;
  void devolver();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  bool* emprestado_ = nullptr;  // the connection's flag for a kept statement; null: owned here
  const std::function<void(const Erro&)>* observador_ = nullptr;  // the connection's
};

}  // namespace zelvo::sql
