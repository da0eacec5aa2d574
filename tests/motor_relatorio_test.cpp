/*
 * Checks how a cycle's report is put into text: the one-line summary, the quoting of strings in
 * its lists, the notes on undecided terms, and which HTTP statuses count as a refusal. The reports
 * are filled in by hand, with no database or network. Results are compared with whole literal
 * strings, so a change of wording, spacing or escaping shows up here.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "zelvo/motor/relatorio.hpp"

namespace zelvo {
namespace {

// Keeps the phase's pairing: a new find carries a stored record, a repeat does not.
Achado achado(bool repetido) {
  Achado a;
  a.candidato.titulo = "x";
  if (!repetido) a.gravado = AlertaGravado{};
  a.repetido = repetido;
  return a;
}

TEST(LinhaResumo, RelatorioVazio) {
  EXPECT_EQ(linha_resumo(Relatorio{}),
            "canais ok 0/0 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0)");
}

TEST(LinhaResumo, ContaLidosFalhasDescansoEAchadosNovos) {
  Relatorio r;
  r.lidos = {"canalum", "canaldois"};
  r.falhas = {{"canaltres", "HTTP 429 em https://t.me/s/canaltres"},
              {"@ruim", "\"@ruim\" não é um canal público do Telegram (use t.me/nome ou @nome)"}};
  r.descansando = {"canalquatro"};
  r.posts_novos = 7;
  r.achados = {achado(false), achado(true), achado(false)};
  // The total of 5 is two read, two failed and one resting. Of three finds one is a repeat, hence
  // 2 new. Quotes inside a message come out escaped.
  EXPECT_EQ(linha_resumo(r),
            "canais ok 2/5 | falhas [(\"canaltres\", \"HTTP 429 em https://t.me/s/canaltres\"), "
            "(\"@ruim\", \"\\\"@ruim\\\" não é um canal público do Telegram (use t.me/nome ou "
            "@nome)\")] | descansando [\"canalquatro\"] | posts novos 7 | achados 3 (novos 2)");
}

TEST(LinhaResumo, SoRepetidosDaoZeroNovos) {
  Relatorio r;
  r.lidos = {"pelando:tv 4k"};
  r.achados = {achado(true), achado(true)};
  EXPECT_EQ(linha_resumo(r),
            "canais ok 1/1 | falhas [] | descansando [] | posts novos 0 | achados 2 (novos 0)");
}

// Terms that could not be read are noted once per monitor and term, under the monitor's name cut
// as every quoted value is; they are no source, and the summary line's counts leave them out.
TEST(AnotarIndecididos, UmaVezPorMonitorETermoForaDasContas) {
  MonitorCfg fone;
  // The outer spaces must be gone in the note.
  fone.nome = "  Fone  ";
  MonitorCfg longo;
  longo.nome = std::string(150, 'x');
  Relatorio r;
  r.lidos = {"canalum"};
  anotar_indecididos(r, fone, {{"re:(a+)+b"}, {"re:(a+)+c"}});
  // Same monitor and term as before, so nothing is added. The next call has the same term under
  // another monitor and is kept; the empty list adds nothing. Three notes remain.
  anotar_indecididos(r, fone, {{"re:(a+)+b"}});
  anotar_indecididos(r, longo, {{"re:(a+)+b"}});
  anotar_indecididos(r, fone, {});
  const std::string msg_b = TermoIndecidido{"re:(a+)+b"}.mensagem();
  EXPECT_EQ(r.termos_indecididos, (std::vector<std::pair<std::string, std::string>>{
                                      {"monitor Fone", msg_b},
                                      {"monitor Fone", TermoIndecidido{"re:(a+)+c"}.mensagem()},
                                      {"monitor " + std::string(100, 'x') + "…", msg_b}}));
  EXPECT_EQ(linha_resumo(r),
            "canais ok 1/1 | falhas [] | descansando [] | posts novos 0 | achados 0 (novos 0)");
}

TEST(TextoNaLista, EscapaComoNasListasDoResumo) {
  struct Caso {
    std::string entrada;
    std::string esperado;
  };
  const Caso casos[] = {
      {"", "\"\""},
      {"simples", "\"simples\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"l1\nl2\r\tfim", "\"l1\\nl2\\r\\tfim\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"ação é ótima 🔥", "\"ação é ótima 🔥\""},
      {"a\u00a0b", "\"a\\u{a0}b\""},                  // a space other than the plain one
      {"zero\u200bwidth", "\"zero\\u{200b}width\""},  // formatting character
      {"linha\u2028sep", "\"linha\\u{2028}sep\""},
      {"priv\ue000", "\"priv\\u{e000}\""},
      {"{chaves}", "\"{chaves}\""},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(texto_na_lista(c.entrada), c.esperado) << c.entrada;
  }
}

TEST(TextoNaLista, TextoMalFormadoNaoQuebra) {
  // The byte 0xFF cannot occur in UTF-8; it is replaced by U+FFFD, whose encoding is EF BF BD.
  EXPECT_EQ(texto_na_lista("a\xff"), "\"a\xef\xbf\xbd\"");
}

TEST(StatusDeRecusa, SoQuatrocentosETresVinteENoveEQuinhentosETres) {
  for (std::uint16_t s : {403, 429, 503}) EXPECT_TRUE(status_de_recusa(s)) << s;
  // Other server errors are not refusals: 500, 502 and 504 give false although 503 gives true.
  for (std::uint16_t s : {200, 404, 500, 502, 504, 0}) EXPECT_FALSE(status_de_recusa(s)) << s;
}

}  // namespace
}  // namespace zelvo
