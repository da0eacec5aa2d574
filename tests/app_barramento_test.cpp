#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "zelvo/app/barramento.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"

namespace zelvo {
namespace {

// The session's bus is taken only from the session: its address, or a "bus" in a runtime folder
// that is the user's alone. A bus in a runtime folder that others may write could be another
// account's, and no bus at all would let GLib start one: both give a name in the private folder,
// where nobody else can start one.
TEST(EnderecoSemBarramento, SoOBarramentoDaPropriaSessao) {
  struct Caso {
    const char* nome;
    bool endereco;                        // DBUS_SESSION_BUS_ADDRESS set
    unsigned modo;                        // of the runtime folder
    bool bus;                             // a "bus" in it
    bool privada;                         // a private folder to point at
    std::optional<std::string> esperado;  // under the test folder; "": the path under a file
  };
  const Caso casos[] = {
      {"endereço da sessão", true, 0777, true, true, std::nullopt},
      {"bus na pasta da sessão só do usuário", false, 0700, true, true, std::nullopt},
      {"nenhum bus", false, 0700, false, true, "privada/sem-barramento"},
      {"bus numa pasta que outros podem gravar", false, 01777, true, true,
       "privada/sem-barramento"},
      {"bus numa pasta que outros podem ler", false, 0755, true, true, "privada/sem-barramento"},
      {"sem pasta privada", false, 01777, true, false, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    testes::PastaDeTeste base;
    std::filesystem::create_directory(base / "run");
    ::chmod((base / "run").c_str(), c.modo);
    if (c.bus) base.arquivo("run/bus", "");
    std::map<std::string, std::string> ambiente = {{"XDG_RUNTIME_DIR", (base / "run").string()},
                                                   {"XDG_CACHE_HOME", (base / "cache").string()}};
    if (c.endereco) ambiente["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/run/user/1000/bus";
    const auto ler = [&](std::string_view nome) -> std::optional<std::string> {
      auto it = ambiente.find(std::string(nome));
      if (it == ambiente.end()) return std::nullopt;
      return it->second;
    };
    auto privada = PastaPrivada::abrir(base / "privada");
    ASSERT_TRUE(privada.has_value()) << privada.error();
    const auto endereco = endereco_sem_barramento(ler, c.privada ? &*privada : nullptr);
    if (!c.esperado) {
      EXPECT_EQ(endereco, std::nullopt);
    } else if (c.esperado->empty()) {
      EXPECT_EQ(endereco, "unix:path=/dev/null/zelvo-sem-barramento");
    } else {
      EXPECT_EQ(endereco, "unix:path=" + (base / *c.esperado).string());
    }
  }
}

}  // namespace
}  // namespace zelvo
