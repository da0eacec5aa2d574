#include "zelvo/ia/processo.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "texto_ia.hpp"
#include "zelvo/core/utf8.hpp"

extern char** environ;

namespace zelvo {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

using ia_interno::texto_do_erro;

ErroIa falha(std::string detalhe) { return ErroIa{ErroIa::FalhaAoRodar{std::move(detalhe)}}; }

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      fechar();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { fechar(); }

  int get() const { return fd_; }
  bool aberto() const { return fd_ >= 0; }
  void fechar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Cano {
  Fd leitura;
  Fd escrita;
};

std::expected<Cano, ErroIa> abrir_cano() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(falha(texto_do_erro(errno)));
  return Cano{Fd(fds[0]), Fd(fds[1])};
}

void sem_bloqueio(const Fd& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK);
}

class AcoesSpawn {
 public:
  AcoesSpawn() { ::posix_spawn_file_actions_init(&a_); }
  AcoesSpawn(const AcoesSpawn&) = delete;
  AcoesSpawn& operator=(const AcoesSpawn&) = delete;
  ~AcoesSpawn() { ::posix_spawn_file_actions_destroy(&a_); }
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_;
};

class AtributosSpawn {
 public:
  AtributosSpawn() { ::posix_spawnattr_init(&a_); }
  AtributosSpawn(const AtributosSpawn&) = delete;
  AtributosSpawn& operator=(const AtributosSpawn&) = delete;
  ~AtributosSpawn() { ::posix_spawnattr_destroy(&a_); }
  posix_spawnattr_t* get() { return &a_; }

 private:
  posix_spawnattr_t a_;
};

// A write to a pipe whose reader is gone must fail with EPIPE, not kill the whole program.
void ignorar_sigpipe() {
  static const bool feito = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)feito;
}

// The child starts in a session (and so a process group) of its own, with SIGPIPE back to its
// default and no signal blocked, whatever the calling thread had.
int preparar_atributos(AtributosSpawn& attr) {
  sigset_t padrao;
  sigemptyset(&padrao);
  sigaddset(&padrao, SIGPIPE);
  sigset_t vazio;
  sigemptyset(&vazio);
  int r = ::posix_spawnattr_setflags(
      attr.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  if (r == 0) r = ::posix_spawnattr_setsigdefault(attr.get(), &padrao);
  if (r == 0) r = ::posix_spawnattr_setsigmask(attr.get(), &vazio);
  return r;
}

// The child may change folder before exec, so a relative program path is taken from ours.
std::string caminho_para_exec(const std::string& programa) {
  if (!programa.empty() && programa.front() == '/') return programa;
  std::error_code ec;
  const fs::path absoluto = fs::absolute(programa, ec);
  return ec ? programa : absoluto.string();
}

std::expected<pid_t, ErroIa> iniciar(const std::string& programa,
                                     const std::vector<std::string>& args,
                                     posix_spawn_file_actions_t* acoes) {
  ignorar_sigpipe();
  AtributosSpawn attr;
  if (const int r = preparar_atributos(attr); r != 0) {
    return std::unexpected(falha(texto_do_erro(r)));
  }
  std::vector<std::string> copia;
  copia.reserve(args.size() + 1);
  copia.push_back(programa);
  copia.insert(copia.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(copia.size() + 1);
  for (auto& a : copia) argv.push_back(a.data());
  argv.push_back(nullptr);

  const std::string caminho = caminho_para_exec(programa);
  pid_t pid = -1;
  const int r = ::posix_spawn(&pid, caminho.c_str(), acoes, attr.get(), argv.data(), environ);
  if (r != 0) return std::unexpected(falha(texto_do_erro(r)));
  return pid;
}

void esperar(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The child leads its own group, so this also reaches whatever it left behind. Called while the
// child is still unreaped, so its id cannot have been reused.
void matar_grupo(pid_t pid) { ::kill(-pid, SIGKILL); }

// A folder under the shared temporary folder could be created first by another user, and the
// tool trusts its working folder: so it is per user and private.
std::string caminho_da_pasta(const Ambiente& amb) {
  const auto xdg = amb.variavel("XDG_RUNTIME_DIR");
  if (xdg && !xdg->empty() && xdg->front() == '/') {
    return (fs::path(*xdg) / "zelvo-platform-ia").string();
  }
  return (fs::path(amb.pasta_temporaria()) / fmt::format("zelvo-platform-ia-{}", ::geteuid()))
      .string();
}

std::expected<Fd, ErroIa> abrir_pasta_de_trabalho(const Ambiente& amb) {
  const std::string caminho = caminho_da_pasta(amb);
  std::error_code ec;
  fs::create_directories(fs::path(caminho).parent_path(), ec);
  ::mkdir(caminho.c_str(), 0700);

  const auto insegura = [&](std::string_view motivo) {
    return std::unexpected(
        falha(fmt::format("a pasta de trabalho {} não é segura: {}", caminho, motivo)));
  };
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) {
    return std::unexpected(falha(fmt::format("a pasta de trabalho {} não pôde ser criada: {}",
                                             caminho, texto_do_erro(errno))));
  }
  if (S_ISLNK(st.st_mode)) return insegura("é um link");
  if (!S_ISDIR(st.st_mode)) return insegura("não é uma pasta");
  // Checked again on the opened folder, so a swap after lstat cannot slip through.
  Fd fd(::open(caminho.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.aberto()) {
    return std::unexpected(
        falha(fmt::format("a pasta de trabalho {} não abre: {}", caminho, texto_do_erro(errno))));
  }
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(falha(texto_do_erro(errno)));
  if (!S_ISDIR(st.st_mode)) return insegura("não é uma pasta");
  if (st.st_uid != ::geteuid()) return insegura("pertence a outro usuário");
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return insegura("outros usuários podem escrever nela");
  return fd;
}

// Reads what is there without blocking; end of stream or a read error closes the pipe, keeping
// what was read.
void drenar(Fd& fd, std::string& destino) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n > 0) {
      destino.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    fd.fechar();
    return;
  }
}

std::string utf8_ou_vazio(std::string s) { return utf8_valido(s) ? std::move(s) : std::string(); }

}  // namespace

std::expected<std::string, ErroIa> pasta_de_trabalho(const Ambiente& amb) {
  auto fd = abrir_pasta_de_trabalho(amb);
  if (!fd) return std::unexpected(fd.error());
  return caminho_da_pasta(amb);
}

std::expected<SaidaProcesso, ErroIa> rodar_com_limite(const std::string& programa,
                                                      const std::vector<std::string>& args,
                                                      const std::optional<std::string>& entrada,
                                                      int limite_s, const Ambiente& amb) {
  auto pasta = abrir_pasta_de_trabalho(amb);
  if (!pasta) return std::unexpected(pasta.error());

  Cano in;
  if (entrada) {
    auto c = abrir_cano();
    if (!c) return std::unexpected(c.error());
    in = std::move(*c);
  }
  auto out = abrir_cano();
  if (!out) return std::unexpected(out.error());
  auto err = abrir_cano();
  if (!err) return std::unexpected(err.error());

  AcoesSpawn acoes;
  int r = 0;
  if (entrada) {
    r = ::posix_spawn_file_actions_adddup2(acoes.get(), in.leitura.get(), STDIN_FILENO);
  } else {
    r = ::posix_spawn_file_actions_addopen(acoes.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (r == 0)
    r = ::posix_spawn_file_actions_adddup2(acoes.get(), out->escrita.get(), STDOUT_FILENO);
  if (r == 0)
    r = ::posix_spawn_file_actions_adddup2(acoes.get(), err->escrita.get(), STDERR_FILENO);
  if (r == 0) r = ::posix_spawn_file_actions_addfchdir_np(acoes.get(), pasta->get());
  if (r != 0) return std::unexpected(falha(texto_do_erro(r)));

  const auto pid = iniciar(programa, args, acoes.get());
  if (!pid) return std::unexpected(pid.error());
  // Only the child may hold these ends, or end of stream would never come.
  in.leitura.fechar();
  out->escrita.fechar();
  err->escrita.fechar();
  pasta->fechar();

  // Lets poll wake at the child's exit instead of at the next interval; without it (old
  // kernels) the exit is still seen within one interval.
  Fd fd_pid(static_cast<int>(::syscall(SYS_pidfd_open, *pid, 0)));

  Fd& fd_in = in.escrita;
  Fd& fd_out = out->leitura;
  Fd& fd_err = err->leitura;
  if (fd_in.aberto()) sem_bloqueio(fd_in);
  sem_bloqueio(fd_out);
  sem_bloqueio(fd_err);

  std::string texto_out;
  std::string texto_err;
  std::size_t escrito = 0;
  if (entrada && entrada->empty()) fd_in.fechar();

  const auto prazo = Relogio::now() + std::chrono::seconds(limite_s);
  bool saiu = false;
  Relogio::time_point saiu_em;
  bool grupo_morto = false;
  Relogio::time_point morto_em;

  for (;;) {
    const auto agora = Relogio::now();
    if (!saiu) {
      siginfo_t info{};
      // WNOWAIT keeps the child unreaped, so its id (and group id) stays ours until the end.
      if (::waitid(P_PID, static_cast<id_t>(*pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR) {
          const int e = errno;
          matar_grupo(*pid);
          esperar(*pid);
          return std::unexpected(falha(texto_do_erro(e)));
        }
      } else if (info.si_pid == *pid) {
        // Input still unwritten stays open: the next write meets the closed pipe and fails.
        saiu = true;
        saiu_em = agora;
      }
    }
    if (!saiu && agora > prazo) {
      matar_grupo(*pid);
      esperar(*pid);
      return std::unexpected(ErroIa{ErroIa::TempoEsgotado{}});
    }
    if (saiu && !fd_out.aberto() && !fd_err.aberto() && !fd_in.aberto()) break;
    // Something the child left behind still holds the pipes: it is not the tool's output.
    if (saiu && !grupo_morto &&
        agora >= std::min(saiu_em + milliseconds(INTERVALO_POLL_MS), prazo)) {
      matar_grupo(*pid);
      grupo_morto = true;
      morto_em = agora;
    }
    // Only a process that left the group could still hold them; do not wait for it.
    if (grupo_morto && agora >= morto_em + milliseconds(INTERVALO_POLL_MS / 2)) break;

    auto acordar = agora + milliseconds(INTERVALO_POLL_MS);
    if (!saiu) acordar = std::min(acordar, prazo + milliseconds(1));
    if (saiu && !grupo_morto)
      acordar = std::min(acordar, saiu_em + milliseconds(INTERVALO_POLL_MS));
    if (grupo_morto) acordar = std::min(acordar, morto_em + milliseconds(INTERVALO_POLL_MS / 2));
    const auto espera = std::chrono::duration_cast<milliseconds>(acordar - agora).count() + 1;

    pollfd fds[4];
    nfds_t n = 0;
    if (!saiu && fd_pid.aberto()) fds[n++] = {fd_pid.get(), POLLIN, 0};
    int i_out = -1, i_err = -1, i_in = -1;
    if (fd_out.aberto()) {
      i_out = static_cast<int>(n);
      fds[n++] = {fd_out.get(), POLLIN, 0};
    }
    if (fd_err.aberto()) {
      i_err = static_cast<int>(n);
      fds[n++] = {fd_err.get(), POLLIN, 0};
    }
    if (fd_in.aberto()) {
      i_in = static_cast<int>(n);
      fds[n++] = {fd_in.get(), POLLOUT, 0};
    }
    const int pr = ::poll(fds, n, static_cast<int>(std::max<long long>(espera, 0)));
    if (pr < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      matar_grupo(*pid);
      esperar(*pid);
      return std::unexpected(falha(texto_do_erro(e)));
    }
    if (pr == 0) continue;
    if (i_out >= 0 && fds[i_out].revents != 0) drenar(fd_out, texto_out);
    if (i_err >= 0 && fds[i_err].revents != 0) drenar(fd_err, texto_err);
    if (i_in >= 0 && fds[i_in].revents != 0) {
      for (;;) {
        const ssize_t w =
            ::write(fd_in.get(), entrada->data() + escrito, entrada->size() - escrito);
        if (w >= 0) {
          escrito += static_cast<std::size_t>(w);
          if (escrito == entrada->size()) {
            fd_in.fechar();  // the child reads end of input
            break;
          }
          continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        // Also EPIPE: a tool that never took the whole prompt did not run the research asked.
        // The child is not left running unwatched: its group is killed and reaped.
        const int e = errno;
        matar_grupo(*pid);
        esperar(*pid);
        return std::unexpected(falha(texto_do_erro(e)));
      }
    }
  }

  esperar(*pid);
  return SaidaProcesso{utf8_ou_vazio(std::move(texto_out)), utf8_ou_vazio(std::move(texto_err))};
}

std::expected<pid_t, ErroIa> iniciar_destacado(const std::string& programa,
                                               const std::vector<std::string>& args) {
  auto pid = iniciar(programa, args, nullptr);
  if (!pid) return pid;
  // Never waited for by the caller, but reaped when it ends so that no zombie piles up.
  try {
    std::thread([p = *pid] { esperar(p); }).detach();
  } catch (...) {
    // Without a thread the child stays a zombie until the program ends; the login still runs.
  }
  return pid;
}

}  // namespace zelvo
