#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "zelvo/app/pasta_execucao.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

class PastaExecucao : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(base_ / "run");
    ::chmod((base_ / "run").c_str(), 0700);
    std::filesystem::create_directories(base_ / "tmp");
  }

  std::expected<std::filesystem::path, std::string> resolver(
      std::map<std::string, std::string> ambiente) {
    auto pasta = pasta_privada_execucao(
        [&](std::string_view n) -> std::optional<std::string> {
          auto it = ambiente.find(std::string(n));
          if (it == ambiente.end()) return std::nullopt;
          return it->second;
        },
        base_ / "tmp");
    if (!pasta) return std::unexpected(pasta.error());
    return pasta->caminho();
  }

  static unsigned modo(const std::filesystem::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
  }

  testes::PastaDeTeste base_;
};

// Without a session's runtime folder, a name in the shared temporary folder could be taken first
// by another user, and the program would not start: the user's own cache folder serves, as GLib
// does.
TEST_F(PastaExecucao, SobXdgRuntimeDirOuNaPastaDeCacheDoUsuario) {
  const auto cache = (base_ / "cache").string();
  const auto casa = (base_ / "casa").string();
  struct Caso {
    std::map<std::string, std::string> ambiente;
    std::filesystem::path esperado;
  };
  const Caso casos[] = {
      {{{"XDG_RUNTIME_DIR", (base_ / "run").string()}, {"XDG_CACHE_HOME", cache}},
       base_ / "run" / "br.com.zelvo"},
      {{{"XDG_RUNTIME_DIR", ""}, {"XDG_CACHE_HOME", cache}, {"HOME", casa}},
       base_ / "cache" / "br.com.zelvo"},
      {{{"XDG_RUNTIME_DIR", "relativa/run"}, {"XDG_CACHE_HOME", cache}},
       base_ / "cache" / "br.com.zelvo"},
      {{{"XDG_CACHE_HOME", "relativa"}, {"HOME", casa}},
       base_ / "casa" / ".cache" / "br.com.zelvo"},
      {{{"HOME", casa}}, base_ / "casa" / ".cache" / "br.com.zelvo"},
  };
  for (const auto& c : casos) {
    auto r = resolver(c.ambiente);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, c.esperado);
    EXPECT_EQ(modo(*r), 0700u) << c.esperado;
  }
  EXPECT_EQ(modo(base_ / "casa" / ".cache"), 0700u);
  EXPECT_TRUE(std::filesystem::is_empty(base_ / "tmp"));
}

TEST_F(PastaExecucao, PastaExistenteSoSeForDesteUsuarioEFechada) {
  const std::map<std::string, std::string> so_cache = {
      {"XDG_CACHE_HOME", (base_ / "cache").string()}};
  std::filesystem::create_directory(base_ / "cache");
  const auto pasta = base_ / "cache" / "br.com.zelvo";
  std::filesystem::create_directory(pasta);
  ::chmod(pasta.c_str(), 0755);
  ASSERT_TRUE(resolver(so_cache).has_value());
  EXPECT_EQ(modo(pasta), 0700u);  // ours, so closed again

  // A link left in its place is refused, not followed.
  std::filesystem::remove(pasta);
  std::filesystem::create_directory(base_ / "alheia");
  std::filesystem::create_directory_symlink(base_ / "alheia", pasta);
  auto r = resolver(so_cache);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "a pasta " + pasta.string() + " não é segura: é um link");
}

// A session's runtime folder that another account may write could have the program's folder
// swapped for a link to the user's files, or a bus of that account's in it: the program's own
// files go to the user's cache folder instead.
TEST_F(PastaExecucao, PastaDaSessaoAbertaAosOutrosNaoEUsada) {
  ::chmod((base_ / "run").c_str(), 01777);
  auto r = resolver({{"XDG_RUNTIME_DIR", (base_ / "run").string()},
                     {"XDG_CACHE_HOME", (base_ / "cache").string()}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, base_ / "cache" / "br.com.zelvo");
  EXPECT_EQ(modo(*r), 0700u);
  EXPECT_TRUE(std::filesystem::is_empty(base_ / "run"));
}

}  // namespace
}  // namespace zelvo
