#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "zelvo/core/pasta_execucao_usuario.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

LerVariavel leitor(const std::map<std::string, std::string>& ambiente) {
  return [ambiente](std::string_view nome) -> std::optional<std::string> {
    auto it = ambiente.find(std::string(nome));
    if (it == ambiente.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PastaExecucaoUsuario, DaSessaoSenaoOCacheDoUsuarioComoNaGlib) {
  const passwd* conta = ::getpwuid(::geteuid());
  ASSERT_NE(conta, nullptr);
  const std::filesystem::path da_conta = std::filesystem::path(conta->pw_dir) / ".cache";
  testes::PastaDeTeste base;
  std::filesystem::create_directory(base / "run");
  ::chmod((base / "run").c_str(), 0700);
  const std::string run = (base / "run").string();
  struct Caso {
    std::map<std::string, std::string> ambiente;
    std::filesystem::path esperado;
  };
  const Caso casos[] = {
      {{{"XDG_RUNTIME_DIR", run}, {"XDG_CACHE_HOME", "/c"}}, run},
      {{{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/c"},
      {{{"XDG_RUNTIME_DIR", "run"}, {"XDG_CACHE_HOME", "/c"}}, "/c"},
      {{{"XDG_CACHE_HOME", "c"}, {"HOME", "/h"}}, "/h/.cache"},
      {{{"HOME", "/h"}}, "/h/.cache"},
      // A home that is not absolute is no home: the account's own serves.
      {{{"HOME", "h"}}, da_conta},
      {{}, da_conta},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(pasta_execucao_usuario(leitor(c.ambiente)), c.esperado) << c.esperado;
    EXPECT_EQ(execucao_recusada(leitor(c.ambiente)), std::nullopt) << c.esperado;
  }
}

// A runtime folder that others may enter or write (a shared XDG_RUNTIME_DIR, one left by su, a
// link) is not used: the user's cache folder serves, and the reason names the folder.
TEST(PastaExecucaoUsuario, PastaDaSessaoQueNaoESoDoUsuarioDaLugarAoCache) {
  struct Caso {
    const char* nome;
    unsigned modo;  // of the folder made as "run"; 0: a link to a 0700 folder in its place
    const char* motivo;
  };
  const Caso casos[] = {
      {"gravável por todos", 0777, "tem o modo 0777, e não 0700"},
      {"gravável por todos, com sticky", 01777, "tem o modo 1777, e não 0700"},
      {"legível por todos", 0755, "tem o modo 0755, e não 0700"},
      {"link", 0, "é um link"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::PastaDeTeste base;
    const auto run = base / "run";
    if (c.modo != 0) {
      std::filesystem::create_directory(run);
      ::chmod(run.c_str(), c.modo);
    } else {
      std::filesystem::create_directory(base / "alvo");
      ::chmod((base / "alvo").c_str(), 0700);
      std::filesystem::create_directory_symlink(base / "alvo", run);
    }
    const auto ler = leitor({{"XDG_RUNTIME_DIR", run.string()}, {"XDG_CACHE_HOME", "/c"}});
    EXPECT_EQ(pasta_execucao_usuario(ler), std::filesystem::path("/c"));
    EXPECT_EQ(execucao_recusada(ler), "a pasta de execução " + run.string() +
                                          " (XDG_RUNTIME_DIR) não é só deste usuário: " + c.motivo);
  }
}

}  // namespace
}  // namespace zelvo
