#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "zelvo/app/trava_instancia.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testes::PastaDeTeste;

// The lock is taken once: a second taker (another process, or another open of the file) is told
// the program is open, and a lock released lets the next one in.
TEST(TravaInstancia, SoUmaVezEDepoisDeSoltaDeNovo) {
  PastaDeTeste base;
  auto pasta = PastaPrivada::abrir(base / "run");
  ASSERT_TRUE(pasta.has_value()) << pasta.error();
  auto primeira = tomar_trava_instancia(*pasta);
  ASSERT_TRUE(primeira.has_value()) << primeira.error().texto;
  auto segunda = tomar_trava_instancia(*pasta);
  ASSERT_FALSE(segunda.has_value());
  EXPECT_TRUE(segunda.error().ocupada);
  EXPECT_EQ(segunda.error().texto,
            "o programa já está aberto (trava " + (base / "run" / ARQUIVO_TRAVA).string() + ")");
  primeira->fechar();
  EXPECT_TRUE(tomar_trava_instancia(*pasta).has_value());
}

// What may stand at the lock's name: a file of an earlier run is used as it is; a link (to the
// user's file, or to nothing), a FIFO or another user's file is refused, not followed, without
// waiting, and is no "already open": the start goes on without a lock.
TEST(TravaInstancia, NomeDeixadoNoLugarDaTrava) {
  const bool raiz = ::geteuid() == 0;
  struct Caso {
    const char* nome;
    std::function<void(const PastaDeTeste&)> preparar;
    const char* erro;  // after "não foi possível abrir a trava <caminho>: "; empty: taken
  };
  const Caso casos[] = {
      {"arquivo de uma execução anterior",
       [](const PastaDeTeste& b) { b.arquivo("run/" + std::string(ARQUIVO_TRAVA), "antigo"); }, ""},
      {"link para um arquivo do usuário",
       [](const PastaDeTeste& b) {
         fs::create_symlink(b / "notas.txt", b / "run" / ARQUIVO_TRAVA);
       },
       "é um link"},
      {"link para nada",
       [](const PastaDeTeste& b) { fs::create_symlink(b / "nada", b / "run" / ARQUIVO_TRAVA); },
       "é um link"},
      {"pipe nomeado",
       [](const PastaDeTeste& b) {
         ASSERT_EQ(::mkfifo((b / "run" / ARQUIVO_TRAVA).c_str(), 0600), 0);
       },
       "não é um arquivo comum"},
      {"de outro usuário",
       [raiz](const PastaDeTeste& b) {
         b.arquivo("run/" + std::string(ARQUIVO_TRAVA), "alheio");
         if (raiz) {
           ASSERT_EQ(::chown((b / "run" / ARQUIVO_TRAVA).c_str(), 65534, 65534), 0);
         }
       },
       raiz ? "pertence a outro usuário" : ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaDeTeste base;
    base.arquivo("notas.txt", "do usuário");
    ::chmod((base / "notas.txt").c_str(), 0644);
    auto pasta = PastaPrivada::abrir(base / "run");
    ASSERT_TRUE(pasta.has_value()) << pasta.error();
    c.preparar(base);
    // Read only where a plain file stands: a FIFO would hold the read.
    const bool comum = fs::is_regular_file(fs::symlink_status(base / "run" / ARQUIVO_TRAVA));
    const std::string antes =
        comum ? testes::ler_arquivo(base / "run" / ARQUIVO_TRAVA) : std::string();
    auto trava = tomar_trava_instancia(*pasta);
    if (*c.erro == '\0') {
      ASSERT_TRUE(trava.has_value()) << trava.error().texto;
      EXPECT_EQ(testes::ler_arquivo(base / "run" / ARQUIVO_TRAVA), antes);
    } else {
      ASSERT_FALSE(trava.has_value());
      EXPECT_FALSE(trava.error().ocupada);
      EXPECT_EQ(trava.error().texto, "não foi possível abrir a trava " +
                                         (base / "run" / ARQUIVO_TRAVA).string() + ": " + c.erro);
    }
    struct stat info {};
    ASSERT_EQ(::stat((base / "notas.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    EXPECT_EQ(testes::ler_arquivo(base / "notas.txt"), "do usuário");
    EXPECT_FALSE(fs::exists(base / "nada"));
  }
}

}  // namespace
}  // namespace zelvo
