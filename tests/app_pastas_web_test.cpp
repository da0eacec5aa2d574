/*
 * Runs pastas_web against a made-up environment inside a throwaway folder, and checks which data
 * and cache folders it returns and with what permissions. pastas_com turns a map into the lookup
 * function that pastas_web asks for variables, and modo reads a path's permissions back from disk.
 * One table drives the test, and its cases share the same base folder, so what one leaves behind
 * matters to the next.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "zelvo/app/pastas_web.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

// lstat reports on a link itself, so a link cannot pass for the folder it points to. A path that
// cannot be read gives 0, which matches neither 0700 nor 0755. The mask 07777 also keeps the
// setuid, setgid and sticky bits.
unsigned modo(const std::filesystem::path& p) {
  struct stat info {};
  return ::lstat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A name not in the map gives nullopt, like an unset variable.
std::expected<PastasWeb, std::string> pastas_com(const std::map<std::string, std::string>& amb) {
  return pastas_web([&](std::string_view nome) -> std::optional<std::string> {
    auto it = amb.find(std::string(nome));
    if (it == amb.end()) return std::nullopt;
    return it->second;
  });
}

// The engine's folders come from the same home as the store's, never from a relative HOME taken
// as it is, and no one else may enter them: made 0700, an existing one closed, a link in place of
// one refused with what it points to left as it was.
TEST(PastasWeb, DaCasaDoUsuarioFechadasAosOutros) {
  testes::PastaDeTeste base;
  const auto casa = (base / "casa").string();
  struct Caso {
    const char* nome;
    std::map<std::string, std::string> ambiente;
    // A plain function pointer takes only lambdas without captures, so the base folder comes in as
    // a parameter.
    void (*preparar)(const std::filesystem::path& base);
    std::filesystem::path dados, cache;  // under the test folder; empty: refused
  };
  const Caso casos[] = {
      {"sob HOME, com as pastas que faltam",
       {{"HOME", casa}},
       nullptr,
       "casa/.local/share/zelvo",
       "casa/.cache/zelvo"},
      {"sob XDG_DATA_HOME e XDG_CACHE_HOME",
       {{"HOME", casa},
        {"XDG_DATA_HOME", (base / "dados").string()},
        {"XDG_CACHE_HOME", (base / "cache").string()}},
       nullptr,
       "dados/zelvo",
       "cache/zelvo"},
      {"XDG relativos não valem",
       {{"HOME", casa}, {"XDG_DATA_HOME", "dados"}, {"XDG_CACHE_HOME", "cache"}},
       nullptr,
       "casa/.local/share/zelvo",
       "casa/.cache/zelvo"},
      {"pastas de antes, abertas a todos",
       {{"HOME", casa}},
       [](const std::filesystem::path& b) {
         for (const char* p : {"casa/.local/share/zelvo", "casa/.cache/zelvo"}) {
           // The umask can narrow the mode given at creation, so chmod sets 0755 afterwards.
           std::filesystem::create_directories(b / p);
           ::chmod((b / p).c_str(), 0755);
         }
       },
       "casa/.local/share/zelvo",
       "casa/.cache/zelvo"},
      {"um link no lugar da pasta",
       {{"HOME", casa}},
       [](const std::filesystem::path& b) {
         // Kept outside casa, so its mode can show whether the link was followed.
         std::filesystem::create_directories(b / "outra");
         ::chmod((b / "outra").c_str(), 0755);
         std::filesystem::create_directories(b / "casa/.cache");
         // Only the cache folder is a link, yet the whole call must fail.
         std::filesystem::create_directory_symlink(b / "outra", b / "casa/.cache/zelvo");
       },
       "",
       ""},
  };
  for (const auto& c : casos) {
    // Removing a folder that does not exist is no error, so the first case passes here too.
    std::filesystem::remove_all(base / "casa");
    if (c.preparar != nullptr) c.preparar(base.caminho());
    auto pastas = pastas_com(c.ambiente);
    if (c.dados.empty()) {
      ASSERT_FALSE(pastas.has_value()) << c.nome;
      EXPECT_EQ(modo(base / "outra"), 0755u) << c.nome;
      continue;
    }
    ASSERT_TRUE(pastas.has_value()) << c.nome << ": " << pastas.error();
    EXPECT_EQ(pastas->dados, base.caminho() / c.dados) << c.nome;
    EXPECT_EQ(pastas->cache, base.caminho() / c.cache) << c.nome;
    for (const auto& p : {pastas->dados, pastas->cache}) {
      EXPECT_EQ(modo(p), 0700u) << c.nome << ": " << p;
    }
  }
}

}  // namespace
}  // namespace zelvo
