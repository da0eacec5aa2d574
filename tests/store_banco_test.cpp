#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "store_apoio.hpp"
#include "zelvo/store/banco.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/verificacao.hpp"

namespace zelvo {
namespace {

using testes::PastaDeTeste;

const char* const ESQUEMA =
    "SELECT type || ':' || name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name";

// The data folder under the home of this process's account in the password database.
std::filesystem::path na_casa_da_conta() {
  const passwd* conta = ::getpwuid(::geteuid());
  EXPECT_NE(conta, nullptr);
  return std::filesystem::path(conta != nullptr ? conta->pw_dir : "?") / ".local/share" /
         "zelvo-platform" / "zelvo.db";
}

TEST(CaminhoBanco, SegueZelvoDbAppdataDadosDoUsuarioOuACasaDaConta) {
  using Ambiente = std::map<std::string, std::string>;
  const std::filesystem::path da_conta = na_casa_da_conta();
  struct Caso {
    const char* nome;
    Ambiente ambiente;
    std::filesystem::path esperado;
  };
  const Caso casos[] = {
      {"ZELVO_DB é o arquivo, sem nada acrescentado",
       {{"ZELVO_DB", "/dados/meu.sqlite"}, {"APPDATA", "/appdata"}},
       "/dados/meu.sqlite"},
      {"sem ZELVO_DB, sob APPDATA", {{"APPDATA", "/appdata"}}, "/appdata/zelvo-platform/zelvo.db"},
      // The current folder could be a shared one, where another user made the file first.
      {"sem nenhum dos dois nem HOME, na casa da conta", {}, da_conta},
      // An empty ZELVO_DB would open a throw-away temporary database.
      {"ZELVO_DB vazio conta como ausente",
       {{"ZELVO_DB", ""}, {"APPDATA", "/appdata"}},
       "/appdata/zelvo-platform/zelvo.db"},
      {"ZELVO_DB vazio e sem APPDATA", {{"ZELVO_DB", ""}}, da_conta},
      {"sem APPDATA, nos dados do usuário sob HOME",
       {{"HOME", "/home/u"}},
       "/home/u/.local/share/zelvo-platform/zelvo.db"},
      {"sem APPDATA, sob XDG_DATA_HOME",
       {{"ZELVO_DB", ""}, {"XDG_DATA_HOME", "/dados"}, {"HOME", "/home/u"}},
       "/dados/zelvo-platform/zelvo.db"},
      {"XDG_DATA_HOME relativo é ignorado",
       {{"XDG_DATA_HOME", "dados"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/zelvo-platform/zelvo.db"},
      {"XDG_DATA_HOME vazio",
       {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}},
       "/home/u/.local/share/zelvo-platform/zelvo.db"},
      {"HOME relativo, a casa da conta", {{"HOME", "u"}}, da_conta},
      {"APPDATA mantém a sua regra",
       {{"APPDATA", "/appdata"}, {"XDG_DATA_HOME", "/dados"}, {"HOME", "/home/u"}},
       "/appdata/zelvo-platform/zelvo.db"},
      {"ZELVO_DB vence tudo",
       {{"ZELVO_DB", "/z.db"}, {"XDG_DATA_HOME", "/dados"}, {"HOME", "/home/u"}},
       "/z.db"},
  };
  for (const auto& c : casos) {
    auto ler = [&](std::string_view nome) -> std::optional<std::string> {
      auto it = c.ambiente.find(std::string(nome));
      if (it == c.ambiente.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(caminho_banco(ler), c.esperado) << c.nome;
  }
}

// The form without arguments reads the process environment itself.
TEST(CaminhoBanco, LeOAmbienteDoProcesso) {
  struct Caso {
    const char* zelvo_db;  // nullptr: unset
    const char* appdata;
    const char* xdg_data_home;
    const char* home;
    const char* esperado;
  };
  const Caso casos[] = {
      {"/dados/z.db", "/appdata", nullptr, "/home/u", "/dados/z.db"},
      {"", "/appdata", nullptr, "/home/u", "/appdata/zelvo-platform/zelvo.db"},
      {nullptr, nullptr, "/xdg", "/home/u", "/xdg/zelvo-platform/zelvo.db"},
      {nullptr, nullptr, nullptr, "/home/u", "/home/u/.local/share/zelvo-platform/zelvo.db"},
      {nullptr, nullptr, nullptr, nullptr, nullptr},  // the account's home
  };
  const char* home_original = std::getenv("HOME");
  const std::optional<std::string> home_guardado =
      home_original ? std::optional<std::string>(home_original) : std::nullopt;
  auto definir = [](const char* nome, const char* valor) {
    if (valor != nullptr) {
      setenv(nome, valor, 1);
    } else {
      unsetenv(nome);
    }
  };
  for (const auto& c : casos) {
    definir("ZELVO_DB", c.zelvo_db);
    definir("APPDATA", c.appdata);
    definir("XDG_DATA_HOME", c.xdg_data_home);
    definir("HOME", c.home);
    const std::filesystem::path esperado =
        c.esperado != nullptr ? std::filesystem::path(c.esperado) : na_casa_da_conta();
    EXPECT_EQ(caminho_banco(), esperado) << esperado;
  }
  unsetenv("ZELVO_DB");
  unsetenv("APPDATA");
  unsetenv("XDG_DATA_HOME");
  definir("HOME", home_guardado ? home_guardado->c_str() : nullptr);
}

TEST(AbrirBanco, CriaPastasQueFaltamEPreparaAConexao) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "a/b/c/dados.db";
  auto banco = abrir_banco(arquivo);
  ASSERT_TRUE(banco.has_value()) << banco.error().mensagem();
  EXPECT_TRUE(std::filesystem::exists(arquivo));
  EXPECT_FALSE(std::filesystem::exists(pasta / "a/b/c/zelvo-platform"));

  sqlite3* db = testes::nativo(*banco);
  EXPECT_EQ(testes::valor(db, "PRAGMA user_version"), "2");
  EXPECT_EQ(testes::valor(db, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(testes::valor(db, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(
      testes::linhas(db, ESQUEMA),
      (std::vector<std::string>{"table:alertas", "index:alertas_dedupe", "index:alertas_nao_vistos",
                                "table:canais", "table:config", "table:monitores",
                                "index:pesquisas_monitor", "table:pesquisas_preco"}));
}

TEST(AbrirBanco, PastasCriadasSaoFechadasAosOutros) {
  PastaDeTeste pasta;
  std::filesystem::create_directory(pasta / "existente");
  std::filesystem::permissions(pasta / "existente", std::filesystem::perms(0755));
  auto banco = abrir_banco(pasta / "existente/zelvo-platform/zelvo.db");
  ASSERT_TRUE(banco.has_value()) << banco.error().mensagem();
  auto modo = [](const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
  };
  EXPECT_EQ(modo(pasta / "existente/zelvo-platform"), std::filesystem::perms(0700));
  EXPECT_EQ(modo(pasta / "existente"), std::filesystem::perms(0755));  // not ours to change
}

// Under the usual umask 022 the library makes its files readable by everybody; where the folder
// was not made by the program (ZELVO_DB, or a data folder that existed) others could read the
// alerts and the settings. Files an older build made so, and their journals, are closed at the
// next open; one the user made read-only stays read-only.
TEST(AbrirBanco, ArquivoEDiariosSoDoUsuario) {
  struct Caso {
    const char* nome;
    std::optional<mode_t> antes;  // the file and its journals before the open; none: no file
    mode_t depois;
    bool grava;
  };
  const Caso casos[] = {
      {"arquivo novo", std::nullopt, 0600, true},
      {"de uma versão antiga, com os diários", 0644, 0600, true},
      {"aberto a todos", 0666, 0600, true},
      {"somente leitura", 0444, 0400, false},
  };
  for (const auto& c : casos) {
    PastaDeTeste pasta;
    std::filesystem::create_directory(pasta / "aberta");
    std::filesystem::permissions(pasta / "aberta", std::filesystem::perms(0755));
    const auto arquivo = pasta / "aberta/zelvo.db";
    const auto sufixos =
        c.grava ? std::vector<std::string>{"", "-wal", "-shm"} : std::vector<std::string>{""};
    if (c.antes) {
      (void)testes::abrir(arquivo);
      for (const auto& sufixo : sufixos) {
        // Empty journals are valid ones: the library goes on with them.
        if (!sufixo.empty()) std::ofstream(arquivo.string() + sufixo).flush();
        ::chmod((arquivo.string() + sufixo).c_str(), *c.antes);
      }
    }
    const mode_t antes = ::umask(022);
    auto banco = abrir_banco(arquivo);
    ::umask(antes);
    if (c.grava) {
      ASSERT_TRUE(banco.has_value()) << c.nome << ": " << banco.error().mensagem();
      ASSERT_TRUE(
          em_transacao(*banco, [&](Transacao& t) { return gravar_config(t, "pausado", "1"); })
              .has_value())
          << c.nome;
    }
    for (const auto& sufixo : sufixos) {
      struct stat dados {};
      ASSERT_EQ(::stat((arquivo.string() + sufixo).c_str(), &dados), 0) << c.nome << sufixo;
      EXPECT_EQ(dados.st_mode & 0777, c.depois) << c.nome << ": zelvo.db" << sufixo;
    }
  }
}

// The store's files that this process holds open, as /proc/self/fd shows them: where each
// descriptor leads (under `pasta`), and whether it is a regular file of this user with mode 0600.
std::map<std::string, bool> descritores_sob(const std::filesystem::path& pasta) {
  const std::string base = std::filesystem::canonical(pasta).string() + "/";
  std::map<std::string, bool> achados;
  for (const auto& entrada : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code erro;
    const auto alvo = std::filesystem::read_symlink(entrada.path(), erro).string();
    if (erro || !alvo.starts_with(base)) continue;
    struct stat dados {};
    const bool do_usuario = ::stat(entrada.path().c_str(), &dados) == 0 && S_ISREG(dados.st_mode) &&
                            (dados.st_mode & 07777) == 0600 && dados.st_uid == ::geteuid();
    achados[alvo.substr(base.size())] = do_usuario;
  }
  return achados;
}

mode_t modo_de(const std::filesystem::path& p) {
  struct stat dados {};
  return ::lstat(p.c_str(), &dados) == 0 ? dados.st_mode & 07777 : 0;
}

// What SQLite opens is checked, not the paths before it: a link in place of the file or of a
// journal, or a journal that is another name of a file (a hard link), is refused and nothing
// behind it is opened or changed, a folder others can write is
// refused unless it is sticky, and after an open the descriptors the store holds are its three
// files, each the user's, regular and 0600.
TEST(AbrirBanco, ConfereOQueAbreENaoOsCaminhos) {
  struct Caso {
    std::string nome;
    // Makes the situation under the test folder; gives the store's path (relative to it).
    std::function<std::string(const std::filesystem::path& base)> preparar;
    std::string causa;  // after "banco: PATH: "; empty: the store opens
    std::function<void(const std::filesystem::path& base)> conferir = {};
  };
  const auto banco_em = [](const std::filesystem::path& arquivo, mode_t modo) {
    std::filesystem::create_directories(arquivo.parent_path());
    (void)testes::abrir(arquivo);
    ::chmod(arquivo.c_str(), modo);
  };
  // A journal that is a link, symbolic or hard, to another file of the user: that file keeps its
  // mode and content. It is read-only, as a journal left by a run on a read-only store is, whose
  // mode the open gives back: not to the file behind the link.
  const auto diario_e_link = [&](const std::string& sufixo, bool fisico) {
    return Caso{"o " + sufixo + " é um link " + (fisico ? "físico" : "simbólico") +
                    " para outro arquivo do usuário",
                [&banco_em, sufixo, fisico](const std::filesystem::path& base) {
                  banco_em(base / "dados/zelvo.db", 0600);
                  std::ofstream(base / "notas.txt") << "minhas notas";
                  ::chmod((base / "notas.txt").c_str(), 0444);
                  const auto diario = base / ("dados/zelvo.db" + sufixo);
                  if (fisico) {
                    std::filesystem::create_hard_link(base / "notas.txt", diario);
                  } else {
                    std::filesystem::create_symlink("../notas.txt", diario);
                  }
                  return std::string("dados/zelvo.db");
                },
                fisico ? "o arquivo {}" + sufixo + " tem mais de um nome (2 links físicos)"
                       : "no lugar do arquivo {}" + sufixo + " há um link simbólico",
                [](const std::filesystem::path& base) {
                  EXPECT_EQ(modo_de(base / "notas.txt"), 0444);
                  EXPECT_EQ(testes::ler_arquivo(base / "notas.txt"), "minhas notas");
                }};
  };
  // A folder that others may write, and not sticky: no file is made in it.
  const auto pasta_aberta = [](mode_t modo) {
    return Caso{fmt::format("numa pasta que outros podem gravar, sem o bit sticky ({:04o})", modo),
                [modo](const std::filesystem::path& base) {
                  std::filesystem::create_directory(base / "aberta");
                  ::chmod((base / "aberta").c_str(), modo);
                  return std::string("aberta/zelvo.db");
                },
                fmt::format("outros usuários podem gravar na pasta {{pasta}} (modo {:04o})", modo),
                [](const std::filesystem::path& base) {
                  EXPECT_FALSE(std::filesystem::exists(base / "aberta/zelvo.db"));
                }};
  };
  const Caso casos[] = {
      {"arquivo novo",
       [](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "dados");
         return std::string("dados/zelvo.db");
       },
       ""},
      {"de uma versão antiga, com os diários abertos a todos",
       [&](const std::filesystem::path& base) {
         banco_em(base / "dados/zelvo.db", 0644);
         for (const char* sufixo : {"-wal", "-shm"}) {
           std::ofstream(base / (std::string("dados/zelvo.db") + sufixo)).flush();
           ::chmod((base / (std::string("dados/zelvo.db") + sufixo)).c_str(), 0666);
         }
         return std::string("dados/zelvo.db");
       },
       ""},
      {"numa pasta aberta a todos com o bit sticky (1777)",
       [](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "tmp");
         ::chmod((base / "tmp").c_str(), 01777);
         return std::string("tmp/zelvo.db");
       },
       ""},
      {"zelvo.db é um link para o banco de outra pasta",
       [&](const std::filesystem::path& base) {
         banco_em(base / "outra/zelvo.db", 0644);
         std::filesystem::create_directory(base / "dados");
         std::filesystem::create_symlink("../outra/zelvo.db", base / "dados/zelvo.db");
         return std::string("dados/zelvo.db");
       },
       "no lugar do arquivo há um link simbólico",
       [](const std::filesystem::path& base) {
         EXPECT_EQ(modo_de(base / "outra/zelvo.db"), 0644);
         EXPECT_FALSE(std::filesystem::exists(base / "outra/zelvo.db-wal"));
         EXPECT_FALSE(std::filesystem::exists(base / "outra/zelvo.db-shm"));
       }},
      diario_e_link("-wal", false),
      diario_e_link("-shm", false),
      diario_e_link("-wal", true),
      diario_e_link("-shm", true),
      pasta_aberta(0777),
      pasta_aberta(0775),
  };
  for (const auto& c : casos) {
    PastaDeTeste pasta;
    const auto arquivo = pasta / c.preparar(pasta.caminho());
    const mode_t antes = ::umask(022);
    {
      auto banco = abrir_banco(arquivo);
      if (c.causa.empty()) {
        ASSERT_TRUE(banco.has_value()) << c.nome << ": " << banco.error().mensagem();
        ASSERT_TRUE(
            em_transacao(*banco, [&](Transacao& t) { return gravar_config(t, "pausado", "1"); })
                .has_value())
            << c.nome;
        const auto relativo = std::filesystem::relative(arquivo, pasta.caminho()).string();
        EXPECT_EQ(descritores_sob(pasta.caminho()),
                  (std::map<std::string, bool>{
                      {relativo, true}, {relativo + "-shm", true}, {relativo + "-wal", true}}))
            << c.nome;
      } else if (banco.has_value()) {
        ADD_FAILURE() << c.nome << ": abriu";
      } else {
        std::string causa = c.causa;
        if (auto p = causa.find("{}"); p != std::string::npos)
          causa.replace(p, 2, arquivo.string());
        if (auto p = causa.find("{pasta}"); p != std::string::npos) {
          causa.replace(p, 7, arquivo.parent_path().string());
        }
        EXPECT_EQ(
            banco.error().mensagem(),
            fmt::format("banco: {}: {} (unable to open database file)", arquivo.string(), causa))
            << c.nome;
        EXPECT_EQ(descritores_sob(pasta.caminho()), (std::map<std::string, bool>{})) << c.nome;
      }
    }
    ::umask(antes);
    if (c.conferir) c.conferir(pasta.caminho());
  }
}

TEST(AbrirBanco, CaminhoImpossivelDaErroSqlite) {
  PastaDeTeste pasta;
  // A file where a folder should be: the folder cannot be created, and the open fails.
  { std::ofstream(pasta / "arquivo") << "x"; }
  auto banco = abrir_banco(pasta / "arquivo/zelvo.db");
  ASSERT_FALSE(banco.has_value());
  EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(banco.error().erro));
  EXPECT_TRUE(banco.error().mensagem().starts_with("banco: ")) << banco.error().mensagem();
  // Deeper under it, the folder that cannot be made is named, with the system's reason.
  const auto fundo = pasta / "arquivo" / "dados" / "zelvo.db";
  auto funda = abrir_banco(fundo);
  ASSERT_FALSE(funda.has_value());
  EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(funda.error().erro));
  EXPECT_TRUE(funda.error().mensagem().starts_with("banco: " + fundo.string() + ": a pasta " +
                                                   fundo.parent_path().string() +
                                                   " não pôde ser criada: "))
      << funda.error().mensagem();
}

TEST(Migracoes, ArquivoNaVersao1RecebeSoOLote2EGuardaAsLinhas) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "v1.db";
  {
    auto c = testes::conexao_crua(arquivo);
    testes::executar(c, std::string(MIGRACOES[0]) + "PRAGMA user_version = 1;");
    testes::executar(
        c,
        "INSERT INTO monitores (cfg, criado_em, atualizado_em) VALUES ('{}', 'a', 'b');"
        "INSERT INTO config VALUES ('pausado', '1');"
        "INSERT INTO canais (nome) VALUES ('urubupromo');");
  }
  auto banco = testes::abrir(arquivo);
  sqlite3* db = testes::nativo(banco);
  EXPECT_EQ(testes::valor(db, "PRAGMA user_version"), "2");
  EXPECT_EQ(testes::valor(db, "SELECT count(*) FROM pesquisas_preco"), "0");
  EXPECT_EQ(testes::valor(db, "SELECT id, cfg FROM monitores"), "1|{}");
  EXPECT_EQ(testes::valor(db, "SELECT valor FROM config WHERE chave = 'pausado'"), "1");
  EXPECT_EQ(testes::valor(db, "SELECT nome, ativo FROM canais"), "urubupromo|1");
}

TEST(Migracoes, VersaoAtualOuPosteriorFicaComoEsta) {
  for (int versao : {2, 5}) {
    PastaDeTeste pasta;
    const auto arquivo = pasta / "v.db";
    {
      auto c = testes::conexao_crua(arquivo);
      testes::executar(c, fmt::format("CREATE TABLE outra (x); PRAGMA user_version = {};", versao));
    }
    auto banco = testes::abrir(arquivo);
    EXPECT_EQ(testes::valor(testes::nativo(banco), "PRAGMA user_version"), std::to_string(versao));
    EXPECT_EQ(testes::linhas(testes::nativo(banco), ESQUEMA),
              std::vector<std::string>{"table:outra"});
  }
}

TEST(Migracoes, VersaoNegativaContaComoZero) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "neg.db";
  {
    auto c = testes::conexao_crua(arquivo);
    testes::executar(c, "PRAGMA user_version = -3;");
  }
  auto banco = testes::abrir(arquivo);
  EXPECT_EQ(testes::valor(testes::nativo(banco), "PRAGMA user_version"), "2");
  EXPECT_EQ(testes::linhas(testes::nativo(banco), ESQUEMA).size(), 8u);
}

// A file written by an earlier build (both batches, no index of unread alerts) gets the index on
// open and keeps version 2, so that the earlier build still opens it as its own and keeps the
// index up to date through its own statements.
TEST(Migracoes, ArquivoDaVersao2GanhaOIndiceDosNaoVistosSemMudarAVersao) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "anterior.db";
  {
    auto c = testes::conexao_crua(arquivo);
    testes::executar(c, std::string(MIGRACOES[0]) + std::string(MIGRACOES[1]) +
                            "PRAGMA user_version = 2; PRAGMA journal_mode = WAL;"
                            "INSERT INTO alertas (monitor_id, chave, titulo, motivo, link, origem, "
                            "texto, criado_em) VALUES (1, 'k', 't', 'm', 'l', 'o', 'x', 'c');");
  }
  { auto banco = testes::abrir(arquivo); }

  auto c = testes::conexao_crua(arquivo);
  sqlite3* db = c.nativo();
  EXPECT_EQ(testes::valor(db, "PRAGMA user_version"), "2");
  EXPECT_EQ(testes::valor(db, "SELECT sql FROM sqlite_master WHERE name = 'alertas_nao_vistos'"),
            "CREATE INDEX alertas_nao_vistos ON alertas(id) WHERE visto = 0");
  EXPECT_EQ(testes::valor(db, "PRAGMA integrity_check"), "ok");
  // What the earlier build runs on it, with the index maintained underneath.
  testes::executar(c, "UPDATE alertas SET visto = 1 WHERE id = 1 AND visto = 0");
  EXPECT_EQ(testes::valor(db, "SELECT COUNT(*) FROM alertas WHERE visto = 0"), "0");
  EXPECT_EQ(testes::valor(db,
                          "SELECT COUNT(*) FROM alertas INDEXED BY alertas_nao_vistos "
                          "WHERE visto = 0"),
            "0");

  // Opening again changes nothing.
  { auto banco = testes::abrir(arquivo); }
  EXPECT_EQ(testes::linhas(db, ESQUEMA).size(), 8u);
  EXPECT_EQ(testes::valor(db, "PRAGMA user_version"), "2");
}

TEST(Migracoes, LoteQueFalhaDeixaOArquivoIntactoEAConexaoFechada) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "conflito.db";
  {
    auto c = testes::conexao_crua(arquivo);
    testes::executar(c, "CREATE TABLE monitores (x); INSERT INTO monitores VALUES ('guardado');");
  }
  auto banco = abrir_banco(arquivo);
  ASSERT_FALSE(banco.has_value());
  ASSERT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(banco.error().erro));
  EXPECT_NE(banco.error().mensagem().find("monitores"), std::string::npos)
      << banco.error().mensagem();

  auto c = testes::conexao_crua(arquivo);
  EXPECT_EQ(testes::valor(c.nativo(), "PRAGMA user_version"), "0");
  EXPECT_EQ(testes::linhas(c.nativo(), ESQUEMA), std::vector<std::string>{"table:monitores"});
  EXPECT_EQ(testes::valor(c.nativo(), "SELECT x FROM monitores"), "guardado");
  // No connection is left holding the batch's transaction: a write goes through at once.
  sqlite3_busy_timeout(c.nativo(), 0);
  testes::executar(c, "INSERT INTO monitores VALUES ('depois')");
}

TEST(Migracoes, FalhaNoLote2GuardaOLote1) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "meio.db";
  {
    auto c = testes::conexao_crua(arquivo);
    testes::executar(c, "CREATE TABLE pesquisas_preco (x);");
  }
  ASSERT_FALSE(abrir_banco(arquivo).has_value());
  auto c = testes::conexao_crua(arquivo);
  EXPECT_EQ(testes::valor(c.nativo(), "PRAGMA user_version"), "1");
  EXPECT_EQ(testes::linhas(c.nativo(), ESQUEMA),
            (std::vector<std::string>{"table:alertas", "index:alertas_dedupe", "table:canais",
                                      "table:config", "table:monitores", "table:pesquisas_preco"}));
}

TEST(AbrirBanco, DuasConexoesNoMesmoArquivo) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "dois.db";
  auto a = testes::abrir(arquivo);
  auto b = testes::abrir(arquivo);
  for (sqlite3* db : {testes::nativo(a), testes::nativo(b)}) {
    EXPECT_EQ(testes::valor(db, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(testes::valor(db, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(testes::valor(db, "PRAGMA user_version"), "2");
  }
}

// A run on a read-only database file, then the file made writable again. File modes do not stop
// root, so as root the run happens in a child process under the unprivileged user 65534; the
// child checks each step and its exit status names the first that failed.
int arquivo_somente_leitura_consertado(const std::filesystem::path& arquivo) {
  auto falha = [](int passo, const std::string& porque) {
    std::fprintf(stderr, "passo %d: %s\n", passo, porque.c_str());
    return passo;
  };
  const std::string shm = arquivo.string() + "-shm";
  auto modo = [](const std::string& p) {
    struct stat s {};
    return ::stat(p.c_str(), &s) == 0 ? static_cast<int>(s.st_mode & 0777) : -1;
  };
  {
    auto criado = abrir_banco(arquivo);
    if (!criado) return falha(1, criado.error().mensagem());
  }
  ::chmod(arquivo.c_str(), 0444);
  auto lendo = abrir_banco(arquivo);
  if (!lendo) return falha(2, lendo.error().mensagem());
  auto gravou =
      em_transacao(*lendo, [&](Transacao& t) { return gravar_config(t, "pausado", "1"); });
  const std::string esperado = fmt::format(
      "banco: {}: o arquivo está somente leitura (attempt to write a readonly database)",
      arquivo.string());
  if (gravou || gravou.error().mensagem() != esperado) {
    return falha(3, gravou ? "gravou" : gravou.error().mensagem());
  }
  if (reabrir_para_gravar(*lendo)) return falha(4, "reabriria um arquivo ainda sem escrita");
  // What SQLite leaves behind: the -shm got the read-only file's mode, closed to others by the
  // open.
  if (modo(shm) != 0400) return falha(5, fmt::format("-shm com modo {:o}", modo(shm)));

  // The user mends the file while the program runs: a new connection writes.
  ::chmod(arquivo.c_str(), 0644);
  if (!reabrir_para_gravar(*lendo)) return falha(6, "não pede para reabrir");
  auto nova = reabrir_banco(*lendo);
  if (!nova) return falha(7, nova.error().mensagem());
  if (auto r = em_transacao(*nova, [&](Transacao& t) { return gravar_config(t, "pausado", "1"); });
      !r)
    return falha(8, r.error().mensagem());
  if (modo(shm) != 0600) return falha(9, fmt::format("-shm com modo {:o}", modo(shm)));

  // And a later start on the mended file, with a -shm left at 0444 by the earlier run, writes too.
  nova = ResultadoBanco<Banco>(std::unexpected(ErroBanco{}));
  lendo = ResultadoBanco<Banco>(std::unexpected(ErroBanco{}));
  ::chmod(shm.c_str(), 0444);
  auto depois = abrir_banco(arquivo);
  if (!depois) return falha(10, depois.error().mensagem());
  if (auto r =
          em_transacao(*depois, [&](Transacao& t) { return gravar_config(t, "pausado", "0"); });
      !r)
    return falha(11, r.error().mensagem());
  return 0;
}

TEST(AbrirBanco, ArquivoSomenteLeituraDizQualEVoltaAGravarDepoisDeConsertado) {
  PastaDeTeste pasta;
  constexpr uid_t NINGUEM = 65534;
  const bool raiz = ::geteuid() == 0;
  if (raiz) {
    ASSERT_EQ(::chown(pasta.caminho().c_str(), NINGUEM, NINGUEM), 0);
  }
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  if (filho == 0) {
    if (raiz && (::setgid(NINGUEM) != 0 || ::setuid(NINGUEM) != 0)) ::_exit(100);
    ::_exit(arquivo_somente_leitura_consertado(pasta / "zelvo.db"));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Runs `corpo` in a child process and gives back the text it returned. None when the child could
// not put itself in the situation asked for (it returned none): that case cannot be tried here.
std::optional<std::string> em_filho(const std::function<std::optional<std::string>()>& corpo) {
  int cano[2];
  if (::pipe(cano) != 0) {
    ADD_FAILURE() << "pipe falhou";
    return std::nullopt;
  }
  const pid_t filho = ::fork();
  if (filho == 0) {
    ::close(cano[0]);
    const auto texto = corpo();
    if (!texto) ::_exit(77);
    for (std::size_t feito = 0; feito < texto->size();) {
      const ssize_t n = ::write(cano[1], texto->data() + feito, texto->size() - feito);
      if (n <= 0) ::_exit(1);
      feito += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(cano[1]);
  std::string lido;
  char bloco[512];
  for (ssize_t n; (n = ::read(cano[0], bloco, sizeof bloco)) > 0;) {
    lido.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(cano[0]);
  int status = 0;
  if (filho < 0 || ::waitpid(filho, &status, 0) != filho || !WIFEXITED(status)) {
    ADD_FAILURE() << "o processo filho não terminou normalmente";
    return std::nullopt;
  }
  if (WEXITSTATUS(status) == 77) return std::nullopt;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  return lido;
}

// Another program (sqlite3 in a terminal, a backup) knows the store is in use by the locks this
// process holds on its -shm; finding none, it resets the -shm under this process's map of it,
// which then dies of SIGBUS at its next read. The locks must outlive every later open of the
// store in this process, a -shm left read-only by an earlier run included.
TEST(AbrirBanco, OutroProgramaVeOBancoEmUsoDepoisDeCadaConexao) {
  for (const bool shm_somente_leitura : {false, true}) {
    SCOPED_TRACE(shm_somente_leitura ? "-shm somente leitura" : "-shm comum");
    PastaDeTeste pasta;
    const auto arquivo = pasta / "zelvo.db";
    const std::string shm = arquivo.string() + "-shm";
    (void)testes::abrir(arquivo);
    if (shm_somente_leitura) {
      std::ofstream(shm).flush();
      ::chmod(shm.c_str(), 0400);
    }
    auto primeira = abrir_banco(arquivo);
    ASSERT_TRUE(primeira.has_value()) << primeira.error().mensagem();
    ASSERT_TRUE(em_transacao(*primeira, [](Transacao& t) {
                  return gravar_config(t, "pausado", "1");
                }).has_value());
    auto segunda = abrir_banco(arquivo);
    ASSERT_TRUE(segunda.has_value()) << segunda.error().mensagem();
    // A child process asks for the whole -shm as a writer, as the other program's check does.
    const auto trava = em_filho([&]() -> std::optional<std::string> {
      const int fd = ::open(shm.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return std::string("sem -shm");
      struct flock pedido {};
      pedido.l_type = F_WRLCK;
      pedido.l_whence = SEEK_SET;
      if (::fcntl(fd, F_GETLK, &pedido) != 0) return std::string("F_GETLK falhou");
      return std::string(pedido.l_type == F_UNLCK ? "livre" : "em uso");
    });
    EXPECT_EQ(trava, std::optional<std::string>("em uso"));
    struct stat dados {};
    ASSERT_EQ(::stat(shm.c_str(), &dados), 0);
    EXPECT_EQ(dados.st_mode & 0777, 0600u);
    EXPECT_EQ(
        testes::valor(testes::nativo(*segunda), "SELECT valor FROM config WHERE chave='pausado'"),
        "1");
  }
}

// An older build left the store readable by all and its journals open to all, and another account
// opened them then; the program ends without closing them, so the same journals would live on
// across every later run. After a start the store uses new ones: what the other account writes
// through its earlier descriptors (the -wal cut short, the head of the -shm zeroed) reaches
// nothing the store reads, and the last write of the older run is kept.
TEST(AbrirBanco, DiariosQueOutrosPodiamGravarSaoTrocadosPorNovos) {
  PastaDeTeste pasta;
  const auto arquivo = pasta / "zelvo.db";
  ASSERT_EQ(em_filho([&]() -> std::optional<std::string> {
              auto banco = abrir_banco(arquivo);
              if (!banco) return banco.error().mensagem();
              auto r = em_transacao(*banco,
                                    [](Transacao& t) { return gravar_config(t, "pausado", "1"); });
              // The run ends with _exit, its connection never closed: the journals stay.
              static std::optional<Banco> nunca_fechado;
              nunca_fechado = std::move(*banco);
              return r ? std::string() : r.error().mensagem();
            }),
            std::optional<std::string>(""));
  ::chmod(arquivo.c_str(), 0644);
  std::map<std::string, int> antigos;  // the other account's descriptors, by journal
  for (const std::string sufixo : {"-wal", "-shm"}) {
    const std::string nome = arquivo.string() + sufixo;
    ASSERT_GT(std::filesystem::file_size(nome), 0u) << sufixo;
    ASSERT_EQ(::chmod(nome.c_str(), 0666), 0) << sufixo;
    antigos[sufixo] = ::open(nome.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(antigos[sufixo], 0) << sufixo;
  }
  auto banco = abrir_banco(arquivo);
  ASSERT_TRUE(banco.has_value()) << banco.error().mensagem();
  ASSERT_TRUE(em_transacao(*banco, [](Transacao& t) {
                return gravar_config(t, "som", "sino");
              }).has_value());
  for (const auto& [sufixo, fd] : antigos) {
    struct stat antigo {};
    struct stat novo {};
    ASSERT_EQ(::fstat(fd, &antigo), 0);
    ASSERT_EQ(::stat((arquivo.string() + sufixo).c_str(), &novo), 0) << sufixo;
    EXPECT_NE(antigo.st_ino, novo.st_ino) << sufixo;
    EXPECT_EQ(novo.st_mode & 0777, 0600u) << sufixo;
  }
  EXPECT_EQ(::ftruncate(antigos["-wal"], 0), 0);
  const std::string zeros(136, '\0');
  EXPECT_EQ(::pwrite(antigos["-shm"], zeros.data(), zeros.size(), 0),
            static_cast<ssize_t>(zeros.size()));
  auto outra = abrir_banco(arquivo);
  ASSERT_TRUE(outra.has_value()) << outra.error().mensagem();
  for (Banco* b : {&*banco, &*outra}) {
    EXPECT_EQ(testes::linhas(testes::nativo(*b),
                             "SELECT chave || '=' || valor FROM config WHERE chave IN "
                             "('pausado', 'som') ORDER BY chave"),
              (std::vector<std::string>{"pausado=1", "som=sino"}));
  }
  for (const auto& [sufixo, fd] : antigos) ::close(fd);
}

// In a child only: `pasta` becomes a tmpfs of 256 KiB seen by this process alone (a mount
// namespace of its own, which needs root). False when that cannot be done here.
bool disco_pequeno_em(const std::filesystem::path& pasta) {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount("zelvo-teste", pasta.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k") == 0;
}

// In a child only: `pasta` becomes a read-only mount of itself, seen by this process alone. False
// when that cannot be done here.
bool somente_leitura_em(const std::filesystem::path& pasta) {
  return ::unshare(CLONE_NEWNS) == 0 &&
         ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         ::mount(pasta.c_str(), pasta.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         ::mount(nullptr, pasta.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Fills the file system of `pasta` up to its last byte.
bool encher(const std::filesystem::path& pasta) {
  std::FILE* f = std::fopen((pasta / "enchimento").c_str(), "wb");
  if (f == nullptr) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  const std::string bloco(4096, 'x');
  while (std::fwrite(bloco.data(), 1, bloco.size(), f) == bloco.size()) {
  }
  // The last bytes one by one, so that not even a short write fits any more.
  while (std::fputc('x', f) != EOF) {
  }
  const bool cheio = errno == ENOSPC;
  std::fclose(f);
  return cheio;
}

// A first run where the user cannot write, files of another user, a file that is not a
// database, a damaged one, one that cannot be written, one of a later schema without the store's
// tables and a disk with no room left, opened and checked as the start does: the message names the
// file and the cause in Portuguese, and keeps the library's own text (or what the cause found)
// after it. File modes do not stop root, so as root the runs on a folder or a file closed to
// writing happen under the unprivileged user 65534, as do the runs on another user's files, which
// need root to set up; the full disk is a tmpfs in a mount namespace of the child's own, which
// needs root too: without root those cases are skipped.
TEST(AbrirBanco, FalhaNomeiaOArquivoEACausa) {
  constexpr uid_t NINGUEM = 65534;
  const bool raiz = ::geteuid() == 0;
  struct Caso {
    const char* nome;
    std::function<std::filesystem::path(const std::filesystem::path& base)> preparar;
    std::function<bool(const std::filesystem::path& base)> no_filho;  // false: not possible here
    std::function<std::string(const std::filesystem::path& arquivo)> causa;
  };
  const auto nada = [](const std::filesystem::path&) { return true; };
  const Caso casos[] = {
      {"pasta sem permissão de escrita",
       [&](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "dados");
         if (raiz) {
           // The user 65534 must reach the folder and not write in it.
           ::chmod(base.c_str(), 0755);
           ::chmod((base / "dados").c_str(), 0755);
         } else {
           ::chmod((base / "dados").c_str(), 0555);
         }
         return base / "dados" / "zelvo.db";
       },
       [&](const std::filesystem::path&) {
         return !raiz || (::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0);
       },
       [](const std::filesystem::path& arquivo) {
         return fmt::format("sem permissão na pasta {}", arquivo.parent_path().string());
       }},
      {"pasta que falta sob uma pasta sem permissão",
       [&](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "dados");
         ::chmod(base.c_str(), 0755);
         ::chmod((base / "dados").c_str(), raiz ? 0755 : 0555);
         return base / "dados" / "zelvo-platform" / "zelvo.db";
       },
       [&](const std::filesystem::path&) {
         return !raiz || (::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0);
       },
       [](const std::filesystem::path& arquivo) {
         return fmt::format("sem permissão na pasta {}",
                            arquivo.parent_path().parent_path().string());
       }},
      // Where the store falls under a shared folder, another user can make its file first, open
      // to everybody, and read and write what the program stores in it.
      {"arquivo de outro usuário numa pasta compartilhada",
       [&](const std::filesystem::path& base) {
         const auto pasta = base / "compartilhada" / "zelvo-platform";
         std::filesystem::create_directories(pasta);
         ::chmod(base.c_str(), 0755);
         ::chmod((base / "compartilhada").c_str(), 01777);
         ::chmod(pasta.c_str(), 01777);
         (void)testes::conexao_crua(pasta / "zelvo.db");
         ::chmod((pasta / "zelvo.db").c_str(), 0666);
         return pasta / "zelvo.db";
       },
       [&](const std::filesystem::path&) {
         return raiz && ::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0;
       },
       [](const std::filesystem::path&) {
         return std::string("o arquivo pertence a outro usuário");
       }},
      {"diário de outro usuário ao lado do arquivo",
       [&](const std::filesystem::path& base) {
         const auto arquivo = base / "dados" / "zelvo.db";
         std::filesystem::create_directory(base / "dados");
         ::chmod(base.c_str(), 0755);
         (void)testes::abrir(arquivo);
         std::ofstream(arquivo.string() + "-wal").flush();
         ::chmod((arquivo.string() + "-wal").c_str(), 0666);
         if (raiz) {
           EXPECT_EQ(::chown((base / "dados").c_str(), NINGUEM, NINGUEM), 0);
           EXPECT_EQ(::chown(arquivo.c_str(), NINGUEM, NINGUEM), 0);
         }
         return arquivo;
       },
       [&](const std::filesystem::path&) {
         return raiz && ::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0;
       },
       [](const std::filesystem::path& arquivo) {
         return fmt::format("o arquivo {}-wal pertence a outro usuário", arquivo.string());
       }},
      // SQLite speaks of an I/O error, or that it cannot open the file.
      {"pipe nomeado no lugar do arquivo",
       [](const std::filesystem::path& base) {
         ::mkfifo((base / "zelvo.db").c_str(), 0600);
         return base / "zelvo.db";
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string("no lugar do arquivo há um pipe nomeado (FIFO)");
       }},
      {"pasta no lugar do arquivo",
       [](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "zelvo.db");
         return base / "zelvo.db";
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string("no lugar do arquivo há uma pasta");
       }},
      // The library says only that it cannot open the file, of both.
      {"socket no lugar do arquivo",
       [](const std::filesystem::path& base) {
         const std::string nome = (base / "zelvo.db").string();
         sockaddr_un endereco{};
         endereco.sun_family = AF_UNIX;
         EXPECT_LT(nome.size(), sizeof endereco.sun_path);
         nome.copy(endereco.sun_path, sizeof endereco.sun_path - 1);
         const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
         ::close(fd);
         return base / "zelvo.db";
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string("no lugar do arquivo há um socket");
       }},
      {"arquivo de outro usuário fechado a este",
       [&](const std::filesystem::path& base) {
         const auto arquivo = base / "dados" / "zelvo.db";
         std::filesystem::create_directory(base / "dados");
         ::chmod(base.c_str(), 0755);
         (void)testes::conexao_crua(arquivo);
         ::chmod(arquivo.c_str(), 0600);
         if (raiz) {
           EXPECT_EQ(::chown((base / "dados").c_str(), NINGUEM, NINGUEM), 0);
         }
         return arquivo;
       },
       [&](const std::filesystem::path&) {
         return raiz && ::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0;
       },
       [](const std::filesystem::path&) {
         return std::string("o arquivo pertence a outro usuário (dono: root)");
       }},
      {"pipe nomeado no lugar do -wal",
       [](const std::filesystem::path& base) {
         (void)testes::abrir(base / "zelvo.db");
         ::mkfifo((base / "zelvo.db-wal").c_str(), 0600);
         return base / "zelvo.db";
       },
       nada,
       [](const std::filesystem::path& arquivo) {
         return fmt::format("no lugar do arquivo {}-wal há um pipe nomeado (FIFO)",
                            arquivo.string());
       }},
      {"pasta de outro usuário",
       [&](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "alheia");
         ::chmod(base.c_str(), 0755);
         ::chmod((base / "alheia").c_str(), 0755);
         EXPECT_EQ(::chown((base / "alheia").c_str(), 4242, 4242), 0);
         return base / "alheia" / "zelvo.db";
       },
       [&](const std::filesystem::path&) {
         return raiz && ::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0;
       },
       [](const std::filesystem::path& arquivo) {
         return fmt::format("a pasta {} pertence a outro usuário (dono: uid 4242)",
                            arquivo.parent_path().string());
       }},
      // The store in WAL mode needs its -wal, which a read-only disk cannot get.
      {"disco montado somente leitura",
       [](const std::filesystem::path& base) {
         (void)testes::abrir(base / "disco" / "zelvo.db");
         return base / "disco" / "zelvo.db";
       },
       [](const std::filesystem::path& base) { return somente_leitura_em(base / "disco"); },
       [](const std::filesystem::path& arquivo) {
         return fmt::format(
             "o disco está montado somente leitura e o arquivo {}-wal não pode ser criado",
             arquivo.string());
       }},
      {"bytes aleatórios",
       [](const std::filesystem::path& base) {
         std::mt19937 gerador(25);
         std::string bytes(8192, '\0');
         for (char& b : bytes) b = static_cast<char>(gerador() & 0xff);
         std::ofstream(base / "zelvo.db", std::ios::binary) << bytes;
         return base / "zelvo.db";
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string("o arquivo não é um banco do Zelvo");
       }},
      {"arquivo danificado",
       [](const std::filesystem::path& base) {
         const auto arquivo = base / "zelvo.db";
         (void)testes::abrir(arquivo);
         // The first page's tree, which holds the schema, gets a page type that does not exist.
         std::fstream f(arquivo, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(100);
         f.put('\x7f');
         return arquivo;
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string("o arquivo do banco está danificado");
       }},
      // Opening reads only the first pages, and new alerts still go in at the end.
      {"arquivo danificado no meio",
       [](const std::filesystem::path& base) {
         const auto arquivo = base / "zelvo.db";
         {
           Banco banco = testes::abrir(arquivo);
           EXPECT_TRUE(testes::encher_de_alertas(testes::nativo(banco), 2'000));
         }
         testes::danificar_no_meio(arquivo);
         return arquivo;
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string("o arquivo do banco está danificado");
       }},
      // An older build's file needs its last batch written.
      {"arquivo somente leitura",
       [&](const std::filesystem::path& base) {
         const auto arquivo = base / "zelvo.db";
         {
           sql::Conexao c = testes::conexao_crua(arquivo);
           testes::executar(c, std::string(MIGRACOES[0]) + "PRAGMA user_version = 1;");
         }
         ::chmod(arquivo.c_str(), 0444);
         if (raiz) {
           ::chown(base.c_str(), NINGUEM, NINGUEM);
           ::chown(arquivo.c_str(), NINGUEM, NINGUEM);
         }
         return arquivo;
       },
       [&](const std::filesystem::path&) {
         return !raiz || (::setgid(NINGUEM) == 0 && ::setuid(NINGUEM) == 0);
       },
       [](const std::filesystem::path&) { return std::string("o arquivo está somente leitura"); }},
      {"esquema mais novo sem as tabelas do Zelvo",
       [](const std::filesystem::path& base) {
         const auto arquivo = base / "zelvo.db";
         sql::Conexao c = testes::conexao_crua(arquivo);
         testes::executar(c, "CREATE TABLE outra (x); PRAGMA user_version = 7;");
         return arquivo;
       },
       nada,
       [](const std::filesystem::path&) {
         return std::string(
             "o arquivo tem um esquema mais novo (versão 7) e não tem as tabelas do Zelvo");
       }},
      {"disco cheio",
       [](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "disco");
         return base / "disco" / "zelvo.db";
       },
       [](const std::filesystem::path& base) {
         return disco_pequeno_em(base / "disco") && encher(base / "disco");
       },
       [](const std::filesystem::path&) { return std::string("não há espaço livre no disco"); }},
      // The library calls it a disk I/O error: its shared memory file cannot grow.
      {"disco cheio com o banco já criado",
       [](const std::filesystem::path& base) {
         std::filesystem::create_directory(base / "disco");
         return base / "disco" / "zelvo.db";
       },
       [](const std::filesystem::path& base) {
         if (!disco_pequeno_em(base / "disco")) return false;
         if (!abrir_banco(base / "disco" / "zelvo.db")) return false;
         return encher(base / "disco");
       },
       [](const std::filesystem::path&) { return std::string("não há espaço livre no disco"); }},
  };
  for (const auto& c : casos) {
    PastaDeTeste pasta;
    const auto arquivo = c.preparar(pasta.caminho());
    const auto mensagem = em_filho([&]() -> std::optional<std::string> {
      if (!c.no_filho(pasta.caminho())) return std::nullopt;
      auto banco = abrir_banco(arquivo);
      if (!banco) return banco.error().mensagem();
      auto verificado = verificar_arquivo(*banco);
      return verificado ? std::string("abriu") : verificado.error().mensagem();
    });
    if (!mensagem) {
      std::fprintf(stderr, "caso \"%s\" pulado: precisa de root (setuid, mount)\n", c.nome);
      continue;
    }
    const std::string inicio = fmt::format("banco: {}: {} (", arquivo.string(), c.causa(arquivo));
    EXPECT_TRUE(mensagem->starts_with(inicio) && mensagem->ends_with(")") &&
                mensagem->size() > inicio.size() + 1)
        << c.nome << ": " << *mensagem;
  }
}

// The same full disk in a running program: the write's message says so too.
TEST(AbrirBanco, DiscoQueEncheDepoisDeAbertoDizACausa) {
  PastaDeTeste pasta;
  const auto disco = pasta / "disco";
  std::filesystem::create_directory(disco);
  const auto mensagem = em_filho([&]() -> std::optional<std::string> {
    if (!disco_pequeno_em(disco)) return std::nullopt;
    auto banco = abrir_banco(disco / "zelvo.db");
    if (!banco) return "não abriu: " + banco.error().mensagem();
    if (!encher(disco)) return "não encheu";
    auto gravado = em_transacao(*banco, [&](Transacao& t) {
      return gravar_config(t, "grande", std::string(64 * 1024, 'z'));
    });
    return gravado ? std::string("gravou") : gravado.error().mensagem();
  });
  if (!mensagem) GTEST_SKIP() << "precisa de root (mount)";
  EXPECT_TRUE(mensagem->starts_with(
      fmt::format("banco: {}: não há espaço livre no disco (", (disco / "zelvo.db").string())))
      << *mensagem;
}

TEST(ErroBanco, TextosEFormaDeDepuracao) {
  struct Caso {
    ErroBanco erro;
    const char* mensagem;
    const char* depuracao;
  };
  const Caso casos[] = {
      {{ErroBanco::Sqlite{sql::Erro{SQLITE_BUSY, "database is locked"}}},
       "banco: database is locked",
       "Sqlite { codigo: 5, mensagem: \"database is locked\" }"},
      {{ErroBanco::Sqlite{sql::Erro{
           SQLITE_CORRUPT, "o arquivo do banco está danificado (database disk image is malformed)",
           "/d/zelvo.db"}}},
       "banco: /d/zelvo.db: o arquivo do banco está danificado (database disk image is malformed)",
       "Sqlite { codigo: 11, mensagem: \"o arquivo do banco está danificado (database disk image "
       "is malformed)\", arquivo: \"/d/zelvo.db\" }"},
      {{ErroBanco::Monitor{ErroMonitor{ErroMonitor::SemNome{}}}},
       "monitor inválido: o monitor precisa de um nome",
       "Monitor(SemNome)"},
      {{ErroBanco::MonitorCorrompido{7, "expected value at line 1 column 1"}},
       "monitor #7 gravado com JSON inválido: expected value at line 1 column 1",
       "MonitorCorrompido { id: 7, erro: \"expected value at line 1 column 1\" }"},
      {{ErroBanco::MonitorInexistente{42}}, "monitor #42 não existe", "MonitorInexistente(42)"},
      {{ErroBanco::PesquisaInexistente{-3}}, "pesquisa #-3 não existe", "PesquisaInexistente(-3)"},
      {{ErroBanco::PesquisaCorrompida{9000000000, "trailing \"x\""}},
       "pesquisa #9000000000 gravada com JSON inválido: trailing \"x\"",
       "PesquisaCorrompida { id: 9000000000, erro: \"trailing \\\"x\\\"\" }"},
      {{ErroBanco::AlvoEmMonitorDeCupom{}},
       "preço-alvo só se aplica a monitor de produto",
       "AlvoEmMonitorDeCupom"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(c.erro.mensagem(), c.mensagem);
    EXPECT_EQ(c.erro.depuracao(), c.depuracao);
  }
}

}  // namespace
}  // namespace zelvo
