#include "arquivos_do_usuario.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "causa.hpp"

namespace zelvo::sql {

namespace {

// The extended code of a refusal: "unable to open database file" to SQLite, a cause to us.
constexpr int RECUSA = SQLITE_CANTOPEN | (0x5a << 8);

std::string nome_do_usuario(uid_t uid) {
  passwd entrada{};
  passwd* achada = nullptr;
  std::vector<char> espaco(16384);
  if (::getpwuid_r(uid, &entrada, espaco.data(), espaco.size(), &achada) == 0 &&
      achada != nullptr && achada->pw_name != nullptr) {
    return achada->pw_name;
  }
  return fmt::format("uid {}", uid);
}

// One open of a file of the store through this layer, on this thread: the system layer's open
// calls for that name are the ones checked. Its other opens (the folder, for a sync) pass as they
// are.
struct Vigia {
  std::string nome;                  // the file's full name
  bool diario = false;               // a journal: the causes name it
  std::optional<std::string> causa;  // the first failure explained, or a refusal
  // The database file's descriptor, once checked.
  std::optional<Banco::Identidade> aberto = {};
};
thread_local Vigia* vigia = nullptr;
thread_local std::string ultima_recusa;
thread_local std::uint64_t diarios_fechados = 0;

// Sets `vigia` for one call into the system's layer.
class Vigiando {
 public:
  explicit Vigiando(Vigia& v) : anterior_(std::exchange(vigia, &v)) {}
  ~Vigiando() { vigia = anterior_; }
  Vigiando(const Vigiando&) = delete;
  Vigiando& operator=(const Vigiando&) = delete;

 private:
  Vigia* anterior_;
};

using AbrirDoSistema = int (*)(const char*, int, int);
// Set once, before the system's layer calls abrir_conferido from any thread.
std::atomic<AbrirDoSistema> abrir_do_sistema{nullptr};

// Closes `fd`, keeping the errno of the failure being reported.
void fechar(int fd) {
  const int erro = errno;
  ::close(fd);
  errno = erro;
}

// Not a file of this user that no one else may write: the cause. Narrows the group's and the
// others' bits on the descriptor, the user's own kept.
std::optional<std::string> recusa_do_descritor(int fd, const Vigia& v) {
  const std::string diario = v.diario ? v.nome : std::string();
  struct stat dados {};
  if (::fstat(fd, &dados) != 0) return std::nullopt;  // the read that follows fails on its own
  if (!S_ISREG(dados.st_mode)) return causa_no_lugar_do_arquivo(diario, dados.st_mode);
  if (dados.st_uid != ::geteuid()) {
    return causa_arquivo_de_outro_usuario(diario, nome_do_usuario(dados.st_uid));
  }
  // SQLite writes a journal over and cuts it short: one that is another name of a file as well
  // (`ln notas.txt zelvo.db-shm`, a copy of the folder made with `cp -al`) would take that file
  // with it. The database file may have several names, as SQLite lets it (it only logs "multiple
  // links to file"): it is read as a store before anything is written to it, and only this user
  // can have made its other names (the folder and the file are checked to be this user's).
  if (v.diario && dados.st_nlink > 1) {
    return causa_diario_com_outros_nomes(diario, static_cast<unsigned>(dados.st_nlink));
  }
  if ((dados.st_mode & 077) == 0) return std::nullopt;
  const bool gravavel_pelos_outros = (dados.st_mode & 022) != 0;
  // No one writes a read-only file system. Elsewhere the mode may not change (a FAT disk mounted
  // open to all): the file stays as open as it was.
  if (::fchmod(fd, dados.st_mode & 0700) != 0 && errno == EROFS) return std::nullopt;
  if (::fstat(fd, &dados) == 0 && (dados.st_mode & 022) != 0) {
    return causa_arquivo_aberto_aos_outros(diario, dados.st_mode & 0777);
  }
  if (v.diario && gravavel_pelos_outros) ++diarios_fechados;
  return std::nullopt;
}

// A folder others may write lets them swap the files; a sticky one (as /tmp) does not, except to
// its owner.
std::optional<std::string> recusa_da_pasta(int pasta, const std::string& nome) {
  struct stat dados {};
  if (::fstat(pasta, &dados) != 0) return std::nullopt;
  if (dados.st_uid != ::geteuid() && dados.st_uid != 0) {
    return causa_pasta_de_outro_usuario(nome, nome_do_usuario(dados.st_uid));
  }
  if ((dados.st_mode & 022) != 0 && (dados.st_mode & S_ISVTX) == 0) {
    return causa_pasta_aberta_aos_outros(nome, dados.st_mode & 07777);
  }
  return std::nullopt;
}

// `arquivo` in the folder `pasta` could not be opened with `flags`, failing with `erro`.
std::optional<std::string> causa_da_falha(int erro, int flags, int pasta, const char* arquivo,
                                          const Vigia& v) {
  const std::string diario = v.diario ? v.nome : std::string();
  switch (erro) {
    // A socket does not open (ENXIO), nor a file of another account closed to this one (EACCES):
    // what lies there says which.
    case ENXIO:
    case EACCES: {
      struct stat dados {};
      if (::fstatat(pasta, arquivo, &dados, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
      if (erro == ENXIO) return causa_no_lugar_do_arquivo(diario, dados.st_mode);
      if (dados.st_uid != ::geteuid()) {
        return causa_arquivo_de_outro_usuario(diario, nome_do_usuario(dados.st_uid));
      }
      return std::nullopt;
    }
    case ELOOP:
      return causa_no_lugar_do_arquivo(diario, S_IFLNK);
    case EISDIR:
      return causa_no_lugar_do_arquivo(diario, S_IFDIR);
    case EROFS:
      if ((flags & O_CREAT) != 0) return causa_disco_somente_leitura(diario);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// SQLite gives the journals the mode the database file had when it made them: made while it was
// read-only they would stay so after the file was made writable again, and every later
// connection would fail. They get the database file's mode `modo` back when it can be written.
// The journal is reached through a path-only descriptor: closing any other descriptor of a file
// drops every lock the process holds on it, and the -shm's locks are what tell another program
// (sqlite3 in a terminal, a backup) that the store is in use; without them it would reset the
// -shm under this process's map of it.
void devolver_escrita(int pasta, const char* arquivo, unsigned modo) {
  if ((modo & S_IWUSR) == 0) return;
  const int fd = ::openat(pasta, arquivo, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat dados {};
  // A journal with other names is refused at its own open, and its other file left as it is.
  if (::fstat(fd, &dados) == 0 && S_ISREG(dados.st_mode) && dados.st_uid == ::geteuid() &&
      dados.st_nlink == 1 && (dados.st_mode & S_IWUSR) == 0) {
    // A path-only descriptor takes no fchmod; its name under /proc is the file it holds.
    ::chmod(fmt::format("/proc/self/fd/{}", fd).c_str(), static_cast<mode_t>(modo) & 0700);
  }
  fechar(fd);
}

int abrir_no_vigia(Vigia& v, const char* nome, int flags, int modo) {
  const std::string_view caminho(nome);
  const auto barra = caminho.rfind('/');
  const std::string pasta = barra == std::string_view::npos ? std::string(".")
                            : barra == 0                    ? std::string("/")
                                                            : std::string(caminho.substr(0, barra));
  const char* arquivo = barra == std::string_view::npos ? nome : nome + barra + 1;
  // Only the way in is needed, as for any file of a folder this user may enter.
  const int fd_pasta = ::open(pasta.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd_pasta < 0) return -1;
  if (auto recusa = recusa_da_pasta(fd_pasta, pasta)) {
    v.causa = std::move(recusa);
    fechar(fd_pasta);
    errno = EACCES;
    return -1;
  }
  // No link is followed; a FIFO in the file's place must not block the open.
  const int flags_seguras = flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const auto criacao = static_cast<mode_t>(modo) & 0700;
  const int fd = ::openat(fd_pasta, arquivo, flags_seguras, criacao);
  if (fd < 0) {
    // SQLite decides on the errno whether to try again read-only.
    const int erro = errno;
    if (!v.causa) v.causa = causa_da_falha(erro, flags, fd_pasta, arquivo, v);
    ::close(fd_pasta);
    errno = erro;
    return -1;
  }
  if (auto recusa = recusa_do_descritor(fd, v)) {
    v.causa = std::move(recusa);
    fechar(fd);
    fechar(fd_pasta);
    errno = EACCES;
    return -1;
  }
  if (struct stat banco{}; !v.diario && ::fstat(fd, &banco) == 0) {
    v.aberto = Banco::Identidade{static_cast<std::uint64_t>(banco.st_dev),
                                 static_cast<std::uint64_t>(banco.st_ino)};
    for (const char* sufixo : {"-wal", "-shm"}) {
      devolver_escrita(fd_pasta, (std::string(arquivo) + sufixo).c_str(), banco.st_mode & 0777);
    }
  }
  fechar(fd_pasta);
  if (const int estado = ::fcntl(fd, F_GETFL); estado != -1 && (flags & O_NONBLOCK) == 0) {
    ::fcntl(fd, F_SETFL, estado & ~O_NONBLOCK);
  }
  // A read-only retry after a refused write opened the file: nothing to explain any more.
  v.causa.reset();
  return fd;
}

// In place of the system layer's open(2), which it looks up as "open".
int abrir_conferido(const char* nome, int flags, int modo) {
  Vigia* v = vigia;
  if (v == nullptr || nome == nullptr || v->nome != nome) {
    return abrir_do_sistema.load(std::memory_order_acquire)(nome, flags, modo);
  }
  try {
    return abrir_no_vigia(*v, nome, flags, modo);
  } catch (...) {
    // The caller is C: nothing may unwind through it.
    errno = ENOMEM;
    return -1;
  }
}

sqlite3_vfs* sistema = nullptr;  // "unix", whose open is replaced
sqlite3_vfs camada{};

// The program's default layer; a test's slow disk, when it made itself the default, wraps the
// system's.
sqlite3_vfs* base() {
  sqlite3_vfs* padrao = sqlite3_vfs_find(nullptr);
  return padrao == nullptr || padrao == &camada ? sistema : padrao;
}

// Our file, and the base layer's own behind a pointer: the base is chosen at each open.
struct Arquivo {
  sqlite3_file cabeca;
  sqlite3_file* real;
  const char* banco;  // the database file's name for the main database, whose -shm is opened later
  bool conferido;     // for the main database: `identidade` holds what was checked
  Banco::Identidade identidade;
};
sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<Arquivo*>(f)->real; }
const sqlite3_io_methods* de(sqlite3_file* f) { return real(f)->pMethods; }

int fechar_arquivo(sqlite3_file* f) {
  const int rc = de(f)->xClose(real(f));
  sqlite3_free(real(f));
  return rc;
}
int ler(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return de(f)->xRead(real(f), p, n, o); }
int escrever(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
  return de(f)->xWrite(real(f), p, n, o);
}
int truncar(sqlite3_file* f, sqlite3_int64 n) { return de(f)->xTruncate(real(f), n); }
int sincronizar(sqlite3_file* f, int flags) { return de(f)->xSync(real(f), flags); }
int tamanho(sqlite3_file* f, sqlite3_int64* n) { return de(f)->xFileSize(real(f), n); }
int travar(sqlite3_file* f, int n) { return de(f)->xLock(real(f), n); }
int destravar(sqlite3_file* f, int n) { return de(f)->xUnlock(real(f), n); }
int reservada(sqlite3_file* f, int* n) { return de(f)->xCheckReservedLock(real(f), n); }
int controle(sqlite3_file* f, int op, void* p) { return de(f)->xFileControl(real(f), op, p); }
int setor(sqlite3_file* f) { return de(f)->xSectorSize(real(f)); }
int caracteristicas(sqlite3_file* f) { return de(f)->xDeviceCharacteristics(real(f)); }

// The -shm is opened by the system's layer inside its first map, under its own name.
int mapa_shm(sqlite3_file* f, int i, int n, int e, void volatile** p) {
  if (de(f)->iVersion < 2 || de(f)->xShmMap == nullptr) return SQLITE_IOERR_SHMMAP;
  const char* banco = reinterpret_cast<Arquivo*>(f)->banco;
  if (banco == nullptr) return de(f)->xShmMap(real(f), i, n, e, p);
  Vigia v{std::string(banco) + "-shm", true, std::nullopt};
  int rc = SQLITE_OK;
  {
    Vigiando vigiando(v);
    rc = de(f)->xShmMap(real(f), i, n, e, p);
  }
  if (rc != SQLITE_OK && v.causa) {
    ultima_recusa = std::move(*v.causa);
    return RECUSA;
  }
  return rc;
}
int trava_shm(sqlite3_file* f, int o, int n, int flags) {
  return de(f)->xShmLock(real(f), o, n, flags);
}
void barreira_shm(sqlite3_file* f) {
  if (de(f)->xShmBarrier != nullptr) de(f)->xShmBarrier(real(f));
}
int desmapa_shm(sqlite3_file* f, int apagar) {
  return de(f)->xShmUnmap != nullptr ? de(f)->xShmUnmap(real(f), apagar) : SQLITE_OK;
}
int buscar(sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
  if (de(f)->iVersion < 3 || de(f)->xFetch == nullptr) {
    *p = nullptr;
    return SQLITE_OK;
  }
  return de(f)->xFetch(real(f), o, n, p);
}
int devolver(sqlite3_file* f, sqlite3_int64 o, void* p) {
  if (de(f)->iVersion < 3 || de(f)->xUnfetch == nullptr) return SQLITE_OK;
  return de(f)->xUnfetch(real(f), o, p);
}

constexpr sqlite3_io_methods METODOS = {
    3,          &fechar_arquivo, &ler,         &escrever, &truncar, &sincronizar,     &tamanho,
    &travar,    &destravar,      &reservada,   &controle, &setor,   &caracteristicas, &mapa_shm,
    &trava_shm, &barreira_shm,   &desmapa_shm, &buscar,   &devolver};

constexpr int CONFERIDOS = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL | SQLITE_OPEN_MAIN_JOURNAL;

int abrir(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* f, int flags, int* saida) {
  auto* a = reinterpret_cast<Arquivo*>(f);
  a->cabeca.pMethods = nullptr;
  a->banco = nullptr;
  a->conferido = false;
  sqlite3_vfs* b = base();
  a->real = static_cast<sqlite3_file*>(sqlite3_malloc(b->szOsFile));
  if (a->real == nullptr) return SQLITE_NOMEM;
  std::memset(a->real, 0, static_cast<std::size_t>(b->szOsFile));
  int rc = SQLITE_OK;
  if (nome != nullptr && (flags & CONFERIDOS) != 0) {
    Vigia v{nome, (flags & SQLITE_OPEN_MAIN_DB) == 0, std::nullopt};
    if (abrir_do_sistema.load(std::memory_order_acquire) == nullptr) {
      // Without its open to replace, the files could be checked only by their paths.
      v.causa = "os arquivos do banco não podem ser conferidos com esta versão do SQLite";
      rc = SQLITE_CANTOPEN;
    } else {
      Vigiando vigiando(v);
      rc = b->xOpen(b, nome, a->real, flags, saida);
    }
    if (rc != SQLITE_OK && v.causa) {
      ultima_recusa = std::move(*v.causa);
      rc = RECUSA;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) != 0) {
      a->banco = nome;
      struct stat dados {};
      if (v.aberto) {
        a->conferido = true;
        a->identidade = *v.aberto;
      } else if (rc == SQLITE_OK && ::stat(nome, &dados) == 0) {
        // The system's layer lent a descriptor it kept from a closed connection to the file,
        // which it found by the inode at this very path: a file it had opened, and checked, before.
        a->conferido = true;
        a->identidade = Banco::Identidade{static_cast<std::uint64_t>(dados.st_dev),
                                          static_cast<std::uint64_t>(dados.st_ino)};
      }
    }
  } else {
    rc = b->xOpen(b, nome, a->real, flags, saida);
  }
  if (a->real->pMethods == nullptr) {
    sqlite3_free(a->real);
    a->real = nullptr;
    return rc == SQLITE_OK ? SQLITE_CANTOPEN : rc;
  }
  a->cabeca.pMethods = &METODOS;
  return rc;
}

// The folder is resolved as the system's layer does, links and all; the file's own name is kept,
// so that a link in its place is refused rather than followed (and its journals made beside the
// link's target).
int caminho_completo(sqlite3_vfs*, const char* nome, int n, char* saida) {
  sqlite3_vfs* b = base();
  const std::string_view caminho(nome);
  const auto barra = caminho.rfind('/');
  const std::string_view arquivo =
      barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
  if (arquivo.empty() || arquivo == "." || arquivo == "..") {
    return b->xFullPathname(b, nome, n, saida);
  }
  const std::string pasta = barra == std::string_view::npos ? std::string(".")
                            : barra == 0                    ? std::string("/")
                                                            : std::string(caminho.substr(0, barra));
  const int rc = b->xFullPathname(b, pasta.c_str(), n, saida);
  if (rc != SQLITE_OK && rc != SQLITE_OK_SYMLINK) return rc;
  std::size_t usado = std::strlen(saida);
  if (usado > 0 && saida[usado - 1] == '/') --usado;
  if (usado + 1 + arquivo.size() + 1 > static_cast<std::size_t>(n)) return SQLITE_CANTOPEN;
  saida[usado] = '/';
  std::memcpy(saida + usado + 1, arquivo.data(), arquivo.size());
  saida[usado + 1 + arquivo.size()] = '\0';
  return rc;
}

int apagar(sqlite3_vfs*, const char* nome, int sincronizar_pasta) {
  return base()->xDelete(base(), nome, sincronizar_pasta);
}
int acessar(sqlite3_vfs*, const char* nome, int flags, int* resultado) {
  return base()->xAccess(base(), nome, flags, resultado);
}
void* abrir_biblioteca(sqlite3_vfs*, const char* nome) { return base()->xDlOpen(base(), nome); }
void erro_da_biblioteca(sqlite3_vfs*, int n, char* saida) { base()->xDlError(base(), n, saida); }
void (*simbolo(sqlite3_vfs*, void* biblioteca, const char* nome))(void) {
  return base()->xDlSym(base(), biblioteca, nome);
}
void fechar_biblioteca(sqlite3_vfs*, void* biblioteca) { base()->xDlClose(base(), biblioteca); }
int aleatorio(sqlite3_vfs*, int n, char* saida) { return base()->xRandomness(base(), n, saida); }
int dormir(sqlite3_vfs*, int micros) { return base()->xSleep(base(), micros); }
int agora(sqlite3_vfs*, double* dia) { return base()->xCurrentTime(base(), dia); }
int ultimo_erro(sqlite3_vfs*, int n, char* saida) {
  return base()->xGetLastError(base(), n, saida);
}
int agora_ms(sqlite3_vfs*, sqlite3_int64* ms) {
  sqlite3_vfs* b = base();
  if (b->iVersion >= 2 && b->xCurrentTimeInt64 != nullptr) return b->xCurrentTimeInt64(b, ms);
  double dia = 0;
  const int rc = b->xCurrentTime(b, &dia);
  *ms = static_cast<sqlite3_int64>(dia * 86'400'000.0);
  return rc;
}

void registrar() {
  sistema = sqlite3_vfs_find("unix");
  if (sistema == nullptr) sistema = sqlite3_vfs_find(nullptr);
  if (sistema->iVersion >= 3 && sistema->xGetSystemCall != nullptr &&
      sistema->xSetSystemCall != nullptr) {
    auto original = reinterpret_cast<AbrirDoSistema>(sistema->xGetSystemCall(sistema, "open"));
    // Known before the replacement can be called.
    abrir_do_sistema.store(original, std::memory_order_release);
    if (original == nullptr || sistema->xSetSystemCall(sistema, "open",
                                                       reinterpret_cast<sqlite3_syscall_ptr>(
                                                           &abrir_conferido)) != SQLITE_OK) {
      abrir_do_sistema.store(nullptr, std::memory_order_release);
    }
  }
  camada.iVersion = 2;
  camada.szOsFile = static_cast<int>(sizeof(Arquivo));
  camada.mxPathname = sistema->mxPathname;
  camada.zName = "zelvo-arquivos";
  camada.xOpen = &abrir;
  camada.xDelete = &apagar;
  camada.xAccess = &acessar;
  camada.xFullPathname = &caminho_completo;
  camada.xDlOpen = &abrir_biblioteca;
  camada.xDlError = &erro_da_biblioteca;
  camada.xDlSym = &simbolo;
  camada.xDlClose = &fechar_biblioteca;
  camada.xRandomness = &aleatorio;
  camada.xSleep = &dormir;
  camada.xCurrentTime = &agora;
  camada.xGetLastError = &ultimo_erro;
  camada.xCurrentTimeInt64 = &agora_ms;
  sqlite3_vfs_register(&camada, 0);
}

}  // namespace

const char* camada_dos_arquivos() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, registrar);
  return camada.zName;
}

bool recusa_dos_arquivos(int codigo) { return codigo == RECUSA; }

std::optional<Banco::Identidade> arquivo_conferido(sqlite3* db) {
  sqlite3_file* f = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK ||
      f == nullptr || f->pMethods != &METODOS) {
    return std::nullopt;
  }
  const auto* a = reinterpret_cast<const Arquivo*>(f);
  if (!a->conferido) return std::nullopt;
  return a->identidade;
}

std::string causa_da_recusa(int codigo) { return codigo == RECUSA ? ultima_recusa : std::string(); }

int recusa_do_nome(std::string_view nome) {
  if (!nome.starts_with("file:")) return SQLITE_OK;
  ultima_recusa = causa_nome_de_uri();
  return RECUSA;
}

std::uint64_t diarios_fechados_aos_outros() { return diarios_fechados; }

}  // namespace zelvo::sql
