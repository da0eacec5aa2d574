// The monitor commands through the command door, on a real database file.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/app/respostas.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/testes/comandos.hpp"

namespace zelvo {
namespace {

using testes::AmbienteComandos;

// A product form with one term and a minimum discount; `extra` holds further members (each
// followed by a comma). They come last, so they replace the defaults of the same key: of a
// repeated key the later value stays.
std::string form(std::string_view extra = "", std::string_view nome = "TV") {
  return fmt::format(
      R"({{"form":{{"nome":"{}","tipo":"produto","ativo":true,"algum":"tv",)"
      R"("desconto_min_pct":10,"avisar_horario_marcado":true,"buscar_lojas":true,{}"fim":0}}}})",
      nome, extra);
}

std::int64_t salvar(AmbienteComandos& amb, std::string_view extra = "",
                    std::string_view nome = "TV") {
  auto r = amb.chamar("salvar_monitor", form(extra, nome));
  EXPECT_TRUE(r) << r.error();
  return r ? std::stoll(*r) : 0;
}

std::string ok(const ResultadoComando& r) {
  EXPECT_TRUE(r) << r.error();
  return r ? *r : std::string();
}

TEST(Monitores, LojasEListasVazias) {
  AmbienteComandos amb;
  EXPECT_EQ(ok(amb.chamar("lojas")), json_lojas());
  EXPECT_EQ(ok(amb.chamar("listar_monitores")), "[]");
  EXPECT_EQ(ok(amb.chamar("buscas_dos_monitores")), "[]");
}

TEST(Monitores, SalvarRegravarRemover) {
  AmbienteComandos amb;
  const std::int64_t id = salvar(amb);
  ASSERT_GT(id, 0);
  // The same form with its id replaces the row: same id, one row, new content.
  EXPECT_EQ(salvar(amb, fmt::format(R"("id":{},"nota":"segunda",)", id)), id);
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM monitores"), std::vector<std::string>{"1"});
  auto lista = ok(amb.chamar("listar_monitores"));
  EXPECT_EQ(lista, fmt::format(R"([{{"id":{},"nome":"TV","tipo":"produto","ativo":true,)"
                               R"("casamento":{{"algum":["tv"],"todos":[],"nenhum":[]}},)"
                               R"("preco_max":null,"desconto_min_pct":10,"cupom_min_reais":null,)"
                               R"("cupom_min_pct":null,"lojas":[],"avisar_horario_marcado":true,)"
                               R"("nota":"segunda","buscar_lojas":true,"busca":""}}])",
                               id));

  EXPECT_EQ(ok(amb.chamar("remover_monitor", fmt::format(R"({{"id":{},"x":1}})", id))), "true");
  EXPECT_EQ(ok(amb.chamar("remover_monitor", fmt::format(R"({{"id":{}}})", id))), "false");
  EXPECT_EQ(ok(amb.chamar("listar_monitores")), "[]");

  // A deleted id and a negative one name no stored monitor.
  for (std::int64_t outro : {id, std::int64_t{-3}}) {
    auto r = amb.chamar("salvar_monitor", form(fmt::format(R"("id":{},)", outro)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), fmt::format("monitor #{} não existe", outro));
  }
  EXPECT_EQ(amb.linhas("SELECT count(*) FROM monitores"), std::vector<std::string>{"0"});
}

TEST(Monitores, AtivarReescreveSempre) {
  AmbienteComandos amb;
  const std::int64_t a = salvar(amb, "", "A");
  const std::int64_t b = salvar(amb, "", "B");
  amb.executar_sql("UPDATE monitores SET atualizado_em = '2000-01-01T00:00:00Z'");

  EXPECT_EQ(ok(amb.chamar("ativar_monitor", fmt::format(R"({{"id":{},"ativo":false}})", b))),
            "null");
  auto cfg = ler_monitor(amb.lateral(), b);
  ASSERT_TRUE(cfg);
  EXPECT_FALSE(cfg->ativo);
  EXPECT_TRUE(ler_monitor(amb.lateral(), a)->ativo);
  // The current value is written again all the same.
  EXPECT_EQ(ok(amb.chamar("ativar_monitor", fmt::format(R"({{"id":{},"ativo":true}})", a))),
            "null");
  EXPECT_EQ(amb.linhas("SELECT id FROM monitores WHERE atualizado_em = '2000-01-01T00:00:00Z'"),
            std::vector<std::string>{});

  auto inexistente = amb.chamar("ativar_monitor", R"({"id":99,"ativo":true})");
  ASSERT_FALSE(inexistente);
  EXPECT_EQ(inexistente.error(), "monitor #99 não existe");

  // An argument that does not read leaves the monitor as it was.
  EXPECT_FALSE(amb.chamar("ativar_monitor", fmt::format(R"({{"id":{},"ativo":1}})", a)));
  EXPECT_TRUE(ler_monitor(amb.lateral(), a)->ativo);

  // A stored monitor that no longer validates is refused and stays unchanged.
  amb.executar_sql(fmt::format(
      "UPDATE monitores SET cfg = json_set(cfg, '$.casamento.algum', json('[]')) WHERE id = {}",
      a));
  const auto antes = amb.linhas("SELECT cfg, atualizado_em FROM monitores ORDER BY id");
  auto invalido = amb.chamar("ativar_monitor", fmt::format(R"({{"id":{},"ativo":false}})", a));
  ASSERT_FALSE(invalido);
  EXPECT_EQ(invalido.error(),
            "monitor inválido: monitor de produto precisa de pelo menos um termo em 'algum' ou "
            "'todos'");
  EXPECT_EQ(amb.linhas("SELECT cfg, atualizado_em FROM monitores ORDER BY id"), antes);
}

TEST(Monitores, JsonCorrompidoFalhaAsListas) {
  AmbienteComandos amb;
  salvar(amb);
  const std::int64_t b = salvar(amb, "", "B");
  amb.executar_sql(fmt::format("UPDATE monitores SET cfg = '{{\"nome\":' WHERE id = {}", b));
  for (const char* comando : {"listar_monitores", "buscas_dos_monitores"}) {
    auto r = amb.chamar(comando);
    ASSERT_FALSE(r) << comando;
    EXPECT_TRUE(r.error().starts_with(fmt::format("monitor #{} gravado com JSON inválido: ", b)))
        << r.error();
  }
  auto r = amb.chamar("ativar_monitor", R"({"id":1,"ativo":false})");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("monitor #")) << r.error();
}

TEST(Monitores, PreviaDaBusca) {
  AmbienteComandos amb;
  struct Caso {
    std::string extra;
    std::string resposta;
  } casos[] = {
      {"", R"("tv")"},
      {R"("busca":"  Smart TV 55\" 4K  ",)", R"("Smart TV 55 4K")"},
      {R"("todos":"samsung",)", R"("samsung tv")"},
      {R"("algum":"re:^x",)", R"("TV")"},
      {R"("tipo":"cupom",)", "null"},
      {R"("ativo":false,)", "null"},
      {R"("buscar_lojas":false,)", "null"},
      {R"("preco_max":"doze",)", "null"},
      {R"("desconto_min_pct":0,)", "null"},
      // The search text takes no store condition into account: a form the store would refuse
      // still has a preview.
      {R"("desconto_min_pct":null,)", R"("tv")"},
  };
  for (const Caso& c : casos) {
    const std::string args = form(c.extra);
    SCOPED_TRACE(args);
    EXPECT_EQ(ok(amb.chamar("previa_busca", args)), c.resposta);
  }
  EXPECT_EQ(amb.app().chamadas().size(), 0u);
}

TEST(Monitores, BuscasDeCadaMonitorEmOrdem) {
  AmbienteComandos amb;
  std::string esperado = "[";
  for (int k = 1; k <= 25; ++k) {
    const std::string extra = k % 5 == 1   ? R"("tipo":"cupom",)"
                              : k % 5 == 2 ? R"("ativo":false,)"
                              : k % 5 == 3 ? R"("buscar_lojas":false,)"
                                           : fmt::format(R"("busca":"item {}",)", k);
    auto r = amb.chamar("salvar_monitor", form(extra));
    ASSERT_TRUE(r) << r.error();
    if (k % 5 == 4 || k % 5 == 0) {
      if (esperado.size() > 1) esperado += ',';
      esperado += fmt::format(R"([{},"item {}"])", *r, k);
    }
  }
  esperado += ']';
  EXPECT_EQ(ok(amb.chamar("buscas_dos_monitores")), esperado);
}

TEST(Monitores, ConexaoEnvenenada) {
  AmbienteComandos amb;
  const std::int64_t id = salvar(amb);
  amb.envenenar_conexao();
  const std::pair<std::string, std::string> chamadas[] = {
      {"listar_monitores", "{}"},         {"buscas_dos_monitores", "{}"},
      {"remover_monitor", R"({"id":1})"}, {"ativar_monitor", R"({"id":1,"ativo":false})"},
      {"salvar_monitor", form()},
  };
  for (const auto& [comando, args] : chamadas) {
    auto r = amb.chamar(comando, args);
    ASSERT_FALSE(r) << comando;
    EXPECT_EQ(r.error(), "banco indisponível") << comando;
  }
  // The form is converted before the lock is taken.
  auto dinheiro = amb.chamar("salvar_monitor", form(R"("preco_max":"abc",)"));
  ASSERT_FALSE(dinheiro);
  EXPECT_EQ(dinheiro.error(), "Preço máximo: \"abc\" não é um valor em reais (ex.: 239,90)");
  // Neither of these two needs the database.
  EXPECT_EQ(ok(amb.chamar("lojas")), json_lojas());
  EXPECT_EQ(ok(amb.chamar("previa_busca", form())), R"("tv")");
  EXPECT_TRUE(ler_monitor(amb.lateral(), id));
}

}  // namespace
}  // namespace zelvo
