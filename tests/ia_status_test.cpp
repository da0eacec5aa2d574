/*
 * Checks how the login state of a command-line tool is read and how its login is started in a
 * terminal. The parser is tested alone on strings; the other tests run small scripts that the
 * fixture puts in a temporary folder and finds through a made-up environment. Those scripts write
 * their arguments to files, and the tests read the files back to see the exact command line. The
 * login tests also hold the fake terminal at a FIFO, so they must open it before they read the
 * record.
 */
#include <fcntl.h>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "zelvo/ia/status.hpp"
#include "zelvo/ia/testes/ferramenta_falsa.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testes::AmbienteFixo;
using testes::ler_arquivo;
using testes::PastaDeTeste;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string PREFIXO = "resposta inesperada de `claude auth status`: ";

// A null argument leaves its field at the default, which is how a case says that the output gave
// no usable value for it.
SituacaoIa logado(const char* metodo, const char* plano, const char* conta) {
  SituacaoIa s;
  s.instalado = true;
  s.logado = true;
  if (metodo) s.metodo = metodo;
  if (plano) s.plano = plano;
  if (conta) s.conta = conta;
  return s;
}

// Sets no login flag and relies on the default being logged out. With a message it is the expected
// state when the tool is there but its answer could not be used.
SituacaoIa deslogado(std::optional<std::string> erro = std::nullopt) {
  SituacaoIa s;
  s.instalado = true;
  s.erro = std::move(erro);
  return s;
}

TEST(LerAuthStatus, CasosDaSaidaDaConsulta) {
  // 301 characters. Behind the 21 characters of the error line they make 322, so the expected cut
  // at 200 keeps the x and 178 of the y.
  const std::string longa = "x" + std::string(300, 'y');
  // Behind one ç, which takes two bytes in UTF-8, the cut keeps 1 + 199 characters, or 201 bytes.
  // A cut at 200 bytes would lose one more a and fail the case.
  const std::string acentos(250, 'a');
  struct Caso {
    std::string saida;
    SituacaoIa esperado;
  };
  // An unknown key of any type is ignored, and a known text field that is null counts as absent. A
  // missing loggedIn means logged out without an error, while null or a string there is an error.
  // When loggedIn is false, the account data in the same object is dropped. Text after the object
  // or a repeated key makes the whole answer unusable.
  const std::vector<Caso> casos = {
      {"  {\"loggedIn\": true, \"authMethod\": \"claude.ai\", \"subscriptionType\": \"pro\", "
       "\"email\": \"ana@exemplo.com\", \"orgName\": 7}\n",
       logado("claude.ai", "pro", "ana@exemplo.com")},
      {"{\"loggedIn\":true,\"authMethod\":null}", logado(nullptr, nullptr, nullptr)},
      {"{\"loggedIn\":false,\"email\":\"ana@exemplo.com\",\"authMethod\":\"x\"}", deslogado()},
      {"{\"email\":\"ana@exemplo.com\"}", deslogado()},
      {"", deslogado(PREFIXO)},
      {"   \n", deslogado(PREFIXO + "   \n")},
      {"{\"loggedIn\":null}", deslogado(PREFIXO + "{\"loggedIn\":null}")},
      {"{\"loggedIn\":\"true\"}", deslogado(PREFIXO + "{\"loggedIn\":\"true\"}")},
      {"{\"loggedIn\":true,\"email\":3}", deslogado(PREFIXO + "{\"loggedIn\":true,\"email\":3}")},
      {"{\"loggedIn\":true}\nmais texto", deslogado(PREFIXO + "{\"loggedIn\":true}\nmais texto")},
      {"{\"loggedIn\":true,\"loggedIn\":true}",
       deslogado(PREFIXO + "{\"loggedIn\":true,\"loggedIn\":true}")},
      // The object, not the reader's array form of the record.
      {"[true,\"claude.ai\",\"pro\",\"ana@exemplo.com\"]",
       deslogado(PREFIXO + "[true,\"claude.ai\",\"pro\",\"ana@exemplo.com\"]")},
      {"Error: not a command\n" + longa,
       deslogado(PREFIXO + ("Error: not a command\n" + longa).substr(0, 200))},
      // The cut counts characters, not bytes.
      {"ç" + acentos, deslogado(PREFIXO + "ç" + acentos.substr(0, 199))},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.saida);
    EXPECT_EQ(ler_auth_status(caso.saida), caso.esperado);
  }
}

// PATH holds only the temporary bin folder, so a tool or terminal installed on the machine cannot
// be picked up and change a result.
class ComFerramentaFalsa : public ::testing::Test {
 protected:
  ComFerramentaFalsa() {
    fs::create_directories(pasta / "run");
    // The XDG rules want the runtime directory open to its owner alone, and the mode
    // create_directories gives depends on the umask, so it is set here.
    fs::permissions(pasta / "run", fs::perms::owner_all);
    fs::create_directories(pasta / "bin");
    amb.variaveis["XDG_RUNTIME_DIR"] = (pasta / "run").string();
    amb.variaveis["PATH"] = (pasta / "bin").string();
  }

  void ferramenta(std::string_view corpo) { pasta.script("bin/claude", corpo); }

  PastaDeTeste pasta;
  AmbienteFixo amb;
};

TEST_F(ComFerramentaFalsa, ConsultaDeStatus) {
  const auto args = pasta / "args";
  struct Caso {
    const char* nome;
    std::string corpo;
    SituacaoIa esperado;
  };
  // The second case exits with 1 and is still read, so the exit code does not decide the outcome.
  // The first writes to stderr as well, which must not mix with the JSON. In the last, \377 is the
  // byte 0xFF, never valid in UTF-8: the message then ends after the prefix, with none of the
  // output quoted.
  const std::vector<Caso> casos = {
      {"logado",
       fmt::format("printf '%s\\n' \"$@\" > {}\n"
                   "echo '{{\"loggedIn\":true,\"authMethod\":\"claude.ai\",\"subscriptionType\":"
                   "\"max\",\"email\":\"eu@x.com\"}}'\necho 'aviso' >&2",
                   args.string()),
       logado("claude.ai", "max", "eu@x.com")},
      {"deslogado", "echo '{\"loggedIn\":false}'; exit 1", deslogado()},
      {"lixo", "echo 'Usage: claude [options]'", deslogado(PREFIXO + "Usage: claude [options]\n")},
      {"utf8 invalido", "printf '{\"loggedIn\":true}\\377'", deslogado(PREFIXO)},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    ferramenta(caso.corpo);
    EXPECT_EQ(consultar_status(amb), caso.esperado);
  }
  // Only the first case writes this file, so its arguments are still there after the loop. One per
  // line shows that they arrive as three separate arguments.
  EXPECT_EQ(ler_arquivo(args), "auth\nstatus\n--json\n");
}

TEST_F(ComFerramentaFalsa, ConsultaSemFerramentaOuQueNaoRoda) {
  EXPECT_EQ(consultar_status(amb), SituacaoIa{});
  pasta.arquivo("bin/claude", "sem permissão de execução");
  // On the search path a file we may not run is no tool, as for a shell.
  EXPECT_EQ(consultar_status(amb), SituacaoIa{});
  // Named explicitly it is the tool, and it does not run.
  amb.variaveis["ZELVO_CLAUDE"] = (pasta / "bin/claude").string();
  EXPECT_EQ(consultar_status(amb),
            deslogado("não consegui rodar o Claude Code: Permission denied"));
  EXPECT_EQ(tarefa_situacao_ia(amb),
            deslogado("não consegui rodar o Claude Code: Permission denied"));
}

TEST_F(ComFerramentaFalsa, ConsultaPeloScriptJsComNodeFalso) {
  const auto args = pasta / "args";
  pasta.script("bin/node", fmt::format("printf '%s\\n' \"$@\" > {}\necho '{{\"loggedIn\":true}}'",
                                       args.string()));
  // Written as a plain file, not as a script: a .js path is handed to node as its first argument
  // and need not be executable.
  const auto script = pasta.arquivo("js/cli.js", "// não roda sozinho");
  amb.variaveis["ZELVO_CLAUDE"] = script.string();
  EXPECT_EQ(consultar_status(amb), logado(nullptr, nullptr, nullptr));
  EXPECT_EQ(ler_arquivo(args), script.string() + "\nauth\nstatus\n--json\n");
}

// A terminal that writes down how it was called and then stays open until the test lets it go:
// its read of the FIFO `portao` only ends once the test has opened and closed the other end.
std::string terminal_falso(const fs::path& registro, const fs::path& portao) {
  // The record is written under another name and then renamed, so it exists only once complete.
  // The FIFO comes last: a test that has met the script there can read the record and the pid
  // without waiting. Full paths for mv and cat keep the script independent of PATH.
  return fmt::format(
      "echo $$ > {0}.pid\nprintf '%s\\n' \"$0\" \"$@\" > {0}.tmp\n/bin/mv {0}.tmp {0}\n"
      "/bin/cat {1} > /dev/null",
      registro.string(), portao.string());
}

TEST_F(ComFerramentaFalsa, LoginAbreOPrimeiroTerminalComSuaFormaEVoltaLogo) {
  ferramenta("exit 0");
  const std::string claude = (pasta / "bin/claude").string();
  struct Caso {
    std::vector<std::string> instalados;
    std::string usado;
    std::string forma;
  };
  // The installed names are listed out of order, so the choice must come from the preference order
  // and not from the folder. Each row leaves out the winner of the row before. The option that
  // introduces the command differs by terminal.
  const std::vector<Caso> casos = {
      {{"xterm", "konsole", "x-terminal-emulator"}, "x-terminal-emulator", "-e"},
      {{"xterm", "gnome-terminal", "konsole"}, "gnome-terminal", "--"},
      {{"xterm", "konsole", "xfce4-terminal"}, "konsole", "-e"},
      {{"xterm", "xfce4-terminal"}, "xfce4-terminal", "-x"},
      {{"xterm"}, "xterm", "-e"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.usado);
    // A new folder for each row, so that terminals and records of an earlier row cannot affect
    // this one.
    PastaDeTeste terminais;
    const fs::path portao = terminais.portao("portao");
    for (const auto& t : caso.instalados) {
      terminais.script(t, terminal_falso(terminais / ("chamado-" + t), portao));
    }
    amb.variaveis["PATH"] = (pasta / "bin").string() + ":" + terminais.caminho().string();
    // The terminal cannot end before it is let go below: a start that waited for it would never
    // come back here.
    const auto r = iniciar_login(amb);
    ASSERT_TRUE(r.has_value()) << r.error().mensagem();
    testes::abrir_portao(portao);
    EXPECT_EQ(ler_arquivo(terminais / ("chamado-" + caso.usado)),
              fmt::format("{}\n{}\n{}\nauth\nlogin\n--claudeai\n",
                          (terminais / caso.usado).string(), caso.forma, claude));
    for (const auto& t : caso.instalados) {
      if (t != caso.usado) {
        EXPECT_FALSE(fs::exists(terminais / ("chamado-" + t))) << t;
      }
    }
  }
}

TEST_F(ComFerramentaFalsa, LoginComScriptJsPassaONodeEOScript) {
  pasta.script("bin/node", "exit 0");
  const auto script = pasta.arquivo("js/cli.js", "//");
  amb.variaveis["ZELVO_CLAUDE"] = script.string();
  const fs::path portao = pasta.portao("portao");
  // The terminal only records its command line, so the fake node is looked up but not run.
  pasta.script("bin/xterm", terminal_falso(pasta / "chamado", portao));
  ASSERT_TRUE(iniciar_login(amb).has_value());
  testes::abrir_portao(portao);
  EXPECT_EQ(ler_arquivo(pasta / "chamado"),
            fmt::format("{}\n-e\n{}\n{}\nauth\nlogin\n--claudeai\n", (pasta / "bin/xterm").string(),
                        (pasta / "bin/node").string(), script.string()));
  // Nobody waits for the terminal, yet it leaves no zombie behind.
  const auto pid = std::stol(ler_arquivo(pasta / "chamado.pid"));
  bool sumiu = false;
  // Waits at most 150 x 20 ms = 3 s. A zombie keeps its /proc entry until it is reaped, so the
  // entry going away shows that the process was collected and not merely ended.
  for (int i = 0; i < 150 && !sumiu; ++i) {
    sumiu = !fs::exists(fmt::format("/proc/{}", pid));
    if (!sumiu) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(sumiu);
}

TEST_F(ComFerramentaFalsa, LoginSemFerramentaOuSemTerminal) {
  // A terminal is present here, so the error can only be about the tool.
  pasta.script("bin/xterm", "exit 0");
  auto r = iniciar_login(amb);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().e<ErroIa::NaoEncontrado>());

  // The tool is on the search path, no terminal is: the user is told what is missing.
  fs::remove(pasta / "bin/xterm");
  ferramenta("exit 0");
  const std::string sem_terminal =
      "nenhum terminal encontrado para o login do Claude Code (tentei: x-terminal-emulator, "
      "gnome-terminal, konsole, xfce4-terminal, xterm)";
  r = iniciar_login(amb);
  ASSERT_FALSE(r.has_value());
  ASSERT_TRUE(r.error().e<ErroIa::SemTerminal>());
  EXPECT_EQ(r.error().mensagem(), sem_terminal);

  // A terminal we may not run is skipped like a missing one.
  pasta.arquivo("bin/xterm", "não executável");
  r = iniciar_login(amb);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().mensagem(), sem_terminal);
}

}  // namespace
}  // namespace zelvo
