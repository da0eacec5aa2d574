#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dreno.hpp"
#include "zelvo/ia/processo.hpp"
#include "zelvo/ia/testes/ferramenta_falsa.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testes::AmbienteFixo;
using testes::ler_arquivo;
using testes::PastaDeTeste;
using ::testing::HasSubstr;
using Relogio = std::chrono::steady_clock;

std::vector<std::string> separar_nul(const std::string& s) {
  std::vector<std::string> partes;
  std::string atual;
  for (char c : s) {
    if (c == '\0') {
      partes.push_back(atual);
      atual.clear();
    } else {
      atual += c;
    }
  }
  return partes;
}

// A process that is gone or only a zombie no longer runs anything.
bool processo_vivo(pid_t pid) {
  std::ifstream f(fmt::format("/proc/{}/stat", pid));
  std::string linha;
  if (!std::getline(f, linha)) return false;
  const auto fecha = linha.rfind(')');
  return fecha != std::string::npos && linha.size() > fecha + 2 && linha[fecha + 2] != 'Z';
}

bool morre_em_pouco_tempo(pid_t pid) {
  for (int i = 0; i < 100 && processo_vivo(pid); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !processo_vivo(pid);
}

pid_t ler_pid(const fs::path& p) {
  for (int i = 0; i < 100; ++i) {
    const std::string t = ler_arquivo(p);
    if (!t.empty() && t.back() == '\n') return static_cast<pid_t>(std::stol(t));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

class RodarComLimite : public ::testing::Test {
 protected:
  RodarComLimite() {
    fs::create_directories(pasta / "run");
    ::chmod((pasta / "run").c_str(), 0700);
    amb.variaveis["XDG_RUNTIME_DIR"] = (pasta / "run").string();
    amb.temporaria = (pasta / "tmp").string();
  }

  std::expected<SaidaProcesso, ErroIa> rodar(std::string_view corpo,
                                             std::vector<std::string> args = {},
                                             std::optional<std::string> entrada = std::nullopt,
                                             int limite_s = 10) {
    const auto tool = pasta.script("ferramenta", corpo);
    return rodar_com_limite(tool.string(), args, entrada, limite_s, amb);
  }

  PastaDeTeste pasta;
  AmbienteFixo amb;
};

TEST_F(RodarComLimite, PassaCadaArgumentoIntactoEAEntradaNoStdinNaPastaPrivada) {
  const auto saida_args = pasta / "args";
  const std::string corpo =
      fmt::format("printf '%s\\0' \"$0\" \"$@\" > {}\n/bin/pwd > {}\n/bin/cat > {}\n",
                  saida_args.string(), (pasta / "pwd").string(), (pasta / "stdin").string());
  const std::vector<std::string> args = {
      "-p", "com espaço", "aspas \"duplas\" e 'simples'", "linha\nquebrada", "", "$HOME;`id`|*"};
  const std::string entrada = "Produto: cafeteira\nDetalhes: 110V ção\n";
  const auto tool = pasta.script("ferramenta", corpo);
  const auto s = rodar_com_limite(tool.string(), args, entrada, 10, amb);
  ASSERT_TRUE(s.has_value()) << s.error().mensagem();
  auto esperado = args;
  esperado.insert(esperado.begin(), tool.string());
  EXPECT_EQ(separar_nul(ler_arquivo(saida_args)), esperado);
  EXPECT_EQ(ler_arquivo(pasta / "stdin"), entrada);
  const fs::path trabalho = pasta / "run" / "zelvo-platform-ia";
  EXPECT_EQ(ler_arquivo(pasta / "pwd"), trabalho.string() + "\n");
  struct stat st {};
  ASSERT_EQ(::lstat(trabalho.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Without a session's runtime folder, a name in the shared temporary folder could be taken first
// by another user, and the research would stay blocked: the user's own cache folder serves, as
// GLib does.
TEST_F(RodarComLimite, SemXdgUsaAPastaDeCacheDoUsuario) {
  struct Caso {
    std::map<std::string, std::string> variaveis;  // an empty value removes the variable
    fs::path esperado;
  };
  const Caso casos[] = {
      {{{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", (pasta / "cache").string()}}, pasta / "cache"},
      {{{"XDG_RUNTIME_DIR", "relativo/run"}, {"XDG_CACHE_HOME", (pasta / "cache").string()}},
       pasta / "cache"},
      {{{"XDG_RUNTIME_DIR", ""},
        {"XDG_CACHE_HOME", "relativo"},
        {"HOME", (pasta / "casa").string()}},
       pasta / "casa" / ".cache"},
  };
  for (const auto& c : casos) {
    AmbienteFixo proprio = amb;
    proprio.variaveis.erase("XDG_RUNTIME_DIR");
    for (const auto& [nome, valor] : c.variaveis) {
      if (!valor.empty()) proprio.variaveis[nome] = valor;
    }
    SCOPED_TRACE(c.esperado.string());
    const auto tool = pasta.script("ferramenta", "/bin/pwd");
    const auto s = rodar_com_limite(tool.string(), {}, std::nullopt, 10, proprio);
    ASSERT_TRUE(s.has_value()) << s.error().mensagem();
    EXPECT_EQ(s->stdout, (c.esperado / "zelvo-platform-ia").string() + "\n");
    struct stat st {};
    ASSERT_EQ(::lstat(c.esperado.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(fs::exists(pasta / "tmp"));
}

TEST_F(RodarComLimite, RecusaPastaDeTrabalhoQueOutroPoderiaControlar) {
  const fs::path trabalho = pasta / "run" / "zelvo-platform-ia";
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    const char* motivo;
  };
  const std::vector<Caso> casos = {
      {"gravavel por todos",
       [&] {
         fs::create_directory(trabalho);
         ::chmod(trabalho.c_str(), 0777);
       },
       "outros usuários podem escrever nela"},
      {"gravavel pelo grupo",
       [&] {
         fs::create_directory(trabalho);
         ::chmod(trabalho.c_str(), 0770);
       },
       "outros usuários podem escrever nela"},
      {"link para outra pasta",
       [&] {
         fs::create_directory(pasta / "alheia");
         ::chmod((pasta / "alheia").c_str(), 0700);
         fs::create_directory_symlink(pasta / "alheia", trabalho);
       },
       "é um link"},
      {"arquivo comum", [&] { pasta.arquivo("run/zelvo-platform-ia", "x"); }, "não é uma pasta"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    fs::remove_all(trabalho);
    caso.preparar();
    const auto marca = pasta / "rodou";
    const auto s = rodar(fmt::format("/bin/touch {}", marca.string()));
    ASSERT_FALSE(s.has_value());
    ASSERT_TRUE(s.error().e<ErroIa::FalhaAoRodar>());
    EXPECT_THAT(s.error().mensagem(),
                HasSubstr(fmt::format("não consegui rodar o Claude Code: a pasta de trabalho {} "
                                      "não é segura: {}",
                                      trabalho.string(), caso.motivo)));
    EXPECT_FALSE(fs::exists(marca));
    EXPECT_FALSE(pasta_de_trabalho(amb).has_value());
  }
}

TEST_F(RodarComLimite, RecusaPastaDeOutroUsuario) {
  if (::geteuid() != 0) GTEST_SKIP() << "precisa de root para dar a pasta a outro usuário";
  const fs::path trabalho = pasta / "run" / "zelvo-platform-ia";
  fs::create_directory(trabalho);
  ::chmod(trabalho.c_str(), 0700);
  ASSERT_EQ(::chown(trabalho.c_str(), 65534, 65534), 0);
  const auto s = rodar("/bin/true");
  ASSERT_FALSE(s.has_value());
  EXPECT_THAT(s.error().mensagem(), HasSubstr("pertence a outro usuário"));
}

TEST_F(RodarComLimite, SaidaVaziaCodigoDeFalhaESinalNaoSaoErroMasFicamGuardados) {
  struct Caso {
    const char* corpo;
    Termino termino;
    const char* texto;
  };
  for (const auto& caso : std::vector<Caso>{
           {"exit 3", {false, 3}, "a ferramenta terminou com o código 3"},
           {"exit 0", {false, 0}, "a ferramenta terminou com o código 0"},
           {"kill -9 $$", {true, 9}, "a ferramenta terminou com o sinal 9"},
           {"kill -SEGV $$", {true, SIGSEGV}, "a ferramenta terminou com o sinal 11"},
       }) {
    SCOPED_TRACE(caso.corpo);
    const auto s = rodar(caso.corpo);
    ASSERT_TRUE(s.has_value()) << s.error().mensagem();
    EXPECT_EQ(s->stdout, "");
    EXPECT_EQ(s->stderr, "");
    EXPECT_EQ(s->termino, caso.termino);
    EXPECT_EQ(s->termino.sem_falha(), caso.termino.numero == 0 && !caso.termino.por_sinal);
    EXPECT_EQ(s->termino.texto(), caso.texto);
  }
}

TEST_F(RodarComLimite, StdinSemEntradaEhODispositivoNulo) {
  const auto s = rodar("/bin/cat; echo fim");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->stdout, "fim\n");
}

TEST_F(RodarComLimite, FluxoQueNaoEhUtf8ViraTextoVazio) {
  const auto s = rodar("printf 'ok \\377\\376'; printf 'erro válido' >&2");
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->stdout, "");
  EXPECT_EQ(s->stdout_reparado, "ok \uFFFD\uFFFD");
  EXPECT_EQ(s->stderr, "erro válido");
  EXPECT_EQ(s->stderr_reparado, std::nullopt);
}

TEST_F(RodarComLimite, DrenaDoisMegabytesEmCadaFluxo) {
  // stderr is filled first: a reader that waited for stdout alone would stall the child.
  const auto s = rodar(
      "/usr/bin/head -c 2097152 /dev/zero | /usr/bin/tr '\\0' e >&2\n"
      "/usr/bin/head -c 2097152 /dev/zero | /usr/bin/tr '\\0' o\n");
  ASSERT_TRUE(s.has_value()) << s.error().mensagem();
  EXPECT_EQ(s->stdout, std::string(2097152, 'o'));
  EXPECT_EQ(s->stderr, std::string(2097152, 'e'));
}

TEST_F(RodarComLimite, FluxoAlemDoLimiteMataOGrupoEFalha) {
  const auto pid_neto = pasta / "neto.pid";
  const std::string neto = fmt::format("echo $! > {}\n", pid_neto.string());
  const auto bytes = [](std::size_t n) {
    return fmt::format("/usr/bin/head -c {} /dev/zero | /usr/bin/tr '\\0' o", n);
  };
  struct Caso {
    const char* nome;
    std::string corpo;
    std::optional<std::string> erro;  // none: the run succeeds
    bool com_neto;
  };
  const std::vector<Caso> casos = {
      {"saida sem fim", "/usr/bin/yes neto &\n" + neto + "exec /usr/bin/yes",
       "a saída padrão passou de 4 MiB e a ferramenta foi interrompida", true},
      {"erros sem fim", "/usr/bin/yes neto >&2 &\n" + neto + "exec /usr/bin/yes >&2",
       "a saída de erros passou de 4 MiB e a ferramenta foi interrompida", true},
      {"um byte alem do limite", bytes(LIMITE_FLUXO_BYTES + 1),
       "a saída padrão passou de 4 MiB e a ferramenta foi interrompida", false},
      {"exatamente o limite", bytes(LIMITE_FLUXO_BYTES), std::nullopt, false},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    fs::remove(pid_neto);
    const auto inicio = Relogio::now();
    const auto s = rodar(caso.corpo, {}, std::nullopt, 30);
    EXPECT_LT(Relogio::now() - inicio, std::chrono::seconds(5));
    if (!caso.erro) {
      ASSERT_TRUE(s.has_value()) << s.error().mensagem();
      EXPECT_EQ(s->stdout.size(), LIMITE_FLUXO_BYTES);
      continue;
    }
    ASSERT_FALSE(s.has_value());
    ASSERT_TRUE(s.error().e<ErroIa::FalhaAoRodar>());
    EXPECT_EQ(s.error().mensagem(), "não consegui rodar o Claude Code: " + *caso.erro);
    if (caso.com_neto) {
      const pid_t p = ler_pid(pid_neto);
      ASSERT_GT(p, 0);
      EXPECT_TRUE(morre_em_pouco_tempo(p));
    }
  }
}

TEST_F(RodarComLimite, TravadoEhMortoComOGrupoNoLimite) {
  const auto pid_neto = pasta / "neto.pid";
  const auto inicio = Relogio::now();
  const auto s = rodar(
      fmt::format("/bin/sleep 30 &\necho $! > {}\necho comecei\n/bin/sleep 30", pid_neto.string()),
      {}, std::nullopt, 1);
  const auto decorrido = Relogio::now() - inicio;
  ASSERT_FALSE(s.has_value());
  EXPECT_TRUE(s.error().e<ErroIa::TempoEsgotado>());
  EXPECT_EQ(s.error().mensagem(), "a pesquisa passou de 10 minutos e foi interrompida");
  EXPECT_GE(decorrido, std::chrono::seconds(1));
  // Far below the children's 30 s: a bound near the limit itself measures the machine's load.
  EXPECT_LT(decorrido, std::chrono::seconds(10));
  const pid_t neto = ler_pid(pid_neto);
  ASSERT_GT(neto, 0);
  EXPECT_TRUE(morre_em_pouco_tempo(neto));
}

TEST_F(RodarComLimite, NetoSegurandoOCanoNaoPrendeACorrida) {
  const auto pid_neto = pasta / "neto.pid";
  const auto inicio = Relogio::now();
  const auto s = rodar(
      fmt::format("/bin/sh -c 'echo $$ > {}; exec /bin/sleep 30' &\necho pronto\necho aviso >&2",
                  pid_neto.string()));
  const auto decorrido = Relogio::now() - inicio;
  ASSERT_TRUE(s.has_value()) << s.error().mensagem();
  EXPECT_EQ(s->stdout, "pronto\n");
  EXPECT_EQ(s->stderr, "aviso\n");
  EXPECT_LT(decorrido, std::chrono::seconds(10));  // the grandchild sleeps 30 s
  const pid_t neto = ler_pid(pid_neto);
  ASSERT_GT(neto, 0);
  EXPECT_TRUE(morre_em_pouco_tempo(neto));
}

TEST_F(RodarComLimite, FerramentaQueSaiSemLerAEntradaNaoDerrubaONossoProcesso) {
  // More than a pipe holds: the write meets a closed pipe for sure, and that is a failed run
  // (the prompt never arrived), not the death of our process. A prompt that fits in the pipe is
  // delivered even though the tool never reads it.
  const std::string grande(1 << 20, 'x');
  struct Caso {
    const char* corpo;
    std::string entrada;
    std::optional<std::string> stdout;  // none: FalhaAoRodar
  };
  const std::vector<Caso> casos = {
      {"echo saida", grande, std::nullopt},
      {"exec 0<&-\n/bin/sleep 0.2\necho saida", grande, std::nullopt},
      {"/bin/sleep 0.3\necho saida", "prompt curto", "saida\n"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.corpo);
    const auto inicio = Relogio::now();
    const auto s = rodar(caso.corpo, {}, caso.entrada);
    EXPECT_LT(Relogio::now() - inicio, std::chrono::seconds(2));
    if (caso.stdout) {
      ASSERT_TRUE(s.has_value()) << s.error().mensagem();
      EXPECT_EQ(s->stdout, *caso.stdout);
      continue;
    }
    ASSERT_FALSE(s.has_value());
    ASSERT_TRUE(s.error().e<ErroIa::FalhaAoRodar>());
    EXPECT_EQ(s.error().mensagem(), "não consegui rodar o Claude Code: Broken pipe");
  }
}

TEST_F(RodarComLimite, FilhoTemSessaoPropriaESigpipePadrao) {
  // Read by the started process itself, after an exec that keeps its ids, ignored signals and
  // mask: a forked reader of the shell's own files could catch the shell with every signal
  // blocked around that fork.
  const auto s = rodar("exec /bin/cat /proc/self/stat /proc/self/status");
  ASSERT_TRUE(s.has_value());
  std::istringstream linhas(s->stdout);
  std::string stat;
  std::getline(linhas, stat);
  const pid_t pid = std::stoi(stat);
  std::istringstream campos(stat.substr(stat.rfind(')') + 2));
  std::string estado;
  long ppid = 0, grupo = 0, sessao = 0;
  campos >> estado >> ppid >> grupo >> sessao;
  EXPECT_EQ(grupo, pid);
  EXPECT_EQ(sessao, pid);
  std::string linha;
  int vistas = 0;
  while (std::getline(linhas, linha)) {
    if (!linha.starts_with("SigIgn") && !linha.starts_with("SigBlk")) continue;
    ++vistas;
    const auto mascara = std::stoull(linha.substr(linha.find(':') + 1), nullptr, 16);
    if (linha.starts_with("SigIgn")) {
      EXPECT_EQ(mascara & (1ull << (SIGPIPE - 1)), 0u) << linha;
    }
    if (linha.starts_with("SigBlk")) {
      EXPECT_EQ(mascara, 0u) << linha;
    }
  }
  EXPECT_EQ(vistas, 2);
}

TEST_F(RodarComLimite, ProgramaQueNaoIniciaEhFalhaAoRodar) {
  const auto nao_exec = pasta.arquivo("sem-permissao", "#!/bin/sh\necho x\n");
  struct Caso {
    std::string programa;
    std::string texto;
  };
  for (const auto& caso : std::vector<Caso>{
           {(pasta / "nao-existe").string(), "No such file or directory"},
           {nao_exec.string(), "Permission denied"},
       }) {
    SCOPED_TRACE(caso.programa);
    const auto s = rodar_com_limite(caso.programa, {}, "entrada", 5, amb);
    ASSERT_FALSE(s.has_value());
    ASSERT_TRUE(s.error().e<ErroIa::FalhaAoRodar>());
    EXPECT_EQ(s.error().mensagem(), "não consegui rodar o Claude Code: " + caso.texto);
  }
}

TEST_F(RodarComLimite, ChamadaDoSistemaQueFalhaEhNomeada) {
  // Room for the working folder's descriptor and no more: the first pipe cannot be made. Each
  // test runs in a process of its own, so the lowered limit ends with it.
  // The sanitizer's type check opens a pipe the first time it meets a type: the failure's text
  // is formatted once here, while descriptors are free.
  (void)fmt::format("{}: {}", "pipe2", "aquecimento");
  rlimit antes{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
  rlimit apertado = antes;
  apertado.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &apertado), 0);
  std::vector<int> ocupados;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) ocupados.push_back(fd);
  ASSERT_FALSE(ocupados.empty());
  ::close(ocupados.back());
  ocupados.pop_back();
  const auto s = rodar_com_limite("/bin/true", {}, std::nullopt, 5, amb);
  for (int fd : ocupados) ::close(fd);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &antes), 0);
  ASSERT_FALSE(s.has_value());
  ASSERT_TRUE(s.error().e<ErroIa::FalhaAoRodar>());
  EXPECT_EQ(s.error().mensagem(), "não consegui rodar o Claude Code: pipe2: Too many open files");
}

// The drain is its own step so that its two bounds can be shown on a source that never runs dry.
TEST(Dreno, ParaNoPrazoENoLimiteMesmoComDadosSemFim) {
  using interno::drenar;
  using interno::FimDreno;
  const int zero = ::open("/dev/zero", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(zero, 0);
  std::string destino;
  // A deadline that has passed ends the drain after one read, however much more is there.
  EXPECT_EQ(drenar(zero, destino, 64 << 20, Relogio::now() - std::chrono::seconds(1)),
            FimDreno::prazo);
  EXPECT_GT(destino.size(), 0u);
  EXPECT_LE(destino.size(), 65536u);
  destino.clear();
  EXPECT_EQ(drenar(zero, destino, 1 << 20, Relogio::now() + std::chrono::hours(1)),
            FimDreno::excesso);
  EXPECT_EQ(destino.size(), (1u << 20) + 1);
  ::close(zero);

  int cano[2];
  ASSERT_EQ(::pipe2(cano, O_NONBLOCK | O_CLOEXEC), 0);
  ASSERT_EQ(::write(cano[1], "abc", 3), 3);
  destino.clear();
  const auto longe = Relogio::now() + std::chrono::hours(1);
  EXPECT_EQ(drenar(cano[0], destino, 3, longe), FimDreno::vazio);
  EXPECT_EQ(destino, "abc");
  ::close(cano[1]);
  EXPECT_EQ(drenar(cano[0], destino, 3, longe), FimDreno::fechado);
  EXPECT_EQ(destino, "abc");
  ::close(cano[0]);
}

TEST(IniciarDestacado, VoltaLogoEOProcessoEhColhidoAoTerminar) {
  PastaDeTeste pasta;
  const auto marca = pasta / "fim";
  const auto portao = pasta.portao("portao");
  const auto prog = pasta.script("demorado", fmt::format("/bin/cat {} > /dev/null; echo > {}",
                                                         portao.string(), marca.string()));
  // The child cannot end before the test lets it go: a start that waited for it would never
  // come back here.
  const auto pid = iniciar_destacado(prog.string(), {});
  ASSERT_TRUE(pid.has_value());
  EXPECT_FALSE(fs::exists(marca));
  testes::abrir_portao(portao);
  // Reaped: the process table entry disappears, no zombie stays.
  bool sumiu = false;
  for (int i = 0; i < 150 && !sumiu; ++i) {
    sumiu = !fs::exists(fmt::format("/proc/{}", *pid));
    if (!sumiu) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(sumiu);
  EXPECT_TRUE(fs::exists(marca));
}

// The descriptors `ls -l /proc/self/fd` found open, less the one it read the list through.
std::vector<int> descritores_listados(const std::string& saida) {
  std::vector<int> fds;
  std::istringstream linhas(saida);
  for (std::string linha; std::getline(linhas, linha);) {
    const auto seta = linha.find(" -> ");
    if (seta == std::string::npos) continue;
    const std::string alvo = linha.substr(seta + 4);
    if (alvo.starts_with("/proc/") && alvo.ends_with("/fd")) continue;
    const auto espaco = linha.rfind(' ', seta - 1);
    fds.push_back(std::stoi(linha.substr(espaco + 1, seta - espaco - 1)));
  }
  std::sort(fds.begin(), fds.end());
  return fds;
}

// Whatever the program holds open without close-on-exec (the web engine's sockets, say), a tool
// it starts sees its three standard streams and nothing else, however it was started.
TEST(Descritores, FilhoRecebeSoEntradaSaidaEErros) {
  PastaDeTeste pasta;
  AmbienteFixo amb;
  fs::create_directories(pasta / "run");
  ::chmod((pasta / "run").c_str(), 0700);
  amb.variaveis["XDG_RUNTIME_DIR"] = (pasta / "run").string();
  const int herdado = ::open("/dev/null", O_RDONLY);
  int cano[2];
  ASSERT_GE(herdado, 0);
  ASSERT_EQ(::pipe(cano), 0);
  const auto listar = pasta.script("listar", "exec /bin/ls -l /proc/self/fd");
  // Reads the prompt to its end first, as the tool does: a child that left it unread could end
  // before the prompt was written, and the write would fail on the closed pipe.
  const auto ler_e_listar =
      pasta.script("ler_e_listar", "/bin/cat > /dev/null; exec /bin/ls -l /proc/self/fd");
  const auto fila = pasta / "lista";
  ASSERT_EQ(::mkfifo(fila.c_str(), 0600), 0);
  const auto listar_na_fila =
      pasta.script("listar_na_fila", fmt::format("/bin/ls -l /proc/self/fd > {}", fila.string()));
  struct Caso {
    const char* nome;
    std::function<std::string()> rodar;  // what the child listed
  };
  const Caso casos[] = {
      {"com entrada (a pesquisa)",
       [&] {
         auto s = rodar_com_limite(ler_e_listar.string(), {}, "prompt", 10, amb);
         return s ? s->stdout : s.error().mensagem();
       }},
      {"sem entrada (a situação da ferramenta)",
       [&] {
         auto s = rodar_com_limite(listar.string(), {}, std::nullopt, 10, amb);
         return s ? s->stdout : s.error().mensagem();
       }},
      {"destacado (o terminal do login)",
       [&] {
         auto pid = iniciar_destacado(listar_na_fila.string(), {});
         if (!pid) return pid.error().mensagem();
         // Opening the FIFO waits for the child to open it: no time bound needed.
         std::ifstream f(fila);
         return std::string(std::istreambuf_iterator<char>(f), {});
       }},
  };
  for (const auto& c : casos) {
    const std::string saida = c.rodar();
    EXPECT_EQ(descritores_listados(saida), (std::vector<int>{0, 1, 2})) << c.nome << ":\n" << saida;
  }
  ::close(herdado);
  ::close(cano[0]);
  ::close(cano[1]);
}

}  // namespace
}  // namespace zelvo
