// The channel commands through the command door, on a real database file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/fontes/telegram.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;

// `escrever_string` appends the name with its quotes and escapes, so only the closing brace is
// left to add.
std::string nome_json(std::string_view nome) {
  std::string s = R"({"nome":)";
  json::escrever_string(s, nome);
  return s + "}";
}

// Each row comes back as its columns joined by `|`, such as `promo_br|1`. NOCASE puts `canaldois`
// before `CanalUm`; a plain byte order would put the names with capitals first.
std::vector<std::string> canais(AmbienteComandos& amb) {
  return amb.linhas("SELECT nome, ativo FROM canais ORDER BY nome COLLATE NOCASE");
}

TEST(Canais, AdicionarPorNomeArrobaOuLink) {
  AmbienteComandos amb;
  struct Caso {
    std::string digitado;
    std::string resposta;
  } casos[] = {
      {"promo_br", "promo_br"},
      {"  @Ofertas_Top ", "Ofertas_Top"},
      {"https://t.me/s/CanalUm", "CanalUm"},
      {"t.me/canaldois/123", "canaldois"},
      {"https://www.telegram.me/canaltres", "canaltres"},
  };
  // All the cases write to the same database, so the list checked after the loop holds the five
  // channels together. Each reply is a JSON string, hence the quotes around the expected name,
  // which keeps the case it was typed in.
  for (const Caso& c : casos) {
    auto r = amb.chamar("adicionar_canal", nome_json(c.digitado));
    ASSERT_TRUE(r) << c.digitado << ": " << r.error();
    EXPECT_EQ(*r, "\"" + c.resposta + "\"");
  }
  EXPECT_EQ(canais(amb), (std::vector<std::string>{"canaldois|1", "canaltres|1", "CanalUm|1",
                                                   "Ofertas_Top|1", "promo_br|1"}));
}

TEST(Canais, ReadicionarEmOutraCaixaReligaEGuardaONome) {
  AmbienteComandos amb;
  amb.executar_sql(
      "INSERT INTO canais (nome, ativo, ultimo_post, ultimo_erro) VALUES ('Promo_BR', 0, 41, "
      "'falhou')");
  // The stored row is found without regard to case and switched on again, 0 to 1. Its spelling,
  // last post 41 and last error stay as they were, while the reply gives the name as it was just
  // typed, not as stored.
  auto r = amb.chamar("adicionar_canal", nome_json("@promo_br"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"("promo_br")");
  EXPECT_EQ(amb.linhas("SELECT nome, ativo, ultimo_post, ultimo_erro FROM canais"),
            std::vector<std::string>{"Promo_BR|1|41|falhou"});
}

TEST(Canais, NomesRecusadosNaoEscrevemNada) {
  AmbienteComandos amb;
  auto r = amb.chamar("adicionar_canal", nome_json("abc"));
  ASSERT_FALSE(r);
  // The expected text is taken from `normalizar_canal` itself, so the command must pass it on
  // unchanged, and a new wording there needs no edit here.
  EXPECT_EQ(r.error(), normalizar_canal("abc").error().texto());
  EXPECT_TRUE(r.error().starts_with("\"abc\" ")) << r.error();
  for (const char* nome : {"", "   ", "1canal", "joinchat", "https://example.com/canalbom",
                           "canal-com-traco", "@", "t.me/", "um_nome_de_canal_longo_demais_xyz"}) {
    auto recusa = amb.chamar("adicionar_canal", nome_json(nome));
    ASSERT_FALSE(recusa) << nome;
    EXPECT_EQ(recusa.error(), normalizar_canal(nome).error().texto()) << nome;
  }
  EXPECT_EQ(canais(amb), std::vector<std::string>{});
  // The name is checked before the lock, so a broken connection does not change the answer.
  amb.envenenar_conexao();
  // If the lock came first, this would answer `banco indisponível`, as the valid name does in the
  // last test.
  auto envenenado = amb.chamar("adicionar_canal", nome_json("abc"));
  ASSERT_FALSE(envenenado);
  EXPECT_EQ(envenenado.error(), normalizar_canal("abc").error().texto());
}

TEST(Canais, RemoverEAtivarPeloNomeRecebido) {
  AmbienteComandos amb;
  ASSERT_TRUE(amb.chamar("adicionar_canal", nome_json("promo_br")));
  ASSERT_TRUE(amb.chamar("adicionar_canal", nome_json("outro_canal")));

  // The reply says whether a channel was found, not its new state: switching `promo_br` off
  // answers true. Case is ignored in the match.
  EXPECT_EQ(*amb.chamar("ativar_canal", R"({"nome":"PROMO_BR","ativo":false})"), "true");
  EXPECT_EQ(*amb.chamar("ativar_canal", R"({"nome":"nenhum_assim","ativo":false})"), "false");
  // No trimming and no at sign dropped here.
  EXPECT_EQ(*amb.chamar("ativar_canal", R"({"nome":" outro_canal","ativo":false})"), "false");
  // `outro_canal` is still on, which shows that the name with a leading space matched nothing.
  EXPECT_EQ(canais(amb), (std::vector<std::string>{"outro_canal|1", "promo_br|0"}));

  // `adicionar_canal` would accept this at sign, but here it is part of the name and matches
  // nothing. The second removal of `PROMO_BR` answers false as well, since the row is gone by
  // then; neither is an error.
  EXPECT_EQ(*amb.chamar("remover_canal", nome_json("@promo_br")), "false");
  EXPECT_EQ(*amb.chamar("remover_canal", nome_json("PROMO_BR")), "true");
  EXPECT_EQ(*amb.chamar("remover_canal", nome_json("PROMO_BR")), "false");
  EXPECT_EQ(canais(amb), std::vector<std::string>{"outro_canal|1"});
}

TEST(Canais, ListaEmOrdemSemCaixa) {
  AmbienteComandos amb;
  EXPECT_EQ(*amb.chamar("listar_canais"), "[]");
  // The rows go in out of order, and `Bcd_1` starts with a capital: a byte order would list it
  // first, while the expected order is abc, Bcd, cde. NULL columns must appear as null members,
  // not be left out.
  amb.executar_sql(
      "INSERT INTO canais (nome, ativo, ultimo_post, ultima_leitura, ultimo_erro, descanso_ate) "
      "VALUES ('cde_1', 1, NULL, NULL, NULL, NULL), ('Bcd_1', 0, 77, '2026-03-01T12:00:05Z', "
      "'HTTP 429', '2026-03-01T12:30:00Z'), ('abc_1', 1, NULL, NULL, NULL, NULL)");
  auto r = amb.chamar("listar_canais");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, R"([{"nome":"abc_1","ativo":true,"ultimo_post":null,"ultima_leitura":null,)"
                R"("ultimo_erro":null,"descanso_ate":null},)"
                R"({"nome":"Bcd_1","ativo":false,"ultimo_post":77,)"
                R"("ultima_leitura":"2026-03-01T12:00:05Z","ultimo_erro":"HTTP 429",)"
                R"("descanso_ate":"2026-03-01T12:30:00Z"},)"
                R"({"nome":"cde_1","ativo":true,"ultimo_post":null,"ultima_leitura":null,)"
                R"("ultimo_erro":null,"descanso_ate":null}])");
}

TEST(Canais, ConexaoEnvenenadaENenhumaChamadaAoShell) {
  AmbienteComandos amb;
  ASSERT_TRUE(amb.chamar("adicionar_canal", nome_json("promo_br")));
  ASSERT_TRUE(amb.chamar("listar_canais"));
  // These calls are checked for success only. The channel is already on, and `x_nada` below does
  // not exist, so commands that change nothing are covered by the checks that follow too.
  ASSERT_TRUE(amb.chamar("ativar_canal", R"({"nome":"promo_br","ativo":true})"));
  ASSERT_TRUE(amb.chamar("remover_canal", nome_json("x_nada")));
  // The channel commands neither touch the shell nor wake the watcher, and leave the lock free.
  EXPECT_EQ(amb.app().chamadas().size(), 0u);
  EXPECT_EQ(amb.mensagens_vigia(), std::vector<AvisoVigia>{});
  EXPECT_FALSE(amb.estado().conexao.ocupada());

  amb.envenenar_conexao();
  // `adicionar_canal` needs a valid name here, since a bad one would be refused before the
  // connection is tried.
  const std::pair<std::string, std::string> chamadas[] = {
      {"listar_canais", "{}"},
      {"adicionar_canal", nome_json("promo_br")},
      {"remover_canal", nome_json("promo_br")},
      {"ativar_canal", R"({"nome":"promo_br","ativo":false})"},
  };
  for (const auto& [comando, args] : chamadas) {
    auto r = amb.chamar(comando, args);
    ASSERT_FALSE(r) << comando;
    EXPECT_EQ(r.error(), "banco indisponível") << comando;
  }
  // The removal and the switch-off were both refused, so the channel is still there and still on.
  EXPECT_EQ(canais(amb), std::vector<std::string>{"promo_br|1"});
}

}  // namespace
}  // namespace zelvo
