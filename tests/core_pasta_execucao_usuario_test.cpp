#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "zelvo/core/pasta_execucao_usuario.hpp"

namespace zelvo {
namespace {

TEST(PastaExecucaoUsuario, DaSessaoSenaoOCacheDoUsuarioComoNaGlib) {
  const passwd* conta = ::getpwuid(::geteuid());
  ASSERT_NE(conta, nullptr);
  const std::filesystem::path da_conta = std::filesystem::path(conta->pw_dir) / ".cache";
  struct Caso {
    std::map<std::string, std::string> ambiente;
    std::filesystem::path esperado;
  };
  const Caso casos[] = {
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"XDG_CACHE_HOME", "/c"}}, "/run/user/1000"},
      {{{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", "/c"}, {"HOME", "/h"}}, "/c"},
      {{{"XDG_RUNTIME_DIR", "run"}, {"XDG_CACHE_HOME", "/c"}}, "/c"},
      {{{"XDG_CACHE_HOME", "c"}, {"HOME", "/h"}}, "/h/.cache"},
      {{{"HOME", "/h"}}, "/h/.cache"},
      // A home that is not absolute is no home: the account's own serves.
      {{{"HOME", "h"}}, da_conta},
      {{}, da_conta},
  };
  for (const auto& c : casos) {
    const auto ler = [&](std::string_view nome) -> std::optional<std::string> {
      auto it = c.ambiente.find(std::string(nome));
      if (it == c.ambiente.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(pasta_execucao_usuario(ler), c.esperado) << c.esperado;
  }
}

}  // namespace
}  // namespace zelvo
