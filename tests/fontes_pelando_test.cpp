/*
 * Pins down how a Pelando search is addressed, read and fetched. The first tests feed tables of
 * inputs to the address builder, the age reader and the site check; the page tests build cards as
 * strings, or load a saved page, and compare the offers read from them. The last group goes
 * through buscar_pelando against a test HTTPS server, which must be given its response before the
 * call. Throughout, an empty optional stands for a value that could not be read, while its offer
 * stays in the list.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "zelvo/fontes/interno.hpp"
#include "zelvo/fontes/pelando.hpp"
#include "zelvo/testes/fixtures.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace zelvo {
namespace {

using testes::ler_fixture;

// The deals of a page that must read within the budgets.
std::vector<OfertaPelando> ofertas_de(std::string_view pagina) {
  // A page that fails to read is recorded with ADD_FAILURE and gives an empty list. The ASSERT
  // macros would not compile here, since they return nothing from a function that must return a
  // vector.
  auto r = extrair_ofertas(pagina);
  if (!r) {
    ADD_FAILURE() << r.error().mensagem;
    return {};
  }
  // The move takes the list out of the result wrapper; returning *r alone would copy every offer.
  return std::move(*r);
}

// A std::string, so that the tests can append literal paths with +.
const std::string BASE(BASE_PELANDO);

// The query is trimmed, lower-cased by Unicode rules and then percent-encoded byte by byte in
// UTF-8. Lower-casing comes first, so "CAFÉ" and "café" share one address: é is the bytes C3 A9
// and becomes %C3%A9.
TEST(UrlBuscaPelando, EscapaTudoForaDeLetrasMinusculasDigitosEPontuacaoSegura) {
  struct Caso {
    std::string_view consulta;
    std::string_view caminho;
  };
  // A slash, question mark or hash in the query must be escaped, or it would end the path segment
  // and change which page is asked for. The tilde is escaped too, although URLs allow it bare. A
  // no-break space counts as white space at the ends, so a query of blanks gives the bare /busca/
  // path.
  const Caso casos[] = {
      {" TV 4K Samsung ", "/busca/tv%204k%20samsung"},
      {"Geladeira Frost Free", "/busca/geladeira%20frost%20free"},
      {"café", "/busca/caf%C3%A9"},
      {"CAFÉ", "/busca/caf%C3%A9"},
      {"a+b/c~d", "/busca/a%2Bb%2Fc%7Ed"},
      {"x-y.z_w", "/busca/x-y.z_w"},
      {"", "/busca/"},
      {" \u00a0\t", "/busca/"},
      {"?#&%", "/busca/%3F%23%26%25"},
      {"ΟΔΟΣ", "/busca/%CE%BF%CE%B4%CE%BF%CF%82"},  // final sigma: ς
      {"İ", "/busca/i%CC%87"},                      // full mapping: two characters
      {"a\nb", "/busca/a%0Ab"},
  };
  for (const Caso& c : casos) {
    // The trace names the table row in a failure message, as all rows share the same assertion.
    SCOPED_TRACE(c.consulta);
    EXPECT_EQ(url_busca_pelando(c.consulta), BASE + std::string(c.caminho));
  }
}

// An age is a whole number, a space and a unit, or a phrase starting with "agora" or "ontem". The
// unit's minutes multiply the number: a month counts as 30 days, so "2 meses" is 2 * 43200 =
// 86400.
TEST(MinutosRelativos, TabelaDeUnidades) {
  struct Caso {
    std::string_view texto;
    std::optional<std::int64_t> minutos;
  };
  constexpr auto MAX = std::numeric_limits<std::int64_t>::max();
  // A bare "m" is a month, not a minute, and the clock time after "ontem" is ignored. The last
  // rows sit on the 64-bit edge: 213503982334601 * 43200 is 9223372036854763200, just under the
  // maximum, and one more month no longer fits.
  const Caso casos[] = {
      {"Agora", 0},
      {"agora mesmo", 0},
      {"ontem às 20:15", 1440},
      {"ONTEM", 1440},
      {"5 min", 5},
      {"1 minuto", 1},
      {"30 mins", 30},
      {"2 h", 120},
      {"1 hora", 60},
      {"3 dias", 4320},
      {"1 d", 1440},
      {"1 semana", 10080},
      {"2 sem", 20160},
      {"2 meses", 86400},
      {"1 mês", 43200},
      {"1 MÊS", 43200},
      {"1 mi", 43200},
      {"1 m", 43200},
      {"-5 min", -5},
      {"+5 min", 5},
      {"  7   min  ", 7},
      {"há 5 min", std::nullopt},
      {"5min", std::nullopt},
      {"10 s", std::nullopt},
      {"10 seg", std::nullopt},
      {"2 anos", std::nullopt},
      {"5 ", std::nullopt},
      {"", std::nullopt},
      {"5\tmin", std::nullopt},  // split only at a plain space
      {"5.0 min", std::nullopt},
      {"9223372036854775807 min", MAX},
      {"9223372036854775808 min", std::nullopt},
      // Products out of range are no age, never a wrapped-around number.
      {"9223372036854775807 h", std::nullopt},
      {"213503982334602 m", std::nullopt},
      {"-9223372036854775807 d", std::nullopt},
      {"213503982334601 m", 213503982334601 * 43200},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(minutos_relativos(c.texto), c.minutos);
  }
}

// Matching the base as a prefix is not enough, because a longer host can begin with the same
// letters. The character after it must be a slash, a question mark or a hash, or the address must
// end there.
TEST(NoSitePelando, BaseSoComoEnderecoInteiroOuSeguidaDeSeparador) {
  struct Caso {
    std::string_view url;
    bool aceita;
  };
  // The refused rows continue the base with a dot, an at sign, a colon or a letter, each of which
  // makes it a different host or port. The comparison is exact, so the upper-case form is refused
  // as well.
  const Caso casos[] = {
      {"https://www.pelando.com.br", true},
      {"https://www.pelando.com.br/d/x", true},
      {"https://www.pelando.com.br?q=1", true},
      {"https://www.pelando.com.br#topo", true},
      {"https://www.pelando.com.br.evil.example/d/x", false},
      {"https://www.pelando.com.br@evil.example/d/x", false},
      {"https://www.pelando.com.br:8443/d/x", false},
      {"https://www.pelando.com.brx/d/x", false},
      {"https://pelando.com.br/d/x", false},
      {"http://www.pelando.com.br/d/x", false},
      {"HTTPS://WWW.PELANDO.COM.BR/d/x", false},
      {"", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(no_site_pelando(c.url), c.aceita);
  }
}

TEST(ExtrairOfertas, PaginaSalva) {
  const auto ofertas = ofertas_de(ler_fixture("pelando_busca.html"));
  // The count must stop the test when it is wrong, since the indexes below would otherwise read
  // past the end.
  ASSERT_EQ(ofertas.size(), 4u);

  OfertaPelando tv;
  tv.id = "987654";
  tv.titulo = "Smart TV 50\" 4K Samsung";
  tv.url = BASE + "/d/smart-tv-50-4k-samsung-987654";
  tv.texto_preco = "R$1.899,90";
  // Prices are whole cents. In "R$1.899,90" the dot groups thousands and the comma starts the
  // cents, which gives 189990.
  tv.preco = 189990;
  tv.loja = "Amazon";
  tv.minutos = 5;
  tv.ativa = true;
  EXPECT_EQ(ofertas[0], tv);

  OfertaPelando geladeira;
  geladeira.id = "987600";
  geladeira.titulo = "Geladeira Frost Free 375L";
  geladeira.url = BASE + "/d/geladeira-987600";
  geladeira.texto_preco = "R$3.299";
  // Without a comma the dot still groups thousands: "R$3.299" is 3299 reais, so 329900 cents.
  geladeira.preco = 329900;
  geladeira.loja = "Magalu";
  geladeira.minutos = 120;
  geladeira.ativa = false;
  EXPECT_EQ(ofertas[1], geladeira);

  // The repeated number, the look-alike host and the card without an h3 title are left out.
  OfertaPelando cupom;
  // Fields left unset keep the defaults of OfertaPelando and are compared too. Here that covers
  // preco and loja: "-10%" is kept as the stamp's text but gives no price.
  cupom.id = "222";
  cupom.titulo = "Cupom de 10% no app";
  cupom.url = BASE + "/d/cupom-222";
  cupom.texto_preco = "-10%";
  cupom.minutos = 1440;
  EXPECT_EQ(ofertas[2], cupom);

  OfertaPelando caneta;
  caneta.id = "444";
  caneta.titulo = "Caneta";
  caneta.url = BASE + "/d/caneta-444";
  // The text of an amount under one real is kept, but preco stays unset.
  caneta.texto_preco = "R$0,99";
  caneta.minutos = 4320;
  caneta.ativa = true;  // "True" is not "true"
  EXPECT_EQ(ofertas[3], caneta);
}

// One card with the given title link attributes and inner parts.
std::string card(std::string_view atributos_titulo, std::string_view partes = "",
                 std::string_view titulo = "Oferta") {
  // The arguments are pasted in as raw markup, so the caller writes the quotes and escapes itself.
  // The class puts "_deal-card_" inside a longer name, as the reader looks for that piece rather
  // than a whole class.
  return "<div class=\"x _deal-card_abc\"><h3><a " + std::string(atributos_titulo) + ">" +
         std::string(titulo) + "</a></h3>" + std::string(partes) + "</div>";
}

// Joins the numbers with spaces, so one string comparison checks which offers were kept, how many,
// and in what order. An empty list gives an empty string.
std::string ids_de(const std::vector<OfertaPelando>& ofertas) {
  std::string r;
  for (const OfertaPelando& o : ofertas) r += (r.empty() ? "" : " ") + o.id;
  return r;
}

// A card needs a number, an h3 title link and an address on the site. The number is marked as seen
// before the address is checked, so a first card without href still hides a later card with the
// same number.
TEST(ExtrairOfertas, NumerosEEnderecosDosCards) {
  struct Caso {
    std::string nome;
    std::string pagina;
    std::string_view ids;
  };
  // In the last row the outer div lacks the leading underscore and the section is not a div, so
  // neither is a card; only the real card nested in the first one is read.
  const Caso casos[] = {
      {"repetido: só o primeiro",
       card("data-deal-id=\"1\" href=\"/d/a\"") + card("data-deal-id=\"1\" href=\"/d/b\""), "1"},
      {"primeiro sem endereço esconde o segundo",
       card("data-deal-id=\"1\"") + card("data-deal-id=\"1\" href=\"/d/b\""), ""},
      {"href vazio", card("data-deal-id=\"1\" href=\"\""), ""},
      {"sem número", card("href=\"/d/a\""), ""},
      {"outro host", card("data-deal-id=\"1\" href=\"https://evil.example/d/1\""), ""},
      {"host parecido",
       card("data-deal-id=\"1\" href=\"https://www.pelando.com.br.evil.example/\""), ""},
      {"usuário no host",
       card("data-deal-id=\"1\" href=\"https://www.pelando.com.br@evil.example/\""), ""},
      {"relativo sem barra", card("data-deal-id=\"1\" href=\"d/1\""), ""},
      {"absoluto na base", card("data-deal-id=\"1\" href=\"https://www.pelando.com.br/d/1\""), "1"},
      {"ordem da página",
       card("data-deal-id=\"9\" href=\"/d/9\"") + card("data-deal-id=\"3\" href=\"/d/3\""), "9 3"},
      {"card sem h3", "<div class=\"_deal-card_\"><a data-deal-id=\"1\" href=\"/d/1\">x</a></div>",
       ""},
      {"classe só parecida",
       "<div class=\"deal-card\">" + card("data-deal-id=\"1\" href=\"/d/1\"") +
           "</div><section class=\"_deal-card_\"><h3><a data-deal-id=\"2\" "
           "href=\"/d/2\">x</a></h3></section>",
       "1"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ids_de(ofertas_de(c.pagina)), c.ids);
  }
  // The offer's number comes from data-deal-id, not from the address: card 7 points to /oferta/123
  // and is still offer 7.
  const auto rel = ofertas_de(card("data-deal-id=\"7\" href=\"/oferta/123\"") +
                              card("data-deal-id=\"8\" href=\"//evil.example/x\""));
  ASSERT_EQ(rel.size(), 2u);
  EXPECT_EQ(rel[0].url, BASE + "/oferta/123");
  // A "//" href joins the base as a path: it still stays on the site.
  EXPECT_EQ(rel[1].url, BASE + "//evil.example/x");
}

// Each row changes only the inner parts of one otherwise valid card, so a field that cannot be
// read must leave the offer itself in place.
TEST(ExtrairOfertas, CamposDoCard) {
  struct Caso {
    std::string_view nome;
    std::string partes;
    std::string_view texto_preco;
    std::optional<std::int64_t> preco;
    std::optional<std::string> loja;
  };
  // The text drops the space after "R$" and joins nested elements, so <b>R$</b><i>1.299,90</i>
  // reads "R$1.299,90" and gives 129990. Two prices in one stamp give no price, since neither can
  // be picked. The store is the text of a link inside the store element; blank text gives no store
  // rather than an empty name.
  const Caso casos[] = {
      {"selo com milhar", "<div class=\"deal-card-stamp\">R$ 1.299</div>", "R$1.299", 129900, {}},
      {"selo em nós",
       "<span class=\"a deal-card-stamp-x\"><b>R$</b><i>1.299,90</i></span>",
       "R$1.299,90",
       129990,
       {}},
      {"centavos demais", "<div class=\"deal-card-stamp\">R$ 0,99</div>", "R$0,99", {}, {}},
      {"um real", "<div class=\"deal-card-stamp\">R$ 1</div>", "R$1", 100, {}},
      {"zero", "<div class=\"deal-card-stamp\">R$0</div>", "R$0", {}, {}},
      {"dois preços",
       "<div class=\"deal-card-stamp\">R$ 1.299 R$ 999</div>",
       "R$1.299 R$999",
       {},
       {}},
      {"porcentagem", "<div class=\"deal-card-stamp\">-20%</div>", "-20%", {}, {}},
      {"grátis", "<div class=\"deal-card-stamp\">Grátis</div>", "Grátis", {}, {}},
      {"sem selo", "", "", {}, {}},
      {"loja",
       "<div class=\"_deal-card-store_1\"><p><a href=\"/l\">Mercado\n Livre</a></p></div>",
       "",
       {},
       "Mercado Livre"},
      {"loja só com espaços",
       "<div class=\"_deal-card-store_1\"><a href=\"/l\"> \u00a0 </a></div>",
       "",
       {},
       {}},
      {"loja sem link", "<div class=\"_deal-card-store_1\">Amazon</div>", "", {}, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto o = ofertas_de(card("data-deal-id=\"1\" href=\"/d/1\"", c.partes));
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].texto_preco, c.texto_preco);
    EXPECT_EQ(o[0].preco, c.preco);
    EXPECT_EQ(o[0].loja, c.loja);
  }
}

TEST(ExtrairOfertas, TituloIdadeEAtividade) {
  // The time text is joined across elements before it is read, so " 3 <b>dias</b> " becomes 3 *
  // 1440 = 4320 minutes. Only the exact value "true" of data-inactive marks an offer as inactive;
  // "True", "1" and a bare attribute leave it active.
  const auto o = ofertas_de(card("data-deal-id=\"1\" href=\"/d/1\" data-inactive=\"true\"",
                                 "<span class=\"_timestamp_z\"> 3 <b>dias</b> </span>",
                                 "  Fone <b>JBL</b>\n Tune  ") +
                            card("data-deal-id=\"2\" href=\"/d/2\" data-inactive=\"True\"",
                                 "<span class=\"_timestamp_z\">há 2 h</span>", "") +
                            card("data-deal-id=\"3\" href=\"/d/3\" data-inactive=\"1\"") +
                            card("data-deal-id=\"4\" href=\"/d/4\" data-inactive"));
  ASSERT_EQ(o.size(), 4u);
  EXPECT_EQ(o[0].titulo, "Fone JBL Tune");
  EXPECT_EQ(o[0].minutos, 4320);
  EXPECT_FALSE(o[0].ativa);
  // An empty title is accepted as long as the h3 and its link exist; only a card without the h3 is
  // left out.
  EXPECT_EQ(o[1].titulo, "");
  EXPECT_EQ(o[1].minutos, std::nullopt);
  EXPECT_TRUE(o[1].ativa);
  EXPECT_EQ(o[2].minutos, std::nullopt);  // no time element
  EXPECT_TRUE(o[2].ativa);
  EXPECT_TRUE(o[3].ativa);
}

// A page without cards, even one from another site, is a successful read with no offers. Since
// ofertas_de records a failure on errors, these checks cannot pass on a page that failed to read.
TEST(ExtrairOfertas, PaginasSemCards) {
  EXPECT_TRUE(ofertas_de("").empty());
  EXPECT_TRUE(ofertas_de("<html><body><p>Nenhum resultado</p></body></html>").empty());
  EXPECT_TRUE(ofertas_de(ler_fixture("telegram_previa.html")).empty());
}

class BuscarPelando : public ::testing::Test {
 protected:
  // The server must be declared before the agent: members are initialised in this order, and the
  // agent takes its options from the server. GoogleTest builds a new fixture for each test, so
  // responses and recorded requests do not carry over.
  testes::ServidorHttps srv;
  Agente agente = interno::agente_identificado(srv.opcoes_agente());
};

TEST_F(BuscarPelando, BuscaPeloEnderecoFixo) {
  // The response is registered under the decoded path, while the recorded request target below
  // keeps the escaped form.
  srv.responder("/busca/tv 4k", testes::Resposta(ler_fixture("pelando_busca.html")));
  auto r = buscar_pelando(agente, " TV 4K ");
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(ids_de(*r), "987654 987600 222 444");
  const auto pedido = srv.pedidos().at(0);
  EXPECT_EQ(pedido.alvo, "/busca/tv%204k");
  // The request still names the real site, although the test server answers it.
  EXPECT_EQ(pedido.cabecalho("Host"), "www.pelando.com.br");
  EXPECT_EQ(pedido.cabecalho("User-Agent"), UA_IDENTIFICADO);
}

TEST_F(BuscarPelando, PaginaVaziaNaoEhErroEErrosPassamSemMudar) {
  srv.responder("/busca/nada", testes::Resposta("<html><body>sem resultados</body></html>"));
  auto vazia = buscar_pelando(agente, "nada");
  ASSERT_TRUE(vazia.has_value());
  EXPECT_TRUE(vazia->empty());

  for (int status : {403, 429, 503}) {
    SCOPED_TRACE(status);
    // Registering the same path again has to replace the earlier response, or the second status
    // would never be seen.
    srv.responder("/busca/tv", testes::Resposta("recusado", status));
    auto r = buscar_pelando(agente, "tv");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Http);
    EXPECT_EQ(r.error().status, status);
    EXPECT_EQ(r.error().texto(),
              "HTTP " + std::to_string(status) + " em https://www.pelando.com.br/busca/tv");
  }
}

TEST_F(BuscarPelando, PaginaPesadaDemaisEhFalhaDeRede) {
  auto opcoes = srv.opcoes_agente();
  // The 50 cards built below hold a div, an h3 and a link each, so 150 elements against a budget
  // of 100.
  opcoes.leitura.elementos = 100;
  std::string pagina;
  for (int i = 0; i < 50; ++i)
    pagina += card("data-deal-id=\"" + std::to_string(i) + "\" href=\"/d\"");
  srv.responder("/busca/tv", testes::Resposta(pagina));
  auto r = buscar_pelando(interno::agente_identificado(opcoes), "tv");
  ASSERT_FALSE(r.has_value());
  // A page over budget has no error kind of its own: it is reported as a network failure, with the
  // budget named in the text.
  EXPECT_EQ(r.error().tipo, ErroFonte::Tipo::Rede);
  EXPECT_EQ(r.error().texto(),
            "falha de rede em https://www.pelando.com.br/busca/tv: página pesada demais para ler: "
            "passou de 100 elementos");
  // The same page reads whole with the fixture's agent, so the failure above came from the lowered
  // budget and not from the markup. The shared href drops nothing, because repeats are judged by
  // number.
  auto normal = buscar_pelando(agente, "tv");
  ASSERT_TRUE(normal.has_value()) << normal.error().texto();
  EXPECT_EQ(normal->size(), 50u);
}

}  // namespace
}  // namespace zelvo
