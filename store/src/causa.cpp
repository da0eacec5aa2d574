/*
 * Builds the Portuguese phrases that explain why a store file could not be used. Error codes are
 * looked up in a small table, while the other phrases are formatted from facts the caller already
 * gathered, such as an owner, a mode or a link count. Nothing here touches the disk or keeps
 * state.
 */
#include "causa.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

namespace zelvo::sql {

namespace {

struct Causa {
  int codigo;  // primary result code
  std::string_view texto;
};

constexpr std::string_view SEM_ESPACO = "não há espaço livre no disco";

// Holds primary codes only, since the lookup strips the extended part before it compares.
constexpr Causa CAUSAS[] = {
    {SQLITE_FULL, SEM_ESPACO},
    {SQLITE_CORRUPT, "o arquivo do banco está danificado"},
    {SQLITE_NOTADB, "o arquivo não é um banco do Zelvo"},
    // Only another program holds the file that long: the program's own connections take turns.
    {SQLITE_BUSY, "o arquivo está em uso por outro programa; tente de novo"},
};

}  // namespace

// The system's error number matters only beside SQLITE_IOERR. An I/O error with another number
// finds no row in the table and gives an empty string.
std::string causa_do_erro(int codigo, int erro_do_sistema) {
  // Growing the shared-memory file or the journal on a full disk is only "disk I/O error".
  if ((codigo & 0xff) == SQLITE_IOERR && (erro_do_sistema == ENOSPC || erro_do_sistema == EDQUOT)) {
    return std::string(SEM_ESPACO);
  }
  for (const Causa& c : CAUSAS) {
    // The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    if ((codigo & 0xff) == c.codigo) return std::string(c.texto);
  }
  return {};
}

namespace {

// The phrase has to begin with the article "o": callers put "n" or "d" right before it to form "no
// arquivo" and "do arquivo".
std::string o_arquivo(const std::string& diario) {
  return diario.empty() ? std::string("o arquivo") : fmt::format("o arquivo {}", diario);
}

}  // namespace

std::string causa_arquivo_de_outro_usuario(const std::string& diario, const std::string& dono) {
  return fmt::format("{} pertence a outro usuário (dono: {})", o_arquivo(diario), dono);
}

// `modo` should carry the permission bits alone. 04 is a minimum width, so 0666 prints as 0666 but
// a whole st_mode of 0100666 would print as 100666.
std::string causa_arquivo_aberto_aos_outros(const std::string& diario, unsigned modo) {
  return fmt::format("outros usuários podem gravar n{} (modo {:04o})", o_arquivo(diario), modo);
}

std::string causa_diario_com_outros_nomes(const std::string& diario, unsigned links) {
  return fmt::format("{} tem mais de um nome ({} links físicos)", o_arquivo(diario), links);
}

std::string causa_no_lugar_do_arquivo(const std::string& diario, unsigned tipo) {
  const char* coisa = "algo que não é um arquivo comum";
  // The mask lets the caller pass a whole st_mode. A type without a case keeps the general wording
  // set above.
  switch (tipo & S_IFMT) {
    case S_IFLNK:
      coisa = "um link simbólico";
      break;
    case S_IFDIR:
      coisa = "uma pasta";
      break;
    case S_IFIFO:
      coisa = "um pipe nomeado (FIFO)";
      break;
    case S_IFCHR:
    case S_IFBLK:
      coisa = "um dispositivo";
      break;
    case S_IFSOCK:
      coisa = "um socket";
      break;
    default:
      break;
  }
  return fmt::format("no lugar d{} há {}", o_arquivo(diario), coisa);
}

std::string causa_disco_somente_leitura(const std::string& diario) {
  return fmt::format("o disco está montado somente leitura e {} não pode ser criado",
                     o_arquivo(diario));
}

std::string causa_pasta_aberta_aos_outros(const std::string& pasta, unsigned modo) {
  return fmt::format("outros usuários podem gravar na pasta {} (modo {:04o})", pasta, modo);
}

std::string causa_pasta_de_outro_usuario(const std::string& pasta, const std::string& dono) {
  return fmt::format("a pasta {} pertence a outro usuário (dono: {})", pasta, dono);
}

std::string causa_nome_de_uri() {
  return "um caminho que começa com \"file:\" seria lido como um URI do SQLite, que escolhe como "
         "os arquivos são abertos; dê o caminho do arquivo sem \"file:\"";
}

// The version is named only when it is newer than this build's: 9 against 7 mentions version 9,
// while 7 or 5 against 7 gives the plain sentence.
std::string causa_sem_as_tabelas(std::int64_t versao, std::int64_t versao_atual) {
  if (versao > versao_atual) {
    return fmt::format(
        "o arquivo tem um esquema mais novo (versão {}) e não tem as tabelas do Zelvo", versao);
  }
  return "o arquivo não tem as tabelas do Zelvo";
}

}  // namespace zelvo::sql
