// The watcher and settings commands through the command door, on a real database file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;
using testes::Chamada;

// Reads through the side connection, so it still works when the commands' own connection is
// poisoned. An absent key gives nullopt; a failed read gives nullopt too, but also fails the test
// through the EXPECT.
std::optional<std::string> config(AmbienteComandos& amb, std::string_view chave) {
  auto v = ler_config(amb.lateral(), chave);
  EXPECT_TRUE(v.has_value());
  return v ? *v : std::nullopt;
}

// Stores a value directly, past the commands' own checks, so a test can plant a sound that
// `definir_som` would refuse. The ASSERT ends just this helper: the calling test goes on after a
// failed write.
void gravar(AmbienteComandos& amb, std::string_view chave, std::string_view valor) {
  ASSERT_TRUE(em_transacao(amb.lateral(), [&](Transacao& t) {
                return gravar_config(t, chave, valor);
              }).has_value());
}

// Builds the last four fields and the closing brace of the status JSON. It starts with a comma, so
// it can follow `STATUS_VAZIO` or be matched with `ends_with`. The path goes in unescaped, so it
// must hold no quote or backslash.
std::string fim_do_status(bool windows, const std::string& banco, std::string_view som,
                          bool bandeja = true) {
  return fmt::format(R"(,"iniciar_com_windows":{},"banco":"{}","som":"{}","bandeja":{}}})", windows,
                     banco, som, bandeja);
}

// The status before any watcher has written one, left open without its closing brace:
// `fim_do_status` must follow. The same text is expected when the watcher's status lock is
// poisoned.
const std::string STATUS_VAZIO =
    R"({"rodando":false,"pausado":false,"intervalo_min":0,"ultima":null,"proxima":null,)"
    R"("resumo":"","canais_ok":0,"falhas":[],"novos_na_ultima":0,"busca_ativa":false,)"
    R"("busca_intervalo_min":0,"busca_ultima":null)";

TEST(Status, AntesDoVigiaEOSomEmVigor) {
  AmbienteComandos amb;
  const std::string banco = amb.caminho().string();
  // No sound is stored yet, and the answer is already "plim".
  EXPECT_EQ(amb.chamar("status"), STATUS_VAZIO + fim_do_status(false, banco, "plim"));
  struct Caso {
    std::optional<std::string> gravado;
    std::string_view som;
  };
  // The stored name must match exactly: "Sino" with a capital, an empty text and the unknown
  // "tambor" all read as "plim", while "nenhum" is a valid choice and stays.
  const std::vector<Caso> casos = {
      {"sino", "sino"}, {"nenhum", "nenhum"}, {"plim", "plim"},
      {"Sino", "plim"}, {"", "plim"},         {"tambor", "plim"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.gravado.value_or("<nada>"));
    gravar(amb, "som_alerta", *caso.gravado);
    auto r = amb.chamar("status");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->ends_with(fim_do_status(false, banco, caso.som))) << *r;
  }
}

TEST(Status, CopiaOVigiaEConsultaOInicioComOSistema) {
  AmbienteComandos amb;
  using namespace std::chrono;
  const Instante base(sys_days{year{2026} / 3 / 1} + hours{12} + seconds{5});
  {
    // The guard lives in this inner block so that the lock is free again before `status` is
    // called, which needs it to copy these fields.
    auto s = amb.estado().status_vigia->travar();
    ASSERT_TRUE(s.has_value());
    Status& st = **s;
    st.rodando = true;
    st.intervalo_min = 2;
    st.ultima = base;
    // The fraction is printed in groups of digits: 123,456,700 ns gives ".123456700", the 250 ms
    // below give ".250", and the whole second of `base` gives none.
    st.proxima = base + nanoseconds(123'456'700);
    st.resumo = "3 canais, 1 novo";
    st.canais_ok = 3;
    // Each failure is a pair and comes out as a two-item JSON array. The inner quotes must be
    // escaped in the answer, and the accented letter stays as it is.
    st.falhas = {{"@canal", "sem prévia \"pública\""}};
    st.novos_na_ultima = 1;
    st.busca_ativa = true;
    st.busca_intervalo_min = 30;
    st.busca_ultima = base + milliseconds(250);
  }
  // The start with the system is not part of `Status`: the command asks the application for it on
  // each call, so it is switched on here and not in the block above.
  ASSERT_TRUE(amb.app().ativar_inicio_sistema().has_value());
  const std::string esperado =
      R"({"rodando":true,"pausado":false,"intervalo_min":2,"ultima":"2026-03-01T12:00:05Z",)"
      R"("proxima":"2026-03-01T12:00:05.123456700Z","resumo":"3 canais, 1 novo","canais_ok":3,)"
      R"("falhas":[["@canal","sem prévia \"pública\""]],"novos_na_ultima":1,"busca_ativa":true,)"
      R"("busca_intervalo_min":30,"busca_ultima":"2026-03-01T12:00:05.250Z")" +
      fim_do_status(true, amb.caminho().string(), "plim");
  EXPECT_EQ(amb.chamar("status"), esperado);
  // A facility that cannot answer reads as off.
  amb.app().falha_inicio_sistema = "sem acesso";
  auto r = amb.chamar("status");
  ASSERT_TRUE(r) << r.error();
  EXPECT_NE(r->find(R"("iniciar_com_windows":false)"), std::string::npos);
  // Where no tray shows the icon the page says how else to quit.
  amb.app().com_bandeja = false;
  r = amb.chamar("status");
  ASSERT_TRUE(r) << r.error();
  // The simulated failure is still in force, so the tail expects both the start with the system
  // and the tray as false.
  EXPECT_TRUE(r->ends_with(fim_do_status(false, amb.caminho().string(), "plim", false))) << *r;
}

// Poisons the two locks one after the other. `status` must answer each time, replacing just what
// the poisoned lock protects: first the watcher's fields, then the sound as well.
TEST(Status, TravasEnvenenadasAindaRespondem) {
  AmbienteComandos amb;
  gravar(amb, "som_alerta", "sino");
  {
    auto s = amb.estado().status_vigia->travar();
    ASSERT_TRUE(s.has_value());
    (**s).rodando = true;
    (**s).resumo = "meio escrito";
  }
  // The guard is destroyed while the exception unwinds, which is what poisons the lock. The catch
  // has to be inside the thread, since an exception leaving it would end the process, and the join
  // makes sure the lock is poisoned before the next call.
  std::thread([&] {
    try {
      auto s = amb.estado().status_vigia->travar();
      throw std::runtime_error("falha simulada");
    } catch (const std::runtime_error&) {
    }
  }).join();
  const std::string banco = amb.caminho().string();
  // The half-written `rodando` and `resumo` are not shown: the whole watcher part falls back to
  // the empty status. The sound comes from the database, so "sino" is still read.
  EXPECT_EQ(amb.chamar("status"), STATUS_VAZIO + fim_do_status(false, banco, "sino"));
  amb.envenenar_conexao();
  // With the connection unusable the sound reads as "nenhum", not as the default "plim" given for
  // an absent or unknown value.
  EXPECT_EQ(amb.chamar("status"), STATUS_VAZIO + fim_do_status(false, banco, "nenhum"));
}

TEST(Status, CaminhoQueNaoEUtf8VemComSubstituto) {
  AmbienteComandos amb;
  // The bytes 0xFF and 0xFE never occur in UTF-8. Each becomes one replacement character, so the
  // answer remains valid JSON text and the rest of the path is kept.
  amb.estado().caminho_banco = "/dados/zelvo-\xff\xfe/zelvo.db";
  auto r = amb.chamar("status");
  ASSERT_TRUE(r) << r.error();
  EXPECT_NE(r->find(R"("banco":"/dados/zelvo-��/zelvo.db")"), std::string::npos) << *r;
}

// Every range and name check answers before the lock is taken: with the lock poisoned they still
// give their own text, and nothing is written or sent.
TEST(Ajustes, FaixasENomesAntesDeQualquerTrava) {
  struct Caso {
    std::string comando;
    std::string argumentos;
    std::string erro;
  };
  const std::string intervalo = "intervalo: use de 1 a 60 minutos";
  const std::string busca = "intervalo da busca: use de 15 a 1440 minutos";
  // The numbers sit just outside each range, plus the largest 64-bit value, which must get the
  // range text and not wrap or fail as unreadable. The search interval is checked even with the
  // search off. Sound names are neither trimmed nor case-folded, and the error repeats them as
  // received: " plim" leaves two spaces after the colon, and the JSON escape \n comes back as a
  // real line break.
  const std::vector<Caso> casos = {
      {"definir_intervalo", R"({"minutos":0})", intervalo},
      {"definir_intervalo", R"({"minutos":61})", intervalo},
      {"definir_intervalo", R"({"minutos":18446744073709551615})", intervalo},
      {"definir_busca_lojas", R"({"ligada":false,"intervaloMin":10})", busca},
      {"definir_busca_lojas", R"({"ligada":true,"intervaloMin":14})", busca},
      {"definir_busca_lojas", R"({"ligada":true,"intervaloMin":1441})", busca},
      {"definir_som", R"({"som":"Plim"})", "som desconhecido: Plim"},
      {"definir_som", R"({"som":" plim"})", "som desconhecido:  plim"},
      {"definir_som", R"({"som":"plim\n"})", "som desconhecido: plim\n"},
      {"definir_som", R"({"som":""})", "som desconhecido: "},
  };
  // The healthy pass shows that a refused value leaves no key behind; the poisoned pass shows that
  // the check comes first, as otherwise the answer would be "banco indisponível".
  for (bool envenenada : {false, true}) {
    AmbienteComandos amb;
    if (envenenada) amb.envenenar_conexao();
    for (const Caso& caso : casos) {
      SCOPED_TRACE(caso.comando + " " + caso.argumentos);
      EXPECT_EQ(amb.chamar(caso.comando, caso.argumentos), std::unexpected(caso.erro));
    }
    EXPECT_TRUE(amb.mensagens_vigia().empty());
    if (!envenenada) {
      for (const char* chave :
           {"intervalo_min", "busca_lojas", "busca_intervalo_min", "som_alerta"}) {
        EXPECT_EQ(config(amb, chave), std::nullopt) << chave;
      }
    }
  }
}

TEST(Ajustes, LimitesAceitosGravamEAcordamOVigia) {
  AmbienteComandos amb;
  // `definir_intervalo` answers with the minutes it accepted, while the other setting commands
  // here answer null.
  EXPECT_EQ(amb.chamar("definir_intervalo", R"({"minutos":1})"), "1");
  EXPECT_EQ(config(amb, "intervalo_min"), "1");
  EXPECT_EQ(amb.chamar("definir_intervalo", R"({"minutos":60})"), "60");
  EXPECT_EQ(config(amb, "intervalo_min"), "60");
  // Turning the search off still stores the interval sent with it. The switch itself is kept as
  // "0" or "1".
  EXPECT_EQ(amb.chamar("definir_busca_lojas", R"({"ligada":false,"intervaloMin":15})"), "null");
  EXPECT_EQ(config(amb, "busca_lojas"), "0");
  EXPECT_EQ(config(amb, "busca_intervalo_min"), "15");
  EXPECT_EQ(amb.chamar("definir_busca_lojas", R"({"ligada":true,"intervaloMin":1440})"), "null");
  EXPECT_EQ(config(amb, "busca_lojas"), "1");
  EXPECT_EQ(config(amb, "busca_intervalo_min"), "1440");
  // One message for each of the four accepted calls, although `definir_busca_lojas` writes two
  // keys. Reading the messages also empties the list, which the check after `definir_som` relies
  // on.
  EXPECT_EQ(amb.mensagens_vigia(), (std::vector<AvisoVigia>(4, AvisoVigia::ajustes_mudaram)));
  // The sound wakes nobody: the watcher reads it after each cycle.
  EXPECT_EQ(amb.chamar("definir_som", R"({"som":"nenhum"})"), "null");
  EXPECT_EQ(config(amb, "som_alerta"), "nenhum");
  EXPECT_TRUE(amb.mensagens_vigia().empty());
  auto r = amb.chamar("status");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->ends_with(R"("som":"nenhum","bandeja":true})")) << *r;
  EXPECT_FALSE(amb.estado().conexao.ocupada());
  // No tray, window or page was touched; `status` only asked about the start with the system and
  // the tray, with no lock held.
  for (const Chamada& c : amb.app().chamadas()) {
    // The fake application notes, at the moment of each call, whether the two locks were free, so
    // a call made under a lock shows up here even though the lock is released later.
    EXPECT_TRUE(c.tipo == "inicio_consultar" || c.tipo == "bandeja_consultar") << c.tipo;
    EXPECT_TRUE(c.conexao_livre && c.status_livre) << c.tipo;
  }
}

// The tray item is set with the lock free and before the watcher hears of it.
TEST(DefinirPausa, ItemDaBandejaDepoisOVigia) {
  AmbienteComandos amb;
  std::vector<std::vector<AvisoVigia>> mensagens_no_item;
  // Looks at the watcher's messages at the very moment the tray item is set. Reading takes them
  // away, so the message found after the command must have been sent later than the item.
  amb.app().ao_chamar = [&](const Chamada& c) {
    if (c.tipo == "item_pausa") mensagens_no_item.push_back(amb.mensagens_vigia());
  };
  for (bool pausado : {true, false}) {
    SCOPED_TRACE(pausado);
    EXPECT_EQ(amb.chamar("definir_pausa", fmt::format(R"({{"pausado":{}}})", pausado)), "null");
    EXPECT_EQ(config(amb, "pausado"), pausado ? "1" : "0");
    EXPECT_EQ(amb.mensagens_vigia(), std::vector<AvisoVigia>{AvisoVigia::ajustes_mudaram});
  }
  std::vector<Chamada> chamadas;
  for (const Chamada& c : amb.app().chamadas()) {
    // The pause also sends a "status" event to the pages; it is left out here to compare the tray
    // calls alone.
    if (c.tipo != "status") chamadas.push_back(c);
  }
  ASSERT_EQ(chamadas.size(), 2u);
  EXPECT_EQ(chamadas[0].carga, "1");
  EXPECT_EQ(chamadas[1].carga, "0");
  for (const Chamada& c : chamadas) {
    EXPECT_EQ(c.tipo, "item_pausa");
    EXPECT_TRUE(c.conexao_livre);
  }
  // Two empty lists, one for each command: no message had been sent when the item was set.
  EXPECT_EQ(mensagens_no_item, (std::vector<std::vector<AvisoVigia>>{{}, {}}));
}

// A cycle under way keeps the watcher from its next turn for as long as it lasts: the status
// says the stored choice as soon as the command answers, and the pages hear it.
TEST(DefinirPausa, OStatusDizAEscolhaNaHoraMesmoDuranteUmCiclo) {
  AmbienteComandos amb;
  using namespace std::chrono;
  const Instante base(sys_days{year{2026} / 3 / 1} + hours{12});
  {
    auto s = amb.estado().status_vigia->travar();
    ASSERT_TRUE(s.has_value());
    (**s).rodando = true;
    (**s).intervalo_min = 2;
    (**s).ultima = base;
    (**s).proxima = base + minutes{2};
  }
  // Resumed, the next time is the watcher's to say once the cycle is over.
  for (bool pausado : {true, false}) {
    SCOPED_TRACE(pausado);
    // The count is taken before the command so that exactly one new event can be required,
    // whatever came earlier.
    const auto antes = amb.app().contar("status");
    EXPECT_EQ(amb.chamar("definir_pausa", fmt::format(R"({{"pausado":{}}})", pausado)), "null");
    ASSERT_EQ(amb.app().contar("status"), antes + 1);
    const auto chamadas = amb.app().chamadas();
    // Searches from the end to get the newest event. The count checked above guarantees a match,
    // and `chamadas` must stay alive as long as `evento` points into it.
    const auto evento =
        std::ranges::find(chamadas | std::views::reverse, std::string("status"), &Chamada::tipo);
    EXPECT_TRUE(evento->status_livre && evento->conexao_livre);
    // The command replaces the stored 12:02 with null when pausing, and null remains after
    // resuming. The other watcher fields pass through unchanged.
    const std::string esperado = fmt::format(
        R"({{"rodando":true,"pausado":{},"intervalo_min":2,"ultima":"2026-03-01T12:00:00Z",)"
        R"("proxima":null,)",
        pausado);
    EXPECT_TRUE(evento->carga.starts_with(esperado)) << evento->carga;
    auto r = amb.chamar("status");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(r->starts_with(esperado)) << *r;
  }
  // A refused write says nothing new.
  ASSERT_TRUE(amb.lateral().conexao().executar("DROP TABLE config").has_value());
  const auto antes = amb.app().contar("status");
  EXPECT_FALSE(amb.chamar("definir_pausa", R"({"pausado":true})"));
  EXPECT_EQ(amb.app().contar("status"), antes);
}

TEST(EscanearAgora, MandaFalsoMesmoSemVigia) {
  AmbienteComandos amb;
  EXPECT_EQ(amb.chamar("escanear_agora"), "null");
  EXPECT_EQ(amb.mensagens_vigia(), std::vector<AvisoVigia>{AvisoVigia::escanear_agora});
  amb.encerrar_vigia();
  // With the receiver gone the message cannot be delivered, yet the command still answers null
  // instead of an error.
  EXPECT_EQ(amb.chamar("escanear_agora"), "null");
  // The settings are still written when nobody listens.
  EXPECT_EQ(amb.chamar("definir_pausa", R"({"pausado":true})"), "null");
  EXPECT_EQ(amb.chamar("definir_intervalo", R"({"minutos":5})"), "5");
  EXPECT_EQ(amb.chamar("definir_busca_lojas", R"({"ligada":true,"intervaloMin":20})"), "null");
  EXPECT_EQ(config(amb, "pausado"), "1");
  EXPECT_EQ(config(amb, "intervalo_min"), "5");
  EXPECT_EQ(config(amb, "busca_intervalo_min"), "20");
}

// One call of each command that writes a setting.
const std::pair<std::string_view, std::string_view> GRAVACOES_DE_AJUSTE[] = {
    {"definir_pausa", R"({"pausado":true})"},
    {"definir_intervalo", R"({"minutos":5})"},
    {"definir_busca_lojas", R"({"ligada":true,"intervaloMin":20})"},
    {"definir_som", R"({"som":"sino"})"},
};

TEST(Ajustes, ErroDoBancoNaoMexeNaBandejaNemNoVigia) {
  AmbienteComandos amb;
  // Dropped through the side connection, so the commands' lock stays healthy and the error comes
  // from SQLite itself, behind the "banco: " prefix.
  ASSERT_TRUE(amb.lateral().conexao().executar("DROP TABLE config").has_value());
  for (const auto& [comando, argumentos] : GRAVACOES_DE_AJUSTE) {
    SCOPED_TRACE(comando);
    const auto r = amb.chamar(comando, argumentos);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("banco: no such table: config")) << r.error();
  }
  EXPECT_TRUE(amb.mensagens_vigia().empty());
  // Only the pause's tick is set, to what is stored (nothing: not paused).
  std::vector<std::string> chamadas;
  for (const Chamada& c : amb.app().chamadas()) chamadas.push_back(c.tipo + " " + c.carga);
  EXPECT_EQ(chamadas, std::vector<std::string>{"item_pausa 0"});
  // With the settings table gone the sound in force still reads as the default.
  auto r = amb.chamar("status");
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->ends_with(R"("som":"plim","bandeja":true})")) << *r;
}

TEST(Ajustes, BancoEnvenenadoNaoGravaNemAvisa) {
  AmbienteComandos amb;
  amb.envenenar_conexao();
  for (const auto& [comando, argumentos] : GRAVACOES_DE_AJUSTE) {
    EXPECT_EQ(amb.chamar(comando, argumentos), std::unexpected(std::string("banco indisponível")))
        << comando;
  }
  EXPECT_TRUE(amb.mensagens_vigia().empty());
  // Unlike the missing table, a poisoned connection does not even reset the pause's tick.
  EXPECT_TRUE(amb.app().chamadas().empty());
  for (const char* chave : {"pausado", "intervalo_min", "busca_lojas", "som_alerta"}) {
    EXPECT_EQ(config(amb, chave), std::nullopt) << chave;
  }
  // Neither the scan nor the start with the system needs the database.
  EXPECT_EQ(amb.chamar("escanear_agora"), "null");
  EXPECT_EQ(amb.chamar("definir_inicio_windows", R"({"ligado":true})"), "true");
}

TEST(DefinirInicioWindows, LigaDesligaEConsulta) {
  AmbienteComandos amb;
  // Each call first switches and then asks the system, and the reply is what the system says.
  // Switching off what is already off still makes both calls.
  EXPECT_EQ(amb.chamar("definir_inicio_windows", R"({"ligado":false})"), "false");
  EXPECT_EQ(amb.chamar("definir_inicio_windows", R"({"ligado":true})"), "true");
  EXPECT_EQ(amb.chamar("definir_inicio_windows", R"({"ligado":false})"), "false");
  std::vector<std::string> tipos;
  for (const Chamada& c : amb.app().chamadas()) tipos.push_back(c.tipo);
  EXPECT_EQ(tipos,
            (std::vector<std::string>{"inicio_desativar", "inicio_consultar", "inicio_ativar",
                                      "inicio_consultar", "inicio_desativar", "inicio_consultar"}));
  // Here the failure reaches the caller with its own text, whereas `status` turns the same failure
  // into false.
  amb.app().falha_inicio_sistema = "autostart: sem permissão";
  EXPECT_EQ(amb.chamar("definir_inicio_windows", R"({"ligado":true})"),
            std::unexpected(std::string("autostart: sem permissão")));
}

}  // namespace
}  // namespace zelvo
