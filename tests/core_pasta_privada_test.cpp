#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "zelvo/core/pasta_privada.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

namespace fs = std::filesystem;
using testes::PastaDeTeste;

constexpr uid_t NINGUEM = 65534;

unsigned modo(const fs::path& p) {
  struct stat info {};
  return ::lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A case's set-up: an existing folder `nome` of mode `m` under the test folder.
std::function<void(const PastaDeTeste&)> pasta_com_modo(const char* nome, mode_t m) {
  return [nome, m](const PastaDeTeste& b) {
    fs::create_directory(b / nome);
    ::chmod((b / nome).c_str(), m);
  };
}

// Every way a folder may stand where the program wants its own: what is made or narrowed, and what
// is refused with its reason, leaving what stood there (and what a link points to) as it was.
TEST(PastaPrivada, FeitaOuFechadaSoSeForDesteUsuario) {
  struct Caso {
    const char* nome;
    std::function<void(const PastaDeTeste&)> preparar;
    const char* pasta;  // under the test folder
    const char* erro;   // after "a pasta <caminho> "; empty: accepted
  };
  const Caso casos[] = {
      {"nova, com as que faltam acima", [](const PastaDeTeste&) {}, "a/b/c", ""},
      {"existente 0755, fechada", pasta_com_modo("p", 0755), "p", ""},
      {"existente 0711, fechada", pasta_com_modo("p", 0711), "p", ""},
      {"gravável por todos", pasta_com_modo("p", 0777), "p",
       "não é segura: outros usuários podem escrever nela (modo 0777)"},
      {"gravável pelo grupo", pasta_com_modo("p", 0770), "p",
       "não é segura: outros usuários podem escrever nela (modo 0770)"},
      {"link para outra pasta",
       [](const PastaDeTeste& b) {
         fs::create_directory(b / "alvo");
         ::chmod((b / "alvo").c_str(), 0755);
         fs::create_directory_symlink(b / "alvo", b / "p");
       },
       "p", "não é segura: é um link"},
      {"link para nada",
       [](const PastaDeTeste& b) { fs::create_directory_symlink(b / "nada", b / "p"); }, "p",
       "não é segura: é um link"},
      {"arquivo no lugar", [](const PastaDeTeste& b) { b.arquivo("p", "x"); }, "p",
       "não é segura: não é uma pasta"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaDeTeste base;
    c.preparar(base);
    const fs::path pasta = base / c.pasta;
    const unsigned antes = modo(pasta);
    auto r = PastaPrivada::abrir(pasta);
    if (*c.erro == '\0') {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(r->caminho(), pasta);
      for (fs::path p = pasta; p != base.caminho(); p = p.parent_path()) {
        EXPECT_EQ(modo(p), 0700u) << p;
      }
      continue;
    }
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "a pasta " + pasta.string() + " " + c.erro);
    EXPECT_EQ(modo(pasta), antes);
    if (fs::exists(base / "alvo")) {
      EXPECT_EQ(modo(base / "alvo"), 0755u);
      EXPECT_TRUE(fs::is_empty(base / "alvo"));
    }
    EXPECT_FALSE(fs::exists(base / "nada"));
  }
}

TEST(PastaPrivada, DeOutroUsuarioRecusadaESobUmArquivoNaoSeFaz) {
  PastaDeTeste base;
  if (::geteuid() == 0) {
    fs::create_directory(base / "alheia");
    ::chmod((base / "alheia").c_str(), 0700);
    ASSERT_EQ(::chown((base / "alheia").c_str(), NINGUEM, NINGUEM), 0);
    auto r = PastaPrivada::abrir(base / "alheia");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(),
              "a pasta " + (base / "alheia").string() + " não é segura: pertence a outro usuário");
  } else {
    std::fprintf(stderr, "caso \"de outro usuário\" pulado: precisa de root (chown)\n");
  }
  base.arquivo("arquivo", "x");
  auto r = PastaPrivada::abrir(base / "arquivo" / "dentro" / "mais");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("a pasta " + (base / "arquivo" / "dentro").string() +
                                    " não pôde ser criada: "))
      << r.error();
  auto sub = PastaPrivada::abrir(base / "p")->subpasta("dentro");
  ASSERT_TRUE(sub.has_value()) << sub.error();
  EXPECT_EQ(sub->caminho(), base / "p" / "dentro");
  EXPECT_EQ(modo(base / "p" / "dentro"), 0700u);
}

// The folder is held open: what is made in it after a swap of its name still lands in it.
TEST(PastaPrivada, ArquivosFeitosNoDescritorDaPasta) {
  PastaDeTeste base;
  auto pasta = PastaPrivada::abrir(base / "p");
  ASSERT_TRUE(pasta.has_value()) << pasta.error();
  fs::rename(base / "p", base / "movida");
  fs::create_directory(base / "outra");
  fs::create_directory_symlink(base / "outra", base / "p");
  ASSERT_TRUE(pasta->gravar("a.txt", "conteúdo", "o arquivo").has_value());
  ASSERT_TRUE(pasta->subpasta("s").has_value());
  EXPECT_EQ(testes::ler_arquivo(base / "movida" / "a.txt"), "conteúdo");
  EXPECT_TRUE(fs::is_directory(base / "movida" / "s"));
  EXPECT_TRUE(fs::is_empty(base / "outra"));
}

// Whatever stands at the name is replaced by the new file, never written through: a link to the
// user's own file, another name (hard link) of it, an old file. Nothing else is left in the
// folder, and the file is the user's alone.
TEST(PastaPrivada, GravarTrocaONomeInteiroSemEscreverNoQueEstavaLa) {
  struct Caso {
    const char* nome;
    std::function<void(const PastaDeTeste&)> preparar;
  };
  const Caso casos[] = {
      {"nada", [](const PastaDeTeste&) {}},
      {"arquivo antigo", [](const PastaDeTeste& b) { b.arquivo("p/a.txt", "antigo"); }},
      {"link para um arquivo do usuário",
       [](const PastaDeTeste& b) { fs::create_symlink(b / "notas.txt", b / "p" / "a.txt"); }},
      {"outro nome de um arquivo do usuário",
       [](const PastaDeTeste& b) { fs::create_hard_link(b / "notas.txt", b / "p" / "a.txt"); }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaDeTeste base;
    base.arquivo("notas.txt", "do usuário");
    auto pasta = PastaPrivada::abrir(base / "p");
    ASSERT_TRUE(pasta.has_value()) << pasta.error();
    c.preparar(base);
    ASSERT_TRUE(pasta->gravar("a.txt", "novo", "o arquivo").has_value());
    EXPECT_EQ(testes::ler_arquivo(base / "p" / "a.txt"), "novo");
    EXPECT_EQ(testes::ler_arquivo(base / "notas.txt"), "do usuário");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(base / "p" / "a.txt")));
    EXPECT_EQ(modo(base / "p" / "a.txt"), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(base / "p"), {}), 1);
  }
  // A folder in its place cannot be replaced: the error names the file, and no temporary stays.
  PastaDeTeste base;
  auto pasta = PastaPrivada::abrir(base / "p");
  fs::create_directory(base / "p" / "a.txt");
  auto r = pasta->gravar("a.txt", "novo", "o arquivo");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("não foi possível gravar o arquivo " +
                                    (base / "p" / "a.txt").string() + ": "))
      << r.error();
  EXPECT_EQ(std::distance(fs::directory_iterator(base / "p"), {}), 1);
}

// The new file is created exclusively: a file already at the temporary name (one left by an
// earlier run of the same process id) is never truncated or reused. The names this write tries
// are among the first of the process: each test runs in a process of its own, and a whole run of
// this file makes only a few writes before it.
TEST(PastaPrivada, GravarNaoReusaArquivoQueJaExiste) {
  PastaDeTeste base;
  auto pasta = PastaPrivada::abrir(base / "p");
  ASSERT_TRUE(pasta.has_value()) << pasta.error();
  // The temporary names go on from where the process's earlier writes left them: a write watched
  // through inotify tells where that is, and the next 128 are taken.
  const int avisos = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(avisos, 0);
  ASSERT_GE(::inotify_add_watch(avisos, (base / "p").c_str(), IN_CREATE), 0);
  ASSERT_TRUE(pasta->gravar("sonda", "x", "a sonda").has_value());
  alignas(inotify_event) char lido[4096];
  const ssize_t n = ::read(avisos, lido, sizeof lido);
  ::close(avisos);
  ASSERT_GT(n, 0);
  const std::string nome = reinterpret_cast<const inotify_event*>(lido)->name;
  const std::string prefixo = ".sonda." + std::to_string(::getpid()) + "-";
  ASSERT_TRUE(nome.starts_with(prefixo)) << nome;
  const unsigned proximo = std::stoul(nome.substr(prefixo.size())) + 1;
  fs::remove(base / "p" / "sonda");
  for (unsigned k = proximo; k < proximo + 128; ++k) {
    base.arquivo("p/.a.txt." + std::to_string(::getpid()) + "-" + std::to_string(k) + ".tmp",
                 "antigo");
  }
  auto r = pasta->gravar("a.txt", "novo", "o arquivo");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("não foi possível gravar o arquivo " +
                                    (base / "p" / "a.txt").string() + ": "))
      << r.error();
  for (const auto& e : fs::directory_iterator(base / "p")) {
    EXPECT_EQ(testes::ler_arquivo(e.path()), "antigo") << e.path();
  }
  EXPECT_FALSE(fs::exists(base / "p" / "a.txt"));
}

// An existing file of this user's is opened as it is, its bytes kept; a link, a FIFO, a folder or
// another user's file in its place is refused without waiting, and what a link points to is left
// untouched (not even created).
TEST(PastaPrivada, AbrirArquivoSoUmArquivoDesteUsuario) {
  struct Caso {
    const char* nome;
    std::function<void(const PastaDeTeste&)> preparar;
    const char* erro;  // empty: opened
  };
  const bool raiz = ::geteuid() == 0;
  const Caso casos[] = {
      {"novo", [](const PastaDeTeste&) {}, ""},
      {"existente", [](const PastaDeTeste& b) { b.arquivo("p/t", "guardado"); }, ""},
      {"link para um arquivo do usuário",
       [](const PastaDeTeste& b) { fs::create_symlink(b / "notas.txt", b / "p" / "t"); },
       "é um link"},
      {"link para nada",
       [](const PastaDeTeste& b) { fs::create_symlink(b / "nada", b / "p" / "t"); }, "é um link"},
      {"pipe nomeado",
       [](const PastaDeTeste& b) { ASSERT_EQ(::mkfifo((b / "p" / "t").c_str(), 0600), 0); },
       "não é um arquivo comum"},
      {"pasta", [](const PastaDeTeste& b) { fs::create_directory(b / "p" / "t"); },
       "não é um arquivo comum"},
      {"de outro usuário",
       [raiz](const PastaDeTeste& b) {
         b.arquivo("p/t", "alheio");
         if (raiz) {
           ASSERT_EQ(::chown((b / "p" / "t").c_str(), NINGUEM, NINGUEM), 0);
         }
       },
       raiz ? "pertence a outro usuário" : ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaDeTeste base;
    base.arquivo("notas.txt", "do usuário");
    auto pasta = PastaPrivada::abrir(base / "p");
    ASSERT_TRUE(pasta.has_value()) << pasta.error();
    c.preparar(base);
    // Read only where a plain file stands: a FIFO would hold the read.
    const bool comum = fs::is_regular_file(fs::symlink_status(base / "p" / "t"));
    const std::string antes = comum ? testes::ler_arquivo(base / "p" / "t") : std::string();
    auto fd = pasta->abrir_arquivo("t", "a trava");
    if (*c.erro == '\0') {
      ASSERT_TRUE(fd.has_value()) << fd.error();
      EXPECT_EQ(testes::ler_arquivo(base / "p" / "t"), antes);
      if (std::string(c.nome) == "novo") {
        EXPECT_EQ(modo(base / "p" / "t"), 0600u);
      }
    } else {
      ASSERT_FALSE(fd.has_value());
      EXPECT_EQ(fd.error(),
                "não foi possível abrir a trava " + (base / "p" / "t").string() + ": " + c.erro);
    }
    EXPECT_EQ(testes::ler_arquivo(base / "notas.txt"), "do usuário");
    EXPECT_FALSE(fs::exists(base / "nada"));
  }
}

// The store's folders: only the missing ones are made, each 0700; one that exists keeps its mode.
TEST(CriarPastasQueFaltam, SoAsQueFaltamEOErroNomeiaAPasta) {
  PastaDeTeste base;
  fs::create_directory(base / "sua");
  ::chmod((base / "sua").c_str(), 0755);
  ASSERT_TRUE(criar_pastas_que_faltam(base / "sua" / "nova" / "dados").has_value());
  EXPECT_EQ(modo(base / "sua"), 0755u);
  EXPECT_EQ(modo(base / "sua" / "nova"), 0700u);
  EXPECT_EQ(modo(base / "sua" / "nova" / "dados"), 0700u);
  base.arquivo("arquivo", "x");
  auto r = criar_pastas_que_faltam(base / "arquivo" / "dados");
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().starts_with("a pasta " + (base / "arquivo" / "dados").string() +
                                    " não pôde ser criada: "))
      << r.error();
}

// The desktop's rule for a runtime folder: the user's own, mode 0700 exactly, not a link.
TEST(PastaNaoExclusiva, DonoEModo0700) {
  struct Caso {
    const char* nome;
    std::function<void(const PastaDeTeste&)> preparar;
    const char* motivo;  // empty: this user's alone
  };
  const Caso casos[] = {
      {"0700", pasta_com_modo("run", 0700), ""},
      {"0777", pasta_com_modo("run", 0777), "tem o modo 0777, e não 0700"},
      {"0755", pasta_com_modo("run", 0755), "tem o modo 0755, e não 0700"},
      {"link para uma pasta 0700",
       [](const PastaDeTeste& b) {
         fs::create_directory(b / "alvo");
         ::chmod((b / "alvo").c_str(), 0700);
         fs::create_directory_symlink(b / "alvo", b / "run");
       },
       "é um link"},
      {"ausente", [](const PastaDeTeste&) {}, "não existe"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PastaDeTeste base;
    c.preparar(base);
    const auto motivo = pasta_nao_exclusiva(base / "run");
    EXPECT_EQ(motivo.value_or(""), c.motivo);
  }
  if (::geteuid() == 0) {
    PastaDeTeste base;
    fs::create_directory(base / "run");
    ::chmod((base / "run").c_str(), 0700);
    ASSERT_EQ(::chown((base / "run").c_str(), NINGUEM, NINGUEM), 0);
    EXPECT_EQ(pasta_nao_exclusiva(base / "run").value_or(""), "pertence a outro usuário");
  }
}

}  // namespace
}  // namespace zelvo
