/*
 * Tests starting the program with the user's session through a desktop entry file. The first tests
 * cover pure text and path work: quoting the Exec line, building the entry and choosing its folder
 * from the environment. The Autostart fixture then enables, queries and disables a real entry in a
 * temporary folder, checking permissions, links, hidden entries and error texts. The last tests
 * deal with the path of the running program, which is what an entry has to name, including after
 * its file was replaced on disk.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "zelvo/app/inicio_sistema.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

// Two escapes are stacked: one for the quoted argument, then one for desktop file strings. So $
// becomes \$ and then \\$ in the file, and a line break ends up as the two characters \n. A
// percent sign is doubled because a single one would start a field code.
TEST(ExecAutostart, CitacaoPelasRegrasDasEntradasDeDesktop) {
  struct Caso {
    const char* programa;
    const char* exec;  // as written in the file
  };
  const Caso casos[] = {
      {"/usr/bin/zelvo", R"("/usr/bin/zelvo" --minimizado)"},
      {"/opt/meus programas/zelvo", R"("/opt/meus programas/zelvo" --minimizado)"},
      // '"' is escaped for the quoting, then that backslash is doubled by the string escape.
      {R"(/opt/a"b/zelvo)", R"("/opt/a\\"b/zelvo" --minimizado)"},
      {"/opt/$HOME/zelvo", R"("/opt/\\$HOME/zelvo" --minimizado)"},
      {"/opt/`id`/zelvo", R"("/opt/\\`id\\`/zelvo" --minimizado)"},
      // A literal backslash ends up as four.
      {R"(/opt/a\b/zelvo)", R"("/opt/a\\\\b/zelvo" --minimizado)"},
      {"/opt/100%/zelvo", R"("/opt/100%%/zelvo" --minimizado)"},
      {"/opt/it's; rm -rf ~/zelvo", R"("/opt/it's; rm -rf ~/zelvo" --minimizado)"},
      {"/opt/linha\nnova/zelvo", R"("/opt/linha\nnova/zelvo" --minimizado)"},
      {"/opt/ação/zelvo", R"("/opt/ação/zelvo" --minimizado)"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(valor_exec(c.programa), c.exec) << c.programa;
  }
  // The quoting step alone puts one backslash before each of the four special characters.
  EXPECT_EQ(citar_argumento_exec(R"(a"`$\b)"), R"("a\"\`\$\\b")");
  // The string step alone escapes backslash, tab, carriage return and line feed, and leaves quotes
  // to the other step.
  EXPECT_EQ(escapar_valor_desktop("a\\b\tc\rd\ne"), "a\\\\b\\tc\\rd\\ne");
}

TEST(ExecAutostart, EntradaCompleta) {
  EXPECT_EQ(texto_entrada_autostart("/usr/local/bin/zelvo"),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Zelvo\n"
            "Comment=Monitor pessoal de promoções na bandeja do sistema\n"
            "Icon=br.com.zelvo\n"
            "Exec=\"/usr/local/bin/zelvo\" --minimizado\n"
            "Terminal=false\n");
}

// Session managers list the entries they start by name and icon: the same as the launcher's.
TEST(ExecAutostart, IconeEComentarioDoLancador) {
  // Reads key=value lines, splitting at the first '=' so that a value may contain more of them.
  // Group headers have no '=' and are skipped, so a key repeated in a later group would overwrite
  // the earlier one.
  const auto chaves = [](const std::string& texto) {
    std::map<std::string, std::string> r;
    std::istringstream linhas(texto);
    for (std::string linha; std::getline(linhas, linha);) {
      const auto igual = linha.find('=');
      if (igual != std::string::npos) r[linha.substr(0, igual)] = linha.substr(igual + 1);
    }
    return r;
  };
  std::ifstream f(std::string(ZELVO_FIXTURES) + "/../../app/dados/br.com.zelvo.desktop");
  ASSERT_TRUE(f) << "o lançador não foi achado";
  auto lancador = chaves(std::string(std::istreambuf_iterator<char>(f), {}));
  auto entrada = chaves(texto_entrada_autostart("/usr/bin/zelvo"));
  for (const char* chave : {"Name", "Comment", "Icon"}) {
    // operator[] creates an empty value for a missing key, so without this check a key absent from
    // both files would compare equal.
    EXPECT_FALSE(lancador[chave].empty()) << chave;
    EXPECT_EQ(entrada[chave], lancador[chave]) << chave;
  }
}

TEST(ArquivoAutostart, PastaDoUsuarioNuncaADoSistema) {
  using Ambiente = std::map<std::string, std::string>;
  const std::string nome = std::string(ID_APLICACAO) + ".desktop";
  struct Caso {
    Ambiente ambiente;
    std::string esperado;  // empty: an error
  };
  // XDG_CONFIG_HOME counts only when it is an absolute path; empty or relative, it gives way to
  // HOME/.config. XDG_CONFIG_DIRS, which lists system folders, has no effect even when HOME is
  // /root. With HOME missing or empty and nothing else set, the result is an error.
  const Caso casos[] = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}}, "/cfg/autostart/" + nome},
      {{{"HOME", "/home/u"}}, "/home/u/.config/autostart/" + nome},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/autostart/" + nome},
      {{{"XDG_CONFIG_HOME", "relativa"}, {"HOME", "/root"}}, "/root/.config/autostart/" + nome},
      {{{"XDG_CONFIG_DIRS", "/etc/xdg"}, {"HOME", "/root"}}, "/root/.config/autostart/" + nome},
      {{}, ""},
      {{{"HOME", ""}}, ""},
  };
  for (const auto& c : casos) {
    // Stands in for the process environment, so no test has to change real variables. It tells an
    // unset variable (nullopt) from one set to empty text.
    auto ler = [&](std::string_view n) -> std::optional<std::string> {
      auto it = c.ambiente.find(std::string(n));
      if (it == c.ambiente.end()) return std::nullopt;
      return it->second;
    };
    auto r = arquivo_autostart(ler);
    if (c.esperado.empty()) {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(),
                "não foi possível achar a pasta de configuração do usuário (HOME não definido)");
    } else {
      ASSERT_TRUE(r.has_value()) << c.esperado;
      EXPECT_EQ(*r, c.esperado);
    }
  }
}

class Autostart : public ::testing::Test {
 protected:
  std::string ler() const { return testes::ler_arquivo(arquivo_); }

  testes::PastaDeTeste base_;
  // Built from base_, so base_ must stay declared above it. Neither folder in this path exists
  // when a test starts.
  std::filesystem::path arquivo_ = base_ / "config" / "autostart" / "br.com.zelvo.desktop";
};

TEST_F(Autostart, AtivarDesativarEPerguntar) {
  // Comparing the expected result with a bool also fails when it holds an error, so this asks for
  // success and false together.
  EXPECT_EQ(entrada_autostart_ativa(arquivo_), false);
  EXPECT_TRUE(desativar_entrada_autostart(arquivo_).has_value());  // missing: no error

  ASSERT_TRUE(ativar_entrada_autostart(arquivo_, "/opt/z elvo/zelvo").has_value());
  EXPECT_EQ(ler(), texto_entrada_autostart("/opt/z elvo/zelvo"));
  EXPECT_EQ(entrada_autostart_ativa(arquivo_), true);
  // Enabling had to create both config and autostart, and each must be open to its owner alone.
  struct stat info {};
  ASSERT_EQ(::stat(arquivo_.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((base_ / "config").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // Enabling again replaces the entry whole, leaving nothing else in the folder.
  ASSERT_TRUE(ativar_entrada_autostart(arquivo_, "/usr/bin/zelvo").has_value());
  EXPECT_EQ(ler(), texto_entrada_autostart("/usr/bin/zelvo"));
  // A default-constructed directory iterator is the end, so the distance is the number of entries:
  // just the .desktop file, with no temporary one left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(arquivo_.parent_path()), {}), 1);

  ASSERT_TRUE(desativar_entrada_autostart(arquivo_).has_value());
  EXPECT_FALSE(std::filesystem::exists(arquivo_));
  EXPECT_EQ(entrada_autostart_ativa(arquivo_), false);
}

// The session starts whatever lies in the autostart folder: an existing one is closed to others,
// one they may write is refused, and a link in its place or in the entry's is never written
// through; the user's files keep their bytes.
TEST_F(Autostart, PastaDaEntradaSoDoUsuarioENadaEscritoAtravesDeUmLink) {
  const auto pasta = arquivo_.parent_path();
  base_.arquivo("notas.txt", "do usuário");
  // The setup runs inside the loop, after the previous case has been cleared away. An empty erro
  // means that enabling must succeed.
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    const char* erro;  // after "não foi possível ativar o início automático: a pasta <pasta> "
  };
  const Caso casos[] = {
      {"pasta 0755 de antes",
       [&] {
         std::filesystem::create_directories(pasta);
         ::chmod(pasta.c_str(), 0755);
       },
       ""},
      {"link no lugar da entrada",
       [&] {
         std::filesystem::create_directories(pasta);
         // The link points at the user's notes: writing through it would replace their text, so
         // enabling has to put a regular file in the link's place.
         std::filesystem::create_symlink(base_ / "notas.txt", arquivo_);
       },
       ""},
      {"pasta que outros podem gravar",
       [&] {
         std::filesystem::create_directories(pasta);
         ::chmod(pasta.c_str(), 0777);
       },
       "não é segura: outros usuários podem escrever nela (modo 0777)"},
      {"link no lugar da pasta",
       [&] {
         std::filesystem::create_directories(base_ / "config");
         std::filesystem::create_directory(base_ / "outra");
         // Here the autostart folder itself is a link to another folder, which must still be empty
         // after the refusal.
         std::filesystem::create_directory_symlink(base_ / "outra", pasta);
       },
       "não é segura: é um link"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // remove_all deletes a link itself and not what it points to, so each case starts without
    // traces of the one before.
    std::filesystem::remove_all(base_ / "config");
    std::filesystem::remove_all(base_ / "outra");
    c.preparar();
    auto r = ativar_entrada_autostart(arquivo_, "/usr/bin/zelvo");
    if (*c.erro == '\0') {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(ler(), texto_entrada_autostart("/usr/bin/zelvo"));
      // symlink_status does not follow links, so this holds only if the entry is now a regular
      // file itself.
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(arquivo_)));
      struct stat info {};
      ASSERT_EQ(::stat(pasta.c_str(), &info), 0);
      // The wider mask also covers the set-id and sticky bits. In the first case the folder goes
      // from 0755 to 0700.
      EXPECT_EQ(info.st_mode & 07777, 0700u);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), "não foi possível ativar o início automático: a pasta " +
                               pasta.string() + " " + c.erro);
    }
    // Checked after refused cases too, since a refusal must not have touched the file either.
    EXPECT_EQ(testes::ler_arquivo(base_ / "notas.txt"), "do usuário");
    if (std::filesystem::exists(base_ / "outra")) {
      EXPECT_TRUE(std::filesystem::is_empty(base_ / "outra"));
    }
  }
}

TEST_F(Autostart, EntradaOcultaNaoEstaAtiva) {
  std::filesystem::create_directories(arquivo_.parent_path());
  struct Caso {
    const char* texto;
    bool ativa;
  };
  // Only Hidden=true inside the [Desktop Entry] group turns the entry off; spaces around the value
  // are tolerated. A commented line or the same key in another group does not count, and even an
  // empty file is taken as active.
  const Caso casos[] = {
      {"[Desktop Entry]\nType=Application\nExec=zelvo\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden = true \nExec=zelvo\n", false},
      {"[Desktop Entry]\nHidden=false\n", true},
      {"[Desktop Entry]\n#Hidden=true\n", true},
      {"[Desktop Entry]\nType=Application\n[Desktop Action x]\nHidden=true\n", true},
      {"", true},
  };
  for (const auto& c : casos) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the query reads it. Opening it also drops the previous case's contents.
    std::ofstream(arquivo_) << c.texto;
    EXPECT_EQ(entrada_autostart_ativa(arquivo_), c.ativa) << c.texto;
  }
  // Enabling a hidden entry writes ours over it.
  ASSERT_TRUE(ativar_entrada_autostart(arquivo_, "/usr/bin/zelvo").has_value());
  EXPECT_EQ(entrada_autostart_ativa(arquivo_), true);
}

TEST_F(Autostart, FalhasSaoTextosEmPortugues) {
  // The configuration folder is a file: nothing can be made under it.
  std::ofstream(base_ / "config") << "x";
  auto r = ativar_entrada_autostart(arquivo_, "/usr/bin/zelvo");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("não foi possível ativar o início automático: a pasta "))
      << r.error();
  // Under a file the entry is as absent as under a missing folder.
  EXPECT_EQ(entrada_autostart_ativa(arquivo_), false);
  EXPECT_TRUE(desativar_entrada_autostart(arquivo_).has_value());

  // A folder where the entry should be can be neither read nor removed.
  std::filesystem::remove(base_ / "config");
  // Creates a folder with the entry's own name and puts another inside it; not being empty, it
  // can't be deleted by a plain remove.
  std::filesystem::create_directories(arquivo_ / "dentro");
  auto a = entrada_autostart_ativa(arquivo_);
  ASSERT_FALSE(a.has_value());
  EXPECT_TRUE(a.error().starts_with("não foi possível ler a entrada de início automático "))
      << a.error();
  auto d = desativar_entrada_autostart(arquivo_);
  ASSERT_FALSE(d.has_value());
  EXPECT_TRUE(d.error().starts_with("não foi possível remover a entrada de início automático "))
      << d.error();

  // The byte 0xff can't occur in UTF-8. The path is refused before anything is created, so the
  // folder "outra" must not appear.
  auto invalido = ativar_entrada_autostart(base_ / "outra" / "x.desktop", "/opt/\xff/zelvo");
  ASSERT_FALSE(invalido.has_value());
  EXPECT_FALSE(std::filesystem::exists(base_ / "outra"));
}

// GLib expands no field code in the program's path and then does not find the program: the entry
// would be written and never start anything, with the switch saying it is on.
TEST_F(Autostart, CaminhoComPorcentoEhRecusado) {
  // valor_exec would double the percent sign, but enabling refuses the path before it writes the
  // entry.
  auto r = ativar_entrada_autostart(arquivo_, "/opt/100%/zelvo");
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(),
            "o caminho do programa /opt/100%/zelvo tem o caractere %, que uma entrada de início "
            "automático não aceita: mova o Zelvo para uma pasta sem % no nome");
  EXPECT_FALSE(std::filesystem::exists(arquivo_));
  EXPECT_EQ(entrada_autostart_ativa(arquivo_), false);
}

// On Linux, /proc/<pid>/exe adds " (deleted)" to the path once the running file has been unlinked
// or replaced. An entry with that suffix would name no program, so it is removed, unless a file
// with that full name exists.
TEST_F(Autostart, ProgramaSubstituidoPeloPacoteNomeiaOCaminhoInstalado) {
  const auto bin = base_ / "usr" / "bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "real (deleted)") << "x";
  struct Caso {
    std::filesystem::path lido, esperado;
  };
  // In the last case a space follows the mark, so the path doesn't end in it and comes back
  // unchanged.
  const Caso casos[] = {
      {bin / "zelvo", bin / "zelvo"},
      {bin / "zelvo (deleted)", bin / "zelvo"},
      {"/usr/bin/zelvo (deleted)", "/usr/bin/zelvo"},
      {bin / "real (deleted)", bin / "real (deleted)"},  // a file of that very name
      {bin / "zelvo (deleted) ", bin / "zelvo (deleted) "},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(caminho_sem_marca_apagado(c.lido), c.esperado) << c.lido;
  }

  // The running test program's own file replaced the way dpkg does it: a new file renamed over it.
  const auto copia = bin / "programa";
  // Any program that keeps running will do: sleep stays alive for 30 seconds while its file is
  // replaced.
  std::filesystem::copy_file("/bin/sleep", copia);
  std::filesystem::permissions(copia, std::filesystem::perms::owner_all);
  // The pipe closes on the child's exec: from then on /proc/<pid>/exe is the copy.
  int canal[2];
  // O_CLOEXEC makes a successful exec close the child's write end, which the parent sees as end of
  // file.
  ASSERT_EQ(::pipe2(canal, O_CLOEXEC), 0);
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    ::close(canal[0]);
    ::execl(copia.c_str(), "programa", "30", static_cast<char*>(nullptr));
    // Reached only if exec failed: the byte tells the parent, and _exit leaves without running the
    // test program's cleanup in the child.
    const char falhou = 1;
    [[maybe_unused]] auto n = ::write(canal[1], &falhou, 1);
    ::_exit(127);
  }
  ::close(canal[1]);
  // The parent has closed its own write end by now; otherwise the read would wait forever. A
  // result of 0 means that exec succeeded, and 1 that it failed.
  char byte = 0;
  const auto lidos = ::read(canal[0], &byte, 1);
  ::close(canal[0]);
  ASSERT_EQ(lidos, 0) << "exec falhou";
  const auto exe = std::filesystem::path("/proc") / std::to_string(filho) / "exe";
  std::error_code erro;
  std::ofstream(bin / "novo") << "y";
  // The rename gives the path a new file while the child still runs the old one, which no longer
  // has a name.
  std::filesystem::rename(bin / "novo", copia);
  // The link is read while the child is alive, and errors go to a variable instead of an
  // exception. The child is killed and reaped before the assertions, so a failed one can't leave
  // it running.
  const auto lido = std::filesystem::read_symlink(exe, erro);
  ::kill(filho, SIGKILL);
  ::waitpid(filho, nullptr, 0);
  ASSERT_FALSE(erro) << erro.message();
  EXPECT_EQ(lido.string(), copia.string() + " (deleted)");
  // The copy's path exists again, now as the new file, and that is the path an entry should name.
  EXPECT_EQ(caminho_sem_marca_apagado(lido), copia);
}

TEST(CaminhoPrograma, EOProprioExecutavel) {
  auto p = caminho_programa();
  ASSERT_TRUE(p.has_value()) << p.error();
  EXPECT_TRUE(p->is_absolute());
  // Tied to the name of the test binary, so renaming its build target means changing this text.
  EXPECT_EQ(p->filename(), "app_inicio_sistema_test");
}

}  // namespace
}  // namespace zelvo
