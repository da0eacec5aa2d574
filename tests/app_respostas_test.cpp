/*
 * Pins the exact JSON text that the answer functions produce for stores, monitors, alerts,
 * channels, price research, status and popups. Most tests fill a struct, call one function and
 * compare the whole string, so a changed key order, a missing null or a different escape fails.
 * The escrever_ functions write one value into a json::Escritor that the caller reads with
 * resultado, while the json_ functions return finished text. The times used are built from T0 or
 * the epoch, so the results do not depend on the clock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "zelvo/app/popup.hpp"
#include "zelvo/app/respostas.hpp"

namespace zelvo {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A whole second, so a fraction in an expected text comes from what a test adds. Instante must
// hold nanoseconds, or the added 1ns below would not survive.
const Instante T0 = sys_days{2026y / 3 / 1} + 12h + 5s;

// The list is compared as one string, so the order of the stores counts as much as their names. A
// new store, or a changed slug or display name, has to be entered here too.
TEST(Respostas, LojasNaOrdemComNomesDeExibicao) {
  EXPECT_EQ(
      json_lojas(),
      R"([{"slug":"amazon","nome":"Amazon"},{"slug":"mercadolivre","nome":"Mercado Livre"},)"
      R"({"slug":"shopee","nome":"Shopee"},{"slug":"aliexpress","nome":"AliExpress"},)"
      R"({"slug":"magalu","nome":"Magalu"},{"slug":"kabum","nome":"KaBuM!"},)"
      R"({"slug":"casasbahia","nome":"Casas Bahia"},{"slug":"americanas","nome":"Americanas"},)"
      R"({"slug":"carrefour","nome":"Carrefour"},{"slug":"fastshop","nome":"Fast Shop"},)"
      R"({"slug":"decathlon","nome":"Decathlon"},{"slug":"netshoes","nome":"Netshoes"},)"
      R"({"slug":"centauro","nome":"Centauro"},{"slug":"nike","nome":"Nike"}])");
}

// The fraction takes three, six or nine digits, the shortest group that loses nothing. 123456700
// ns has seven significant digits, so it is written with nine, as .123456700, and a whole second
// gets no fraction or point.
TEST(Respostas, InstanteSoComFracaoQuandoHa) {
  struct Caso {
    Instante t;
    const char* texto;
  } casos[] = {
      {T0, R"("2026-03-01T12:00:05Z")"},
      {T0 + 250ms, R"("2026-03-01T12:00:05.250Z")"},
      {T0 + 123456us, R"("2026-03-01T12:00:05.123456Z")"},
      {T0 + 123456700ns, R"("2026-03-01T12:00:05.123456700Z")"},
      {T0 + 1ns, R"("2026-03-01T12:00:05.000000001Z")"},
      {Instante{}, R"("1970-01-01T00:00:00Z")"},
  };
  for (const Caso& c : casos) {
    // A writer gathers what is written to it, so each value gets a fresh one.
    json::Escritor e;
    escrever_instante(e, c.t);
    EXPECT_EQ(e.resultado(), c.texto);
  }
  json::Escritor e;
  // The overload for an optional time writes null when there is none, so the key stays present in
  // objects such as a channel never read.
  escrever_instante(e, std::optional<Instante>{});
  EXPECT_EQ(e.resultado(), "null");
}

TEST(Respostas, MonitorComTodasAsChavesNaOrdemGravada) {
  // Fields left alone show the defaults of MonitorCfg: type produto, active, searching stores, and
  // told of scheduled offers. Unset limits come out as null and empty lists as [], so a reader
  // finds the same keys in each monitor.
  MonitorCfg m;
  m.id = 7;
  m.nome = "TV \"55\"";
  m.casamento.algum = {"tv", "televisor"};
  m.preco_max = 299900;
  const MonitorCfg lista[] = {m};
  EXPECT_EQ(json_monitores(lista),
            R"([{"id":7,"nome":"TV \"55\"","tipo":"produto","ativo":true,)"
            R"("casamento":{"algum":["tv","televisor"],"todos":[],"nenhum":[]},)"
            R"("preco_max":299900,"desconto_min_pct":null,"cupom_min_reais":null,)"
            R"("cupom_min_pct":null,"lojas":[],"avisar_horario_marcado":true,"nota":"",)"
            R"("buscar_lojas":true,"busca":""}])");

  // Turns the defaults around: a negative id, the other type and the flags off. The store list
  // keeps its order and its repeated kabum, since the writer neither sorts nor removes duplicates.
  MonitorCfg c;
  c.id = -2;
  c.nome = "Cupons";
  c.tipo = TipoMonitor::cupom;
  c.ativo = false;
  c.cupom_min_reais = 5000;
  c.cupom_min_pct = 15;
  c.desconto_min_pct = 1;
  c.lojas = {Loja::kabum, Loja::amazon, Loja::kabum};
  c.avisar_horario_marcado = false;
  c.buscar_lojas = false;
  json::Escritor e;
  // Writes one object without the brackets that json_monitores puts around its list.
  escrever_monitor(e, c);
  EXPECT_EQ(e.resultado(),
            R"({"id":-2,"nome":"Cupons","tipo":"cupom","ativo":false,)"
            R"("casamento":{"algum":[],"todos":[],"nenhum":[]},"preco_max":null,)"
            R"("desconto_min_pct":1,"cupom_min_reais":5000,"cupom_min_pct":15,)"
            R"("lojas":["kabum","amazon","kabum"],"avisar_horario_marcado":false,"nota":"",)"
            R"("buscar_lojas":false,"busca":""})");
  // An empty list is still an array, not null or empty text.
  EXPECT_EQ(json_monitores({}), "[]");
}

TEST(Respostas, AlertaTituloAntesDoPrecoENulos) {
  // The first pass leaves price and store unset to show null, and the second fills them in the
  // same object. The line break in texto must be written as an escape, because JSON allows no raw
  // one inside a string.
  Alerta a;
  a.id = 12;
  a.monitor_id = 3;
  a.titulo = "Cupom 10%";
  a.motivo = "cupom ≥ 10%";
  a.link = "https://t.me/canal/5";
  a.origem = "@canal https://t.me/canal/5";
  a.texto = "linha 1\nlinha 2";
  a.criado_em = T0;
  const Alerta sem[] = {a};
  EXPECT_EQ(json_alertas(sem),
            R"([{"id":12,"monitor_id":3,"titulo":"Cupom 10%","preco":null,"motivo":"cupom ≥ 10%",)"
            R"("loja":null,"link":"https://t.me/canal/5","origem":"@canal https://t.me/canal/5",)"
            R"("texto":"linha 1\nlinha 2","criado_em":"2026-03-01T12:00:05Z","visto":false}])");

  a.preco = 22990;
  // The store of an alert is free text, here the display name, while a monitor's stores are
  // written as slugs.
  a.loja = "KaBuM!";
  a.visto = true;
  json::Escritor e;
  escrever_alerta(e, a);
  EXPECT_EQ(
      e.resultado(),
      R"({"id":12,"monitor_id":3,"titulo":"Cupom 10%","preco":22990,"motivo":"cupom ≥ 10%",)"
      R"("loja":"KaBuM!","link":"https://t.me/canal/5","origem":"@canal https://t.me/canal/5",)"
      R"("texto":"linha 1\nlinha 2","criado_em":"2026-03-01T12:00:05Z","visto":true})");
  EXPECT_EQ(json_alertas({}), "[]");
}

TEST(Respostas, CanalNuncaLidoELido) {
  // The four empty values are last post, last reading, last error and rest time, in that order,
  // and each becomes null. For the second channel, 30 minutes after T0 gives 12:30:05.
  Canal novo{"promo_BR", true, {}, {}, {}, {}};
  Canal lido{"ofertas", false, 98765, T0, "sem prévia pública", T0 + 30min};
  const Canal canais[] = {novo, lido};
  EXPECT_EQ(json_canais(canais),
            R"([{"nome":"promo_BR","ativo":true,"ultimo_post":null,"ultima_leitura":null,)"
            R"("ultimo_erro":null,"descanso_ate":null},)"
            R"({"nome":"ofertas","ativo":false,"ultimo_post":98765,)"
            R"("ultima_leitura":"2026-03-01T12:00:05Z","ultimo_erro":"sem prévia pública",)"
            R"("descanso_ate":"2026-03-01T12:30:05Z"}])");
}

TEST(Respostas, PesquisaGravadaPlanaComCusto) {
  // The fields of the inner pesquisa are written at the same level as id and custo_usd, with no
  // object of their own. Each source is an object that keeps its keys when price and date are
  // missing.
  PesquisaGravada g;
  g.id = 4;
  g.pesquisa.produto = "Fone XYZ";
  g.pesquisa.preco_alvo = 19990;
  g.pesquisa.preco_tipico = 24990;
  g.pesquisa.confianca = Confianca::media;
  g.pesquisa.justificativa = "visto a R$ 199,90 · duas lojas";
  g.pesquisa.fontes = {Fonte{"https://loja.example/fone", "Loja", 19990, "2026-02"},
                       Fonte{"https://b.example/x", "B", {}, {}}};
  // A whole cost keeps its decimal part: 1.0, not 1.
  g.custo_usd = 1.0;
  g.criado_em = T0;
  EXPECT_EQ(
      json_pesquisa_gravada(g),
      R"({"id":4,"monitor_id":null,"produto":"Fone XYZ","preco_alvo":19990,)"
      R"("menor_visto":null,"preco_tipico":24990,"confianca":"media",)"
      R"("justificativa":"visto a R$ 199,90 · duas lojas","fontes":[)"
      R"({"url":"https://loja.example/fone","descricao":"Loja","preco":19990,"quando":"2026-02"},)"
      R"({"url":"https://b.example/x","descricao":"B","preco":null,"quando":null}],)"
      R"("custo_usd":1.0,"aplicada":false,"criado_em":"2026-03-01T12:00:05Z"})");

  // NaN and infinity have no form in JSON, so they become null, like a cost not known. Zero is a
  // real cost and stays 0.0. The comma closing each expected text pins the whole number, so 0.0
  // cannot match the start of 0.0123.
  struct Caso {
    std::optional<double> custo;
    const char* texto;
  } custos[] = {
      {0.0123, "\"custo_usd\":0.0123,"},
      {0.0, "\"custo_usd\":0.0,"},
      {std::nullopt, "\"custo_usd\":null,"},
      {std::numeric_limits<double>::quiet_NaN(), "\"custo_usd\":null,"},
      {std::numeric_limits<double>::infinity(), "\"custo_usd\":null,"},
  };
  g.monitor_id = 9;
  g.aplicada = true;
  g.pesquisa.confianca = Confianca::alta;
  g.pesquisa.fontes.clear();
  for (const Caso& c : custos) {
    g.custo_usd = c.custo;
    // The array copies g, so it is built anew after each change of cost.
    const PesquisaGravada lista[] = {g};
    const std::string t = json_pesquisas(lista);
    EXPECT_NE(t.find(c.texto), std::string::npos) << t;
    EXPECT_TRUE(t.starts_with(R"([{"id":4,"monitor_id":9,"produto":)")) << t;
    EXPECT_NE(t.find(R"("confianca":"alta",)"), std::string::npos) << t;
    EXPECT_NE(t.find(R"("fontes":[],)"), std::string::npos) << t;
    EXPECT_NE(t.find(R"("aplicada":true,)"), std::string::npos) << t;
  }
}

TEST(Respostas, StatusCompletoVazioEPreenchido) {
  // Fields from the inner status and from the outer struct end up in one flat object. The
  // untouched ones show the empty state: zeros, false, null times and an empty failure list.
  StatusCompleto vazio;
  vazio.banco = "/home/u/.local/zelvo.db";
  vazio.som = "nenhum";
  EXPECT_EQ(json_status_completo(vazio),
            R"({"rodando":false,"pausado":false,"intervalo_min":0,"ultima":null,"proxima":null,)"
            R"("resumo":"","canais_ok":0,"falhas":[],"novos_na_ultima":0,"busca_ativa":false,)"
            R"("busca_intervalo_min":0,"busca_ultima":null,"iniciar_com_windows":false,)"
            R"("banco":"/home/u/.local/zelvo.db","som":"nenhum","bandeja":false})");

  StatusCompleto s;
  s.status.rodando = true;
  s.status.intervalo_min = 2;
  s.status.ultima = T0 + 123456700ns;
  s.status.proxima = T0 + 2min;
  s.status.resumo = "canais ok 1/2";
  s.status.canais_ok = 1;
  // Each failure becomes a two-element array of source and message, not an object. Quotes within
  // the message are escaped like any other text.
  s.status.falhas = {{"@canal", "HTTP 404"}, {"Pelando", "\"recusou\""}};
  s.status.novos_na_ultima = 3;
  s.status.busca_ativa = true;
  s.status.busca_intervalo_min = 30;
  s.status.busca_ultima = T0 + 250ms;
  s.iniciar_com_windows = true;
  // Each backslash of the path must be doubled in the JSON, or \d would be an invalid escape.
  s.banco = "C:\\dados\\zelvo.db";
  s.som = "sino";
  s.bandeja = true;
  EXPECT_EQ(json_status_completo(s),
            R"({"rodando":true,"pausado":false,"intervalo_min":2,)"
            R"("ultima":"2026-03-01T12:00:05.123456700Z","proxima":"2026-03-01T12:02:05Z",)"
            R"("resumo":"canais ok 1/2","canais_ok":1,)"
            R"("falhas":[["@canal","HTTP 404"],["Pelando","\"recusou\""]],"novos_na_ultima":3,)"
            R"("busca_ativa":true,"busca_intervalo_min":30,)"
            R"("busca_ultima":"2026-03-01T12:00:05.250Z","iniciar_com_windows":true,)"
            R"("banco":"C:\\dados\\zelvo.db","som":"sino","bandeja":true})");
}

TEST(Respostas, IaStatus) {
  IaStatus desligado;
  EXPECT_EQ(json_ia_status(desligado),
            R"({"instalado":false,"logado":false,"metodo":null,"plano":null,"conta":null,)"
            R"("erro":null,"ativa":false})");
  // The inner braces hold the login state, ending with an absent error. The outer true is the
  // separate flag written last as ativa, which is also there when nothing is installed.
  IaStatus logado{{true, true, "claude.ai", "max", "eu@exemplo.com", {}}, true};
  EXPECT_EQ(json_ia_status(logado),
            R"({"instalado":true,"logado":true,"metodo":"claude.ai","plano":"max",)"
            R"("conta":"eu@exemplo.com","erro":null,"ativa":true})");
}

TEST(Respostas, PopupVazioEItemDeTeste) {
  EXPECT_EQ(json_conteudo_popup({}), R"({"itens":[],"mais":0})");
  // The 1 at the end is the count of further alerts. It is written as given, not worked out from
  // the two items.
  ConteudoPopup c{{ItemPopup{{},
                             "Alerta de teste: é assim que um alerta aparece",
                             "R$ 229,90",
                             "preço efetivo ≤ R$ 240,00 · Amazon",
                             ""},
                   ItemPopup{5, "sem preço", {}, "cupom", "https://x.example/"}},
                  1};
  EXPECT_EQ(json_conteudo_popup(c),
            R"({"itens":[{"id":null,"titulo":"Alerta de teste: é assim que um alerta aparece",)"
            R"("preco":"R$ 229,90","detalhe":"preço efetivo ≤ R$ 240,00 · Amazon","link":""},)"
            R"({"id":5,"titulo":"sem preço","preco":null,"detalhe":"cupom",)"
            R"("link":"https://x.example/"}],"mais":1})");
}

TEST(Respostas, EscapesDeTexto) {
  EXPECT_EQ(json_texto("a\"b\\c\nd\x01"
                       "e\tf/ção ≤ ·"),
            R"("a\"b\\c\nd\u0001e\tf/ção ≤ ·")");
  EXPECT_EQ(json_texto_ou_nulo(std::nullopt), "null");
  EXPECT_EQ(json_texto_ou_nulo("x"), R"("x")");
}

TEST(Respostas, ValoresSimplesEPares) {
  EXPECT_EQ(json_booleano(true), "true");
  EXPECT_EQ(json_booleano(false), "false");
  EXPECT_EQ(json_inteiro(-5), "-5");
  // Both extremes must come out digit for digit. A double is exact for whole numbers only up to
  // 2^53, so going through one would change them, and a signed type could not hold the largest
  // natural.
  EXPECT_EQ(json_inteiro(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(json_natural(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  // Each pair becomes a two-element array, number first, with the text escaped.
  const std::pair<std::int64_t, std::string> buscas[] = {{1, "tv 55"}, {30, "fone \"bt\""}};
  EXPECT_EQ(json_buscas(buscas), R"([[1,"tv 55"],[30,"fone \"bt\""]])");
  EXPECT_EQ(json_buscas({}), "[]");
}

}  // namespace
}  // namespace zelvo
