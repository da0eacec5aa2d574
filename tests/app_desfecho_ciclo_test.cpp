/*
 * Table-driven test of desfecho_do_ciclo, which turns what the phases of a cycle returned into one
 * result: a channel count, a failure list, a one-line summary and a database flag. Each case pairs
 * a hand-built FasesCiclo with the exact DesfechoCiclo expected, and the loop at the end compares
 * the two field by field. Summary texts are compared whole, so a change of wording, order or
 * separator breaks the cases.
 */
#include <gtest/gtest.h>

#include "zelvo/app/desfecho_ciclo.hpp"

namespace zelvo {
namespace {

using Falha = std::pair<std::string, std::string>;

// Fields not set here keep their defaults, which is why the expected summaries read "posts novos
// 0" and "achados 0 (novos 0)".
Relatorio relatorio(std::vector<std::string> lidos, std::vector<Falha> falhas = {},
                    std::vector<Falha> indecididos = {}) {
  Relatorio r;
  r.lidos = std::move(lidos);
  r.falhas = std::move(falhas);
  r.termos_indecididos = std::move(indecididos);
  return r;
}

// Both phases of the last case carry this same pair, and the result must hold it once.
const Falha TERMO{"monitor Fone", "a busca do termo \"re:x\" passou do limite num post"};

TEST(DesfechoDoCiclo, FalhasLinhasEContagensDasFasesEDosErros) {
  struct Caso {
    const char* nome;
    FasesCiclo fases;
    DesfechoCiclo esperado;
  };
  // canais_ok counts the first report alone: with a and b read there and pelando:tv in the second,
  // it is 2. The summary's total is read plus failed, so 2 read and 1 failed show as 2/3. An error
  // repeated in both phases gives one entry in falhas but still appears twice in resumo.
  const Caso casos[] = {
      {"nada rodou", {}, {0, {}, "nenhum canal cadastrado", false}},
      {"as duas fases",
       {relatorio({"a", "b"}, {{"c", "HTTP 429"}}), relatorio({"pelando:tv"}), {}, true, true},
       {2,
        {{"c", "HTTP 429"}},
        "canais ok 2/3 | falhas [(\"c\", \"HTTP 429\")] | descansando [] | posts novos 0 | "
        "achados 0 (novos 0) || canais ok 1/1 | falhas [] | descansando [] | posts novos 0 | "
        "achados 0 (novos 0)",
        false}},
      {"só a busca",
       {std::nullopt, relatorio({}), {}, false, true},
       {0,
        {},
        "canais ok 0/0 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0)",
        false}},
      {"o Telegram falha no banco e a busca segue",
       {std::nullopt, relatorio({"pelando:tv"}), {"disco cheio"}, true, true},
       {0,
        {{"banco", "disco cheio"}},
        "canais ok 1/1 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0) || "
        "erro no banco: disco cheio",
        true}},
      {"o mesmo erro nas duas fases é uma falha só",
       {std::nullopt, std::nullopt, {"disco cheio", "disco cheio"}, true, true},
       {0,
        {{"banco", "disco cheio"}},
        "erro no banco: disco cheio || erro no banco: disco cheio",
        true}},
      {"erros diferentes contam cada um",
       {std::nullopt, std::nullopt, {"disco cheio", "banco travado"}, true, true},
       {0,
        {{"banco", "disco cheio"}, {"banco", "banco travado"}},
        "erro no banco: disco cheio || erro no banco: banco travado",
        true}},
      {"arquivo trocado: nada rodou, mas não é falta de canal",
       {std::nullopt, std::nullopt, {"o arquivo foi apagado"}, false, false},
       {0, {{"banco", "o arquivo foi apagado"}}, "erro no banco: o arquivo foi apagado", true}},
      {"termo ilegível nas duas fases: uma vez, depois dos erros do banco",
       {relatorio({"a"}, {{"b", "HTTP 500"}}, {TERMO}),
        relatorio({"pelando:tv"}, {}, {TERMO}),
        {"disco cheio"},
        true,
        true},
       {1,
        {{"b", "HTTP 500"}, {"banco", "disco cheio"}, TERMO},
        "canais ok 1/2 | falhas [(\"b\", \"HTTP 500\")] | descansando [] | posts novos 0 | "
        "achados 0 (novos 0) || canais ok 1/1 | falhas [] | descansando [] | posts novos 0 | "
        "achados 0 (novos 0) || erro no banco: disco cheio || monitor Fone: a busca do termo "
        "\"re:x\" passou do limite num post",
        true}},
  };
  for (const Caso& c : casos) {
    const DesfechoCiclo d = desfecho_do_ciclo(c.fases);
    // EXPECT goes on after a mismatch, so one run shows all wrong fields, labelled with the case's
    // nome.
    EXPECT_EQ(d.canais_ok, c.esperado.canais_ok) << c.nome;
    EXPECT_EQ(d.falhas, c.esperado.falhas) << c.nome;
    EXPECT_EQ(d.resumo, c.esperado.resumo) << c.nome;
    EXPECT_EQ(d.falha_banco, c.esperado.falha_banco) << c.nome;
  }
}

}  // namespace
}  // namespace zelvo
