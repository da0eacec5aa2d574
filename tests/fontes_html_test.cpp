#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "zelvo/fontes/html.hpp"
#include "zelvo/fontes/pelando.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/testes/fixtures.hpp"

namespace zelvo::html {
namespace {

// A document of a page that must read within the budgets.
Documento documento(std::string_view texto) {
  auto d = Documento::ler(texto);
  if (!d) {
    ADD_FAILURE() << d.error().mensagem;
    return *Documento::ler("");
  }
  return std::move(*d);
}

// The "id" attributes of the matches, in order, joined by spaces.
std::string ids(const Documento& doc, std::span<const Elemento> els) {
  std::string r;
  for (const Elemento& e : els) {
    if (!r.empty()) r += ' ';
    r += std::string(atributo(e.no, "id").value_or("?"));
  }
  (void)doc;
  return r;
}

TEST(Seletor, CompilaAsFormasUsadasERecusaOResto) {
  for (std::string_view ok :
       {"div", "div.a", "div.a.b[x]", "[class*=\"_deal-card_\"]", "[x*='y']", "h3 a[data-deal-id]",
        "  a[href]  ", "*", "*.a", "[class*=\"deal-card-store\"] a", "x  y   z"}) {
    EXPECT_TRUE(Seletor::compilar(ok).has_value()) << ok;
  }
  for (std::string_view ruim :
       {"", "   ", "div > a", "a + b", "a ~ b", "a,b", "div.", "[", "[x", "[x=y]", "[x^=y]",
        "[*=y]", "[x*=\"y]", "a:hover", "#id", "div..a", "[x*=]"}) {
    EXPECT_FALSE(Seletor::compilar(ruim).has_value()) << ruim;
  }
}

TEST(SeletorDeathTest, FixoInvalidoParaOPrograma) {
  EXPECT_DEATH(seletor_fixo("div > a"), "seletor fixo válido");
}

TEST(Seletor, SemanticaDasCondicoes) {
  const Documento doc = documento(R"(<!DOCTYPE html><body>
    <div id="d1" class="tgme_widget_message js-widget_message" data-post="c/1"></div>
    <div id="d2" class="tgme_widget_message_wrap" data-post="c/2"></div>
    <div id="d3" class="x  tgme_widget_message
                        y"></div>
    <DIV id="d4" CLASS="tgme_widget_message" DATA-POST></DIV>
    <span id="s1" class="tgme_widget_message" data-post="c/3"></span>
    <div id="d5" class="a _deal-card_k3 b"></div>
    <div id="d6" class="_deal-card"></div>
    <p id="p1" title=""></p>
  </body>)");
  struct Caso {
    std::string_view seletor;
    std::string_view esperado;
  };
  const Caso casos[] = {
      {"div.tgme_widget_message[data-post]", "d1 d4"},  // whole token, attribute presence
      {"div.tgme_widget_message", "d1 d3 d4"},
      {".tgme_widget_message", "d1 d3 d4 s1"},
      {"span[data-post]", "s1"},
      {"div[class*=\"_deal-card_\"]", "d5"},  // substring of the whole attribute value
      {"[class*=\"message_wrap\"]", "d2"},
      {"[title]", "p1"},      // present even when empty
      {"[title*=\"\"]", ""},  // an empty substring matches nothing
      {"div.js-widget_message.tgme_widget_message", "d1"},
      {"DIV.Tgme_widget_message", ""},  // type is case-insensitive, class is not
      {"div.a._deal-card_k3", "d5"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.seletor);
    const Seletor s = seletor_fixo(c.seletor);
    EXPECT_EQ(ids(doc, doc.selecionar(s)), c.esperado);
  }
}

TEST(Seletor, CombinadorDeDescendenteEEscopo) {
  const Documento doc = documento(R"(<body>
    <h3 id="h"><span><a id="a1" data-deal-id="1"></a></span></h3>
    <a id="a2" data-deal-id="2"></a>
    <div id="card" class="card"><h3><a id="a3" data-deal-id="3"></a><a id="a4"></a></h3>
      <div class="deal-card-store"><p><a id="a5" href="/x"></a></p></div></div>
    <div id="fora" class="deal-card-store"><div id="dentro" class="card"><a id="a6"></a></div></div>
  </body>)");
  const Seletor titulo = seletor_fixo("h3 a[data-deal-id]");
  EXPECT_EQ(ids(doc, doc.selecionar(titulo)), "a1 a3");
  const Seletor loja = seletor_fixo("[class*=\"deal-card-store\"] a");
  EXPECT_EQ(ids(doc, doc.selecionar(loja)), "a5 a6");
  const Seletor tres = seletor_fixo("body div p a");
  EXPECT_EQ(ids(doc, doc.selecionar(tres)), "a5");

  const Seletor card = seletor_fixo("div.card");
  const auto cards = doc.selecionar(card);
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(ids(doc, doc.selecionar_em(cards[0], titulo)), "a3");
  EXPECT_EQ(ids(doc, doc.selecionar_em(cards[0], loja)), "a5");
  // Ancestors may lie outside the element searched in, as with querySelector.
  EXPECT_EQ(ids(doc, doc.selecionar_em(cards[1], loja)), "a6");
  // Only descendants: an element is not inside itself.
  EXPECT_TRUE(doc.selecionar_em(cards[0], card).empty());
  EXPECT_FALSE(doc.primeiro_em(cards[1], titulo).has_value());
  EXPECT_TRUE(loja.casa(doc.selecionar(loja)[1].no));
}

TEST(Texto, IncluiEspacosIgnoraComentariosETemplates) {
  const Documento doc = documento(
      "<div id=t>a <!-- oculto --><b>b</b> <i> </i><template>nunca</template>c&amp;d"
      "<![CDATA[x]]><svg><![CDATA[cd]]></svg></div>");
  const Seletor s = seletor_fixo("div");
  const auto el = doc.selecionar(s);
  ASSERT_EQ(el.size(), 1u);
  std::vector<std::string> partes;
  textos(el[0].no, [&](std::string_view t) { partes.emplace_back(t); });
  const std::vector<std::string> esperado = {"a ", "b", " ", " ", "c&d", "cd"};
  EXPECT_EQ(partes, esperado);
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
// Unoptimised and sanitizer builds are many times slower; the bound is for real builds, those
// only check that nothing breaks.
constexpr auto LIMITE = std::chrono::seconds(30);
#else
constexpr auto LIMITE = std::chrono::seconds(2);
#endif

TEST(Documento, PaginasHostisTerminamRapidoESemQuebrar) {
  struct Caso {
    std::string nome;
    std::string pagina;
  };
  std::vector<Caso> casos;
  auto repetir = [](std::string_view s, std::size_t n) {
    std::string r;
    r.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i) r += s;
    return r;
  };
  casos.push_back({"100 mil divs aninhadas", repetir("<div>", 100'000)});
  casos.push_back({"100 mil posts aninhados",
                   repetir("<div class=\"tgme_widget_message\" data-post=\"c/1\">", 100'000)});
  casos.push_back({"50 mil cards aninhados",
                   repetir("<div class=\"_deal-card_\"><h3><a data-deal-id=1 href=/d>", 50'000)});
  casos.push_back({"100 mil <i> com texto", repetir("<i>x", 100'000)});
  casos.push_back({"100 mil <div/>", repetir("<div/>", 100'000)});
  // Boundaries of the parser's scope checks keep this cheap for the parser, but the tree is very
  // deep: gumbo's own destroy would recurse through it.
  casos.push_back({"divs e objects sem fechar", repetir("<div><object></div>", 200'000)});
  {
    // The saved preview's posts over and over, like a channel page grown to the body limit.
    const std::string previa = testes::ler_fixture("telegram_previa.html");
    const std::size_t ini = previa.find("<div class=\"tgme_widget_message_wrap");
    const std::size_t fim = previa.find("</section>");
    ASSERT_NE(ini, std::string::npos);
    ASSERT_NE(fim, std::string::npos);
    const std::string posts = previa.substr(ini, fim - ini);
    std::string grande = previa.substr(0, ini);
    while (grande.size() < (8u << 20)) grande += posts;
    grande.resize(8u << 20);
    casos.push_back({"página de 8 MiB", std::move(grande)});
  }
  casos.push_back({"marcação quebrada",
                   repetir("<div class=\"a><p><table><td></b></i><a href='x>y</tr><select><svg "
                           "<math><template></div>&#xFFFFFFFF;&bogus;</",
                           20'000)});
  casos.push_back(
      {"atributos sem valor",
       repetir("<div class data-post hidden><a href data-deal-id>t</a></div>", 50'000)});
  {
    std::string binario;
    for (std::size_t i = 0; i < (2u << 20); ++i) {
      binario.push_back(static_cast<char>((i * 2654435761u >> 13) & 0xFF));
    }
    casos.push_back({"bytes binários", std::move(binario)});
  }
  // CPU time of this thread, the best of at most three runs: on a machine busy with other work
  // (parallel builds and tests) even CPU time swells, through shared caches and a slower zeroing
  // of fresh pages. A run that never gets under the bound still fails.
  auto medir = [](auto&& f) {
    auto agora = [] {
      timespec t{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
      return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    std::chrono::milliseconds melhor = std::chrono::milliseconds::max();
    for (int tentativa = 0; tentativa < 3 && melhor >= LIMITE; ++tentativa) {
      const auto inicio = agora();
      f();
      melhor =
          std::min(melhor, std::chrono::duration_cast<std::chrono::milliseconds>(agora() - inicio));
    }
    return melhor;
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    std::size_t posts = 0;
    std::size_t ofertas = 0;
    // Read, or refused for its cost: either way in time and without breaking.
    const auto t_posts = medir([&] {
      const auto r = extrair_posts(c.pagina);
      posts = r ? r->size() : 0;
    });
    const auto t_ofertas = medir([&] {
      const auto r = extrair_ofertas(c.pagina);
      ofertas = r ? r->size() : 0;
    });
    EXPECT_LT(t_posts, LIMITE) << t_posts.count() << " ms";
    EXPECT_LT(t_ofertas, LIMITE) << t_ofertas.count() << " ms";
    std::printf("  %-28s posts %5lld ms, ofertas %5lld ms\n", c.nome.c_str(),
                static_cast<long long>(t_posts.count()), static_cast<long long>(t_ofertas.count()));
    EXPECT_LE(posts + ofertas, c.pagina.size());
  }
}

TEST(Documento, CortaAninhamentoAbsurdoMasGuardaPaginasNormais) {
  std::string fundo;
  for (int i = 0; i < 10'000; ++i) fundo += "<div>";
  fundo += "<p id=perdido>depois</p>";
  const Seletor p = seletor_fixo("p");
  EXPECT_TRUE(documento(fundo).selecionar(p).empty());

  // Many siblings, closed or implicitly closed, are not nesting.
  std::string largo = "<ul>";
  for (int i = 0; i < 10'000; ++i) {
    largo += "<li><p>item<br><img src=x/><svg><path d='M0 0'/><g><path/></g></svg></li>";
  }
  largo += "</ul><script>for(i=0;i<9;i++)document.write('<div>')</script><p id=fim>fim</p>";
  const Documento doc = documento(largo);
  ASSERT_EQ(doc.selecionar(p).size(), 10'001u);
  EXPECT_EQ(atributo(doc.selecionar(p).back().no, "id"), "fim");
}

}  // namespace
}  // namespace zelvo::html

namespace zelvo::html {
namespace {

std::string repetir(std::string_view s, std::size_t n) {
  std::string r;
  r.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Documento, GuardaOTextoQueAArvoreAponta) {
  // Ill-formed UTF-8 is repaired into a text of the document's own, and the written names of
  // unknown elements point into that text.
  const std::string pagina =
      "<div class=\"tgme_widget_message\" data-post=\"c/1\"><x-y></x-y>"
      "<div class=\"tgme_widget_message_text js-message_text\">oi \xFF</div></div>";
  const auto posts = extrair_posts(pagina);
  ASSERT_TRUE(posts) << posts.error().mensagem;
  ASSERT_EQ(posts->size(), 1u);
  EXPECT_EQ((*posts)[0].texto, "oi \uFFFD");

  // The caller's text may die at once, valid or not.
  for (const std::string fim : {"", "\xFF"}) {
    auto doc = Documento::ler(std::string("<body><x-y id=a>t</x-y><tg-emoji>e</tg-emoji>") + fim);
    ASSERT_TRUE(doc);
    const std::string sujeira(4096, 'z');  // reuses the freed text's memory, if it was freed
    const auto els = doc->selecionar(seletor_fixo("x-y"));
    ASSERT_EQ(els.size(), 1u) << sujeira.size();
    EXPECT_EQ(nome_elemento(els[0].no), "x-y");
    EXPECT_EQ(doc->selecionar(seletor_fixo("tg-emoji")).size(), 1u);
  }
}

TEST(Documento, PaginaQuePassaDoOrcamentoEhRecusadaSemAbortar) {
  const std::string normal = "<body><div id=a><p>um</p><p>dois</p></div></body>";
  struct Caso {
    std::string nome;
    std::string pagina;
    LimitesDocumento limites;
    std::string erro;  // empty: it reads
  };
  const Caso casos[] = {
      {"página normal", normal, {}, ""},
      {"memória pequena",
       repetir("<p>x</p>", 100'000),
       {.memoria = 1u << 20},
       "página pesada demais para ler: passou de 1 MiB de memória"},
      {"o texto sozinho passa",
       std::string(2u << 20, 'x'),
       {.memoria = 1u << 20},
       "página pesada demais para ler: passou de 1 MiB de memória"},
      {"poucos elementos",
       normal,
       {.elementos = 4},
       "página pesada demais para ler: passou de 4 elementos"},
      {"exatamente os elementos", normal, {.elementos = 7}, ""},  // html head body div p p
      {"tempo de CPU",
       repetir("<p>x</p>", 200'000),
       {.tempo = std::chrono::nanoseconds(1)},
       "página pesada demais para ler: passou de 0 s de processamento"},
      // 8 MB of paragraphs took 886 MB; a formatting element with attributes left open is
      // copied into every paragraph after it (1.5 to 3.3 GB, then an abort).
      {"8 MB de parágrafos",
       repetir("<p>x</p>", 1'000'000),
       {},
       "página pesada demais para ler: passou de 160 MiB de memória"},
      {"formatação aberta",
       "<b class=a id=b title=c data-x=d>" + repetir("<p>texto</p>", 1'000'000),
       {},
       "página pesada demais para ler: passou de 160 MiB de memória"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto doc = Documento::ler(c.pagina, c.limites);
    if (c.erro.empty()) {
      ASSERT_TRUE(doc) << doc.error().mensagem;
      EXPECT_EQ(doc->selecionar(seletor_fixo("p")).size(), 2u);
    } else {
      ASSERT_FALSE(doc);
      EXPECT_EQ(doc.error().mensagem, c.erro);
    }
  }
}

TEST(Documento, AtributosAlemDoLimiteSaoDeixadosDeFora) {
  // gumbo compares each attribute with all before it: 80,000 on one element took 15 s.
  std::string muitos;
  for (int i = 0; i < 80'000; ++i) muitos += fmt::format(" a{}=\"v{}\"", i, i);
  struct Caso {
    std::string nome;
    std::string pagina;
    std::string seletor;  // the element that carries the attributes
  };
  const Caso casos[] = {
      {"distintos num elemento", "<div id=x" + muitos + "><p>depois</p></div>", "div"},
      {"repetidos", "<div id=x" + repetir(" a", 1'000'000) + "><p>depois</p></div>", "div"},
      {"auto-fechado em svg", "<svg><path id=x" + muitos + "/><p>depois</p></svg>", "path"},
      {"em tags de fim", "<div id=x></div" + muitos + "><p>depois</p>", "div"},
      // Every later <body> tag adds its attributes to the first one.
      {"espalhados por tags body",
       "<body id=x>" + repetir("<body a>", 1) +
           [] {
             std::string r;
             for (int i = 0; i < 80'000; ++i) r += fmt::format("<body b{}>", i);
             return r;
           }() +
           "<p>depois</p>",
       "body"},
      {"tag sem fim", "<p>depois</p><div id=x" + muitos, "p"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto inicio = std::chrono::steady_clock::now();
    const auto doc = Documento::ler(c.pagina);
    ASSERT_TRUE(doc) << doc.error().mensagem;
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, LIMITE);
    const auto els = doc->selecionar(seletor_fixo(c.seletor));
    ASSERT_EQ(els.size(), 1u);
    if (c.seletor != "p") {
      EXPECT_EQ(atributo(els[0].no, "id"), "x");  // the first attributes stay
      EXPECT_FALSE(atributo(els[0].no, "a100").has_value());
      EXPECT_FALSE(atributo(els[0].no, "b100").has_value());
    }
    // What follows the tag is read as before.
    const auto p = doc->selecionar(seletor_fixo("p"));
    ASSERT_EQ(p.size(), 1u);
    std::string texto;
    textos(p[0].no, [&](std::string_view t) { texto += t; });
    EXPECT_EQ(texto, "depois");
  }

  // Up to the limit every attribute is kept, with quoted '>' and '/' inside values.
  std::string sessenta_e_quatro;
  for (int i = 0; i < 64; ++i) sessenta_e_quatro += fmt::format(" a{}='>/{}'", i, i);
  const auto doc = Documento::ler("<div" + sessenta_e_quatro + " extra>t</div>");
  ASSERT_TRUE(doc);
  const auto div = doc->selecionar(seletor_fixo("div"));
  ASSERT_EQ(div.size(), 1u);
  EXPECT_EQ(atributo(div[0].no, "a63"), ">/63");
  EXPECT_FALSE(atributo(div[0].no, "extra").has_value());
}

}  // namespace
}  // namespace zelvo::html
