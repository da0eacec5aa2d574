/*
 * Creates, checks and writes folders that belong to one user, working through an open descriptor
 * instead of the path. PastaPrivada::abrir opens the first folder from a path; subpasta, gravar
 * and abrir_arquivo then work relative to the descriptor it holds, so renaming the folder does not
 * send them elsewhere. The checks run with fstat on what was opened, not on the name. Errors come
 * back as finished text built from errno, which has to be read or saved before another call can
 * change it.
 */
#include "zelvo/core/pasta_privada.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace zelvo {

namespace {

std::string texto_do_erro(int codigo) {
  char buf[256];
  // GNU strerror_r: the returned pointer may or may not be `buf`.
  return ::strerror_r(codigo, buf, sizeof buf);
}

// A name that failed to open as a folder without following a link: what stands there.
std::string o_que_ha(int base, const char* nome, int erro) {
  struct stat dados {};
  // Opening a link with O_DIRECTORY and O_NOFOLLOW may give either ELOOP or ENOTDIR, so both lead
  // to a look at the name. The answer only words the message; an empty one makes the caller report
  // the error code.
  if ((erro == ELOOP || erro == ENOTDIR) &&
      ::fstatat(base, nome, &dados, AT_SYMLINK_NOFOLLOW) == 0) {
    return S_ISLNK(dados.st_mode) ? "é um link" : "não é uma pasta";
  }
  return std::string();
}

// The folder `nome` under `base`, made when missing and then checked and narrowed on the
// descriptor that is kept: a swap of the name after the check changes nothing the program uses.
// `quem` is "a pasta <caminho>".
std::expected<Descritor, std::string> abrir_ou_criar(int base, const char* nome,
                                                     const std::string& quem) {
  // Creation is tried without asking first whether the folder exists. EEXIST is no failure, since
  // an existing folder passes through the same checks as a new one.
  if (::mkdirat(base, nome, 0700) != 0 && errno != EEXIST) {
    return std::unexpected(fmt::format("{} não pôde ser criada: {}", quem, texto_do_erro(errno)));
  }
  Descritor fd(::openat(base, nome, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.aberto()) {
    // Saved because the fstatat in o_que_ha may overwrite errno.
    const int erro = errno;
    if (auto ha = o_que_ha(base, nome, erro); !ha.empty()) {
      return std::unexpected(fmt::format("{} não é segura: {}", quem, ha));
    }
    return std::unexpected(fmt::format("{} não abre: {}", quem, texto_do_erro(erro)));
  }
  struct stat dados {};
  if (::fstat(fd.get(), &dados) != 0) {
    return std::unexpected(fmt::format("{} não abre: {}", quem, texto_do_erro(errno)));
  }
  if (!S_ISDIR(dados.st_mode)) {
    return std::unexpected(fmt::format("{} não é segura: não é uma pasta", quem));
  }
  if (dados.st_uid != ::geteuid()) {
    return std::unexpected(fmt::format("{} não é segura: pertence a outro usuário", quem));
  }
  // Write access for others is refused and not repaired, as they may already have put entries
  // there. Mode 0775 stops here, while 0755 goes on and is narrowed to 0700 below.
  if ((dados.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return std::unexpected(
        fmt::format("{} não é segura: outros usuários podem escrever nela "
                    "(modo {:04o})",
                    quem, dados.st_mode & 07777));
  }
  if ((dados.st_mode & 07777) != 0700 && ::fchmod(fd.get(), 0700) != 0) {
    return std::unexpected(
        fmt::format("{} não pôde ser fechada aos outros: {}", quem, texto_do_erro(errno)));
  }
  return fd;
}

// Removes the temporary file of a write that did not finish, keeping the errno being reported.
void apagar_temporario(int pasta, const std::string& nome) {
  const int erro = errno;
  ::unlinkat(pasta, nome.c_str(), 0);
  errno = erro;
}

bool escrever_tudo(int fd, std::string_view conteudo) {
  while (!conteudo.empty()) {
    // write may take only part of the data, so the rest goes round again; EINTR repeats the call
    // with nothing consumed. Empty content returns true without a write.
    const ssize_t n = ::write(fd, conteudo.data(), conteudo.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    conteudo.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::expected<PastaPrivada, std::string> PastaPrivada::abrir(const std::filesystem::path& pasta,
                                                             std::string_view nome) {
  // For "/a/b/" has_filename is false and parent_path gives "/a/b". With the slash left on, the
  // last component would be empty, and the open would follow a link there in spite of O_NOFOLLOW.
  const std::filesystem::path caminho = pasta.has_filename() ? pasta : pasta.parent_path();
  if (caminho.has_parent_path()) {
    if (auto r = criar_pastas_que_faltam(caminho.parent_path()); !r) {
      return std::unexpected(r.error());
    }
  }
  auto fd = abrir_ou_criar(AT_FDCWD, caminho.c_str(), fmt::format("{} {}", nome, caminho.string()));
  if (!fd) return std::unexpected(fd.error());
  return PastaPrivada(std::move(*fd), caminho);
}

std::expected<PastaPrivada, std::string> PastaPrivada::subpasta(std::string_view nome) const {
  const std::filesystem::path caminho = caminho_ / nome;
  // The name is resolved from the descriptor already held; the joined path serves the messages and
  // the new object's `caminho_`.
  auto fd = abrir_ou_criar(fd_.get(), std::string(nome).c_str(),
                           fmt::format("a pasta {}", caminho.string()));
  if (!fd) return std::unexpected(fd.error());
  return PastaPrivada(std::move(*fd), caminho);
}

// Writes everything to a temporary file in the same folder and then renames it over the target, so
// a reader finds either the old content or the new, never a half-written file. A failure before
// the rename leaves the old file as it was.
std::expected<void, std::string> PastaPrivada::gravar(std::string_view arquivo,
                                                      std::string_view conteudo,
                                                      std::string_view o_que) const {
  const std::string destino = (caminho_ / arquivo).string();
  const auto falha = [&](int erro) -> std::expected<void, std::string> {
    return std::unexpected(
        fmt::format("não foi possível gravar {} {}: {}", o_que, destino, texto_do_erro(erro)));
  };
  // A name left by an earlier run that died mid-write is passed over, never reused.
  static std::atomic<unsigned> serie{0};
  std::string temporario;
  Descritor fd;
  for (int tentativa = 0; tentativa < 64 && !fd.aberto(); ++tentativa) {
    // For "a.json" in process 42 the first name is ".a.json.42-0.tmp". The pid separates processes
    // and the counter separates threads and attempts; O_EXCL turns a name already present into
    // EEXIST, the only error that leads to another try.
    temporario = fmt::format(".{}.{}-{}.tmp", arquivo, ::getpid(), serie.fetch_add(1));
    fd = Descritor(::openat(fd_.get(), temporario.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
    if (!fd.aberto() && errno != EEXIST) return falha(errno);
  }
  if (!fd.aberto()) return falha(EEXIST);
  struct stat dados {};
  if (::fstat(fd.get(), &dados) != 0) {
    apagar_temporario(fd_.get(), temporario);
    return falha(errno);
  }
  if (!S_ISREG(dados.st_mode) || dados.st_uid != ::geteuid()) {
    apagar_temporario(fd_.get(), temporario);
    return falha(EPERM);
  }
  // close is checked because some file systems report a failed write only there. soltar hands the
  // descriptor over first, so that `fd` does not close it again.
  if (!escrever_tudo(fd.get(), conteudo) || ::close(fd.soltar()) != 0) {
    apagar_temporario(fd_.get(), temporario);
    return falha(errno);
  }
  // The rename comes after the close, so the target name never points to content still being
  // written.
  if (::renameat(fd_.get(), temporario.c_str(), fd_.get(), std::string(arquivo).c_str()) != 0) {
    apagar_temporario(fd_.get(), temporario);
    return falha(errno);
  }
  return {};
}

// Opens the file for reading and writing, creating it empty with mode 0600 when missing. Existing
// content is kept, as nothing truncates it.
std::expected<Descritor, std::string> PastaPrivada::abrir_arquivo(std::string_view arquivo,
                                                                  std::string_view o_que) const {
  const std::string destino = (caminho_ / arquivo).string();
  const auto recusa = [&](std::string_view motivo) -> std::expected<Descritor, std::string> {
    return std::unexpected(fmt::format("não foi possível abrir {} {}: {}", o_que, destino, motivo));
  };
  const std::string nome(arquivo);
  // A FIFO in its place must not hold the start.
  Descritor fd(::openat(fd_.get(), nome.c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (!fd.aberto()) {
    if (errno == ELOOP) return recusa("é um link");
    if (errno == EISDIR) return recusa("não é um arquivo comum");
    return recusa(texto_do_erro(errno));
  }
  struct stat dados {};
  if (::fstat(fd.get(), &dados) != 0) return recusa(texto_do_erro(errno));
  // Type and owner are read from the open descriptor, so the answer concerns the very file the
  // caller receives.
  if (!S_ISREG(dados.st_mode)) return recusa("não é um arquivo comum");
  if (dados.st_uid != ::geteuid()) return recusa("pertence a outro usuário");
  // O_NONBLOCK was needed for the open alone; it is taken off so that the caller gets a blocking
  // descriptor.
  if (const int estado = ::fcntl(fd.get(), F_GETFL); estado != -1) {
    ::fcntl(fd.get(), F_SETFL, estado & ~O_NONBLOCK);
  }
  return fd;
}

// Makes one level at a time: for "/a/b" it tries "/", "/a" and "/a/b". An existing entry gives
// EEXIST and is passed over; if it is not a folder, the mkdir of the next level fails.
std::expected<void, std::string> criar_pastas_que_faltam(const std::filesystem::path& pasta) {
  std::filesystem::path atual;
  for (const auto& parte : pasta) {
    atual /= parte;
    if (::mkdir(atual.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(
          fmt::format("a pasta {} não pôde ser criada: {}", atual.string(), texto_do_erro(errno)));
    }
  }
  return {};
}

// Returns the objection to the folder, or nullopt when there is none. Unlike abrir_ou_criar it
// creates and changes nothing, so a folder with mode 0755, which that function would narrow, is
// refused here.
std::optional<std::string> pasta_nao_exclusiva(const std::filesystem::path& pasta) {
  Descritor fd(::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.aberto()) {
    const int erro = errno;
    if (auto ha = o_que_ha(AT_FDCWD, pasta.c_str(), erro); !ha.empty()) return ha;
    if (erro == ENOENT) return std::string("não existe");
    return fmt::format("não abre: {}", texto_do_erro(erro));
  }
  struct stat dados {};
  if (::fstat(fd.get(), &dados) != 0) return fmt::format("não abre: {}", texto_do_erro(errno));
  if (dados.st_uid != ::geteuid()) return std::string("pertence a outro usuário");
  // The mask keeps the setuid, setgid and sticky bits, so 02700 is refused as well.
  if ((dados.st_mode & 07777) != 0700) {
    return fmt::format("tem o modo {:04o}, e não 0700", dados.st_mode & 07777);
  }
  return std::nullopt;
}

}  // namespace zelvo
