#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "zelvo/app/pasta_execucao.hpp"

namespace zelvo {
namespace {

class PastaExecucao : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ =
        std::filesystem::path(::testing::TempDir()) / ("execucao-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base_);
    std::filesystem::create_directories(base_ / "run");
    std::filesystem::create_directories(base_ / "tmp");
  }
  void TearDown() override { std::filesystem::remove_all(base_); }

  std::expected<std::filesystem::path, std::string> resolver(
      std::map<std::string, std::string> ambiente) {
    return pasta_privada_execucao(
        [&](const char* n) -> std::optional<std::string> {
          auto it = ambiente.find(n);
          if (it == ambiente.end()) return std::nullopt;
          return it->second;
        },
        base_ / "tmp");
  }

  static unsigned modo(const std::filesystem::path& p) {
    struct stat info {};
    ::lstat(p.c_str(), &info);
    return info.st_mode & 0777;
  }

  std::filesystem::path base_;
};

TEST_F(PastaExecucao, SobXdgRuntimeDirOuNaTemporariaComOUid) {
  auto r = resolver({{"XDG_RUNTIME_DIR", (base_ / "run").string()}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(*r, base_ / "run" / "br.com.zelvo");
  EXPECT_EQ(modo(*r), 0700u);

  const auto na_temporaria = base_ / "tmp" / ("br.com.zelvo-" + std::to_string(::geteuid()));
  for (const char* xdg : {"", "relativa/run"}) {
    auto t = resolver({{"XDG_RUNTIME_DIR", xdg}});
    ASSERT_TRUE(t.has_value()) << t.error();
    EXPECT_EQ(*t, na_temporaria);
  }
  auto sem = resolver({});
  ASSERT_TRUE(sem.has_value());
  EXPECT_EQ(*sem, na_temporaria);
  EXPECT_EQ(modo(na_temporaria), 0700u);
}

TEST_F(PastaExecucao, PastaExistenteSoSeForDesteUsuarioEFechada) {
  const auto pasta = base_ / "tmp" / ("br.com.zelvo-" + std::to_string(::geteuid()));
  std::filesystem::create_directory(pasta);
  ::chmod(pasta.c_str(), 0755);
  ASSERT_TRUE(resolver({}).has_value());
  EXPECT_EQ(modo(pasta), 0700u);  // ours, so closed again

  // A link left in its place is refused, not followed.
  std::filesystem::remove(pasta);
  std::filesystem::create_directory(base_ / "alheia");
  std::filesystem::create_directory_symlink(base_ / "alheia", pasta);
  auto r = resolver({});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "a pasta " + pasta.string() + " não é uma pasta deste usuário");

  // Nothing can be made under a file.
  std::filesystem::remove(pasta);
  std::ofstream(base_ / "arquivo") << "x";
  auto sob_arquivo = criar_pasta_privada(base_ / "arquivo" / "dentro");
  ASSERT_FALSE(sob_arquivo.has_value());
  EXPECT_TRUE(sob_arquivo.error().starts_with("não foi possível criar a pasta "))
      << sob_arquivo.error();
}

}  // namespace
}  // namespace zelvo
