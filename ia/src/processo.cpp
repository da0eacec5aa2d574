#include "zelvo/ia/processo.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <thread>
#include <utility>

#include "dreno.hpp"
#include "texto_ia.hpp"
#include "zelvo/core/descritor.hpp"
#include "zelvo/core/pasta_execucao_usuario.hpp"
#include "zelvo/core/pasta_privada.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/utf8.hpp"

extern char** environ;

namespace zelvo {

namespace fs = std::filesystem;
using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

using interno::FimDreno;
using interno::texto_do_erro;

ErroIa falha(std::string detalhe) { return ErroIa{ErroIa::FalhaAoRodar{std::move(detalhe)}}; }

// A failed system call, named, so that the user's report says which step broke.
ErroIa falha_de(std::string_view chamada, int codigo) {
  return falha(fmt::format("{}: {}", chamada, texto_do_erro(codigo)));
}

struct Cano {
  Descritor leitura;
  Descritor escrita;
};

std::expected<Cano, ErroIa> abrir_cano() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(falha_de("pipe2", errno));
  return Cano{Descritor(fds[0]), Descritor(fds[1])};
}

std::expected<void, ErroIa> sem_bloqueio(const Descritor& fd) {
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags | O_NONBLOCK) != 0) {
    return std::unexpected(falha_de("fcntl", errno));
  }
  return {};
}

// The init functions may fail (out of memory); a failed one is never destroyed, and its failure
// is reported before the object is used.
class AcoesSpawn {
 public:
  AcoesSpawn() : erro_(::posix_spawn_file_actions_init(&a_)) {}
  AcoesSpawn(const AcoesSpawn&) = delete;
  AcoesSpawn& operator=(const AcoesSpawn&) = delete;
  ~AcoesSpawn() {
    if (erro_ == 0) ::posix_spawn_file_actions_destroy(&a_);
  }
  int erro_de_inicio() const { return erro_; }
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_{};
  int erro_;
};

class AtributosSpawn {
 public:
  AtributosSpawn() : erro_(::posix_spawnattr_init(&a_)) {}
  AtributosSpawn(const AtributosSpawn&) = delete;
  AtributosSpawn& operator=(const AtributosSpawn&) = delete;
  ~AtributosSpawn() {
    if (erro_ == 0) ::posix_spawnattr_destroy(&a_);
  }
  int erro_de_inicio() const { return erro_; }
  posix_spawnattr_t* get() { return &a_; }

 private:
  posix_spawnattr_t a_{};
  int erro_;
};

// A write to a pipe whose reader is gone must fail with EPIPE, not kill the whole program.
void ignorar_sigpipe() {
  static const bool feito = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)feito;
}

void colher(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// The child leads its own group, so this also reaches whatever it left behind. Called while the
// child is still unreaped, so its id cannot have been reused.
void matar_grupo_de(pid_t pid) { ::kill(-pid, SIGKILL); }

// Owns a started child: unless it was waited for, the end of the guard kills its group and reaps
// it, so that no way out of a run leaves a child running unwatched or a zombie behind.
class GuardaFilho {
 public:
  explicit GuardaFilho(pid_t pid) : pid_(pid) {}
  GuardaFilho(const GuardaFilho&) = delete;
  GuardaFilho& operator=(const GuardaFilho&) = delete;
  ~GuardaFilho() {
    if (pid_ > 0) {
      matar_grupo_de(pid_);
      colher(pid_);
    }
  }

  pid_t pid() const { return pid_; }
  // The group only: the child stays unreaped, so the group id is still ours.
  void matar_grupo() const { matar_grupo_de(pid_); }
  // Reaps the child, which has exited; the guard then has nothing left to do.
  void esperar() { colher(std::exchange(pid_, -1)); }

 private:
  pid_t pid_;
};

// The child starts in a session (and so a process group) of its own, with SIGPIPE back to its
// default and no signal blocked, whatever the calling thread had.
std::expected<void, ErroIa> preparar_atributos(AtributosSpawn& attr) {
  if (attr.erro_de_inicio() != 0) {
    return std::unexpected(falha_de("posix_spawnattr_init", attr.erro_de_inicio()));
  }
  sigset_t padrao;
  sigemptyset(&padrao);
  sigaddset(&padrao, SIGPIPE);
  sigset_t vazio;
  sigemptyset(&vazio);
  if (const int r = ::posix_spawnattr_setflags(
          attr.get(), POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
      r != 0) {
    return std::unexpected(falha_de("posix_spawnattr_setflags", r));
  }
  if (const int r = ::posix_spawnattr_setsigdefault(attr.get(), &padrao); r != 0) {
    return std::unexpected(falha_de("posix_spawnattr_setsigdefault", r));
  }
  if (const int r = ::posix_spawnattr_setsigmask(attr.get(), &vazio); r != 0) {
    return std::unexpected(falha_de("posix_spawnattr_setsigmask", r));
  }
  return {};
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
  ZELVO_TENTAR_VOID(preparar_atributos(attr));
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
  // The system's text alone: what the user fixes is the program, not the call.
  if (r != 0) return std::unexpected(falha(texto_do_erro(r)));
  return pid;
}

// A folder under the shared temporary folder could be created first by another user, and the
// tool trusts its working folder: so it lies in the user's own runtime folder, and only where not
// even a home folder is known in the temporary one, with the user's id in its name.
std::string caminho_da_pasta(const Ambiente& amb) {
  const auto ler = [&](std::string_view nome) { return amb.variavel(nome); };
  if (auto base = pasta_execucao_usuario(ler)) return (*base / "zelvo-platform-ia").string();
  return (fs::path(amb.pasta_temporaria()) / fmt::format("zelvo-platform-ia-{}", ::geteuid()))
      .string();
}

// The tool reads what lies in its working folder (its settings among them): one that others
// could write is refused, not narrowed.
std::expected<PastaPrivada, ErroIa> abrir_pasta_de_trabalho(const Ambiente& amb) {
  auto pasta = PastaPrivada::abrir(caminho_da_pasta(amb), "a pasta de trabalho");
  if (!pasta) return std::unexpected(falha(std::move(pasta.error())));
  return std::move(*pasta);
}

// What the child is started with: its three standard streams and its working folder. The ends
// the child holds are dropped by `soltar_lado_do_filho` once it has started.
struct Canos {
  Cano entrada;  // both ends closed when there is no input: stdin is the null device
  Cano saida;
  Cano erros;
};

std::expected<Canos, ErroIa> abrir_canos(bool com_entrada) {
  Canos c;
  if (com_entrada) {
    ZELVO_TENTAR(c.entrada, abrir_cano());
  }
  ZELVO_TENTAR(c.saida, abrir_cano());
  ZELVO_TENTAR(c.erros, abrir_cano());
  return c;
}

// Whatever the program holds open without close-on-exec (the web engine's sockets among them) is
// not the child's business: the tool browses the web, and the login terminal outlives us. Added
// last, after the actions that still use a descriptor of ours.
std::expected<void, ErroIa> so_os_tres_fluxos(AcoesSpawn& acoes) {
  if (acoes.erro_de_inicio() != 0) {
    return std::unexpected(falha_de("posix_spawn_file_actions_init", acoes.erro_de_inicio()));
  }
  if (const int r = ::posix_spawn_file_actions_addclosefrom_np(acoes.get(), STDERR_FILENO + 1);
      r != 0) {
    return std::unexpected(falha_de("posix_spawn_file_actions_addclosefrom_np", r));
  }
  return {};
}

std::expected<void, ErroIa> preparar_acoes(AcoesSpawn& acoes, const Canos& canos, int pasta) {
  if (acoes.erro_de_inicio() != 0) {
    return std::unexpected(falha_de("posix_spawn_file_actions_init", acoes.erro_de_inicio()));
  }
  int r = 0;
  if (canos.entrada.leitura.aberto()) {
    r = ::posix_spawn_file_actions_adddup2(acoes.get(), canos.entrada.leitura.get(), STDIN_FILENO);
  } else {
    r = ::posix_spawn_file_actions_addopen(acoes.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  if (r == 0) {
    r = ::posix_spawn_file_actions_adddup2(acoes.get(), canos.saida.escrita.get(), STDOUT_FILENO);
  }
  if (r == 0) {
    r = ::posix_spawn_file_actions_adddup2(acoes.get(), canos.erros.escrita.get(), STDERR_FILENO);
  }
  if (r != 0) return std::unexpected(falha_de("posix_spawn_file_actions_adddup2", r));
  if (r = ::posix_spawn_file_actions_addfchdir_np(acoes.get(), pasta); r != 0) {
    return std::unexpected(falha_de("posix_spawn_file_actions_addfchdir_np", r));
  }
  return so_os_tres_fluxos(acoes);
}

// A stream that is not valid UTF-8 counts as empty; its repaired form is kept beside it.
void guardar_fluxo(std::string bruto, std::string& texto, std::optional<std::string>& reparado) {
  if (utf8_valido(bruto)) {
    texto = std::move(bruto);
  } else {
    reparado = reparar_utf8(bruto);
  }
}

Termino termino_de(const siginfo_t& info) {
  const bool por_sinal = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
  return Termino{por_sinal, info.si_status};
}

ErroIa saida_demais(std::string_view fluxo) {
  return falha(fmt::format("{} passou de {} MiB e a ferramenta foi interrompida", fluxo,
                           LIMITE_FLUXO_BYTES / (1024 * 1024)));
}

// One stream of the child's output while it runs.
struct Fluxo {
  Descritor fd;
  std::string texto;
  std::string_view nome;  // as the user reads it in a failure

  // Drains what the pipe holds, up to `prazo`; a stream past the cap fails the run.
  std::expected<void, ErroIa> drenar(Relogio::time_point prazo) {
    switch (interno::drenar(fd.get(), texto, LIMITE_FLUXO_BYTES, prazo)) {
      case FimDreno::fechado:
        fd.fechar();
        return {};
      case FimDreno::excesso:
        return std::unexpected(saida_demais(nome));
      case FimDreno::vazio:
      case FimDreno::prazo:
        return {};
    }
    return {};
  }
};

// The child's standard input: the prompt, written as fast as the pipe takes it, then closed so
// that the child reads end of input.
struct Entrada {
  Descritor fd;
  std::string_view texto;
  std::size_t escrito = 0;

  std::expected<void, ErroIa> escrever() {
    while (escrito < texto.size()) {
      const ssize_t w = ::write(fd.get(), texto.data() + escrito, texto.size() - escrito);
      if (w >= 0) {
        escrito += static_cast<std::size_t>(w);
        continue;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
      // Also EPIPE: a tool that never took the whole prompt did not run the research asked. The
      // system's text alone, as for a start that fails.
      return std::unexpected(falha(texto_do_erro(errno)));
    }
    fd.fechar();
    return {};
  }
};

// A started run: the child, the pipes we hold and the times the loop decides on.
class Rodada {
 public:
  Rodada(pid_t pid, Canos canos, std::string_view entrada, Relogio::time_point prazo)
      : filho_(pid),
        // Lets poll wake at the child's exit instead of at the next interval; without it (old
        // kernels) the exit is still seen within one interval.
        fd_pid_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))),
        entrada_{std::move(canos.entrada.escrita), entrada},
        saida_{std::move(canos.saida.leitura), {}, "a saída padrão"},
        erros_{std::move(canos.erros.leitura), {}, "a saída de erros"},
        prazo_(prazo) {}

  std::expected<SaidaProcesso, ErroIa> acompanhar() {
    if (entrada_.fd.aberto()) ZELVO_TENTAR_VOID(sem_bloqueio(entrada_.fd));
    ZELVO_TENTAR_VOID(sem_bloqueio(saida_.fd));
    ZELVO_TENTAR_VOID(sem_bloqueio(erros_.fd));
    if (entrada_.texto.empty()) entrada_.fd.fechar();

    for (;;) {
      const auto agora = Relogio::now();
      if (!saiu_) ZELVO_TENTAR_VOID(ver_se_saiu(agora));
      // The guard kills and reaps the child on the way out.
      if (!saiu_ && agora > prazo_) return std::unexpected(ErroIa{ErroIa::TempoEsgotado{}});
      if (saiu_ && !saida_.fd.aberto() && !erros_.fd.aberto() && !entrada_.fd.aberto()) break;
      // Something the child left behind still holds the pipes: it is not the tool's output.
      if (saiu_ && !grupo_morto_ && agora >= fim_da_saida()) {
        filho_.matar_grupo();
        grupo_morto_ = true;
        morto_em_ = agora;
      }
      // Only a process that left the group could still hold them; do not wait for it.
      if (grupo_morto_ && agora >= morto_em_ + milliseconds(INTERVALO_POLL_MS / 2)) break;
      ZELVO_TENTAR_VOID(esperar_e_atender(agora, proximo_despertar(agora)));
    }

    filho_.esperar();
    SaidaProcesso r;
    guardar_fluxo(std::move(saida_.texto), r.stdout, r.stdout_reparado);
    guardar_fluxo(std::move(erros_.texto), r.stderr, r.stderr_reparado);
    r.termino = termino_;
    return r;
  }

 private:
  std::expected<void, ErroIa> ver_se_saiu(Relogio::time_point agora) {
    siginfo_t info{};
    // WNOWAIT keeps the child unreaped, so its id (and group id) stays ours until the end.
    if (::waitid(P_PID, static_cast<id_t>(filho_.pid()), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      if (errno == EINTR) return {};
      return std::unexpected(falha_de("waitid", errno));
    }
    if (info.si_pid == filho_.pid()) {
      // Input still unwritten stays open: the next write meets the closed pipe and fails.
      saiu_ = true;
      saiu_em_ = agora;
      termino_ = termino_de(info);
    }
    return {};
  }

  // When, after the child's exit, whatever still holds its pipes is killed.
  Relogio::time_point fim_da_saida() const {
    return std::min(saiu_em_ + milliseconds(INTERVALO_POLL_MS), prazo_);
  }

  // The next time the loop has something to decide: the poll interval, the limit, or the ends
  // of the grace times after the child's exit.
  Relogio::time_point proximo_despertar(Relogio::time_point agora) const {
    auto acordar = agora + milliseconds(INTERVALO_POLL_MS);
    if (!saiu_) acordar = std::min(acordar, prazo_ + milliseconds(1));
    if (saiu_ && !grupo_morto_) acordar = std::min(acordar, fim_da_saida());
    if (grupo_morto_) acordar = std::min(acordar, morto_em_ + milliseconds(INTERVALO_POLL_MS / 2));
    return acordar;
  }

  // Waits until a pipe is ready, the child exits or `acordar` comes, then drains and writes
  // what is ready, never past `acordar`.
  std::expected<void, ErroIa> esperar_e_atender(Relogio::time_point agora,
                                                Relogio::time_point acordar) {
    std::array<pollfd, 4> fds{};
    nfds_t n = 0;
    const auto incluir = [&](const Descritor& fd, short eventos) {
      if (!fd.aberto()) return -1;
      fds[n] = {fd.get(), eventos, 0};
      return static_cast<int>(n++);
    };
    if (!saiu_) incluir(fd_pid_, POLLIN);
    const int i_out = incluir(saida_.fd, POLLIN);
    const int i_err = incluir(erros_.fd, POLLIN);
    const int i_in = incluir(entrada_.fd, POLLOUT);
    const auto espera = std::chrono::duration_cast<milliseconds>(acordar - agora).count() + 1;
    const int pr = ::poll(fds.data(), n, static_cast<int>(std::max<long long>(espera, 0)));
    if (pr < 0) {
      if (errno == EINTR) return {};
      return std::unexpected(falha_de("poll", errno));
    }
    if (pr == 0) return {};
    if (i_out >= 0 && fds[i_out].revents != 0) ZELVO_TENTAR_VOID(saida_.drenar(acordar));
    if (i_err >= 0 && fds[i_err].revents != 0) ZELVO_TENTAR_VOID(erros_.drenar(acordar));
    if (i_in >= 0 && fds[i_in].revents != 0) ZELVO_TENTAR_VOID(entrada_.escrever());
    return {};
  }

  GuardaFilho filho_;
  Descritor fd_pid_;
  Entrada entrada_;
  Fluxo saida_;
  Fluxo erros_;
  Relogio::time_point prazo_;
  bool saiu_ = false;
  Relogio::time_point saiu_em_;
  Termino termino_;
  bool grupo_morto_ = false;
  Relogio::time_point morto_em_;
};

}  // namespace

std::string Termino::texto() const {
  return fmt::format("a ferramenta terminou com o {} {}", por_sinal ? "sinal" : "código", numero);
}

std::expected<std::string, ErroIa> pasta_de_trabalho(const Ambiente& amb) {
  ZELVO_TENTAR_VOID(abrir_pasta_de_trabalho(amb));
  return caminho_da_pasta(amb);
}

std::expected<SaidaProcesso, ErroIa> rodar_com_limite(const std::string& programa,
                                                      const std::vector<std::string>& args,
                                                      const std::optional<std::string>& entrada,
                                                      int limite_s, const Ambiente& amb) {
  std::optional<PastaPrivada> pasta;
  ZELVO_TENTAR(pasta, abrir_pasta_de_trabalho(amb));
  ZELVO_TENTAR(Canos canos, abrir_canos(entrada.has_value()));
  AcoesSpawn acoes;
  ZELVO_TENTAR_VOID(preparar_acoes(acoes, canos, pasta->descritor()));
  ZELVO_TENTAR(const pid_t pid, iniciar(programa, args, acoes.get()));
  // Only the child may hold these ends, or end of stream would never come.
  canos.entrada.leitura.fechar();
  canos.saida.escrita.fechar();
  canos.erros.escrita.fechar();
  pasta.reset();

  Rodada rodada(pid, std::move(canos), entrada ? std::string_view(*entrada) : std::string_view(),
                Relogio::now() + std::chrono::seconds(limite_s));
  return rodada.acompanhar();
}

std::expected<pid_t, ErroIa> iniciar_destacado(const std::string& programa,
                                               const std::vector<std::string>& args) {
  AcoesSpawn acoes;
  ZELVO_TENTAR_VOID(so_os_tres_fluxos(acoes));
  ZELVO_TENTAR(const pid_t pid, iniciar(programa, args, acoes.get()));
  // Never waited for by the caller, but reaped when it ends so that no zombie piles up.
  try {
    std::thread([pid] { colher(pid); }).detach();
  } catch (...) {
    // Without a thread the child stays a zombie until the program ends; the login still runs.
  }
  return pid;
}

}  // namespace zelvo
