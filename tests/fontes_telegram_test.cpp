/*
 * Follows a Telegram channel from the name a user types to the posts of its public preview page.
 * normalizar_canal turns the input into a checked name, buscar_canal fetches that name's preview
 * address, and extrair_posts reads the page after preparar_html has removed drawings that carry no
 * text. The middle tests build posts as strings and check numbers, text, links and times, along
 * with the limits on time and nesting. The last group needs a response registered on a test HTTPS
 * server before each fetch, and ends with several threads sharing one agent.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../fontes/src/preparo_html.hpp"
#include "tempo_cpu.hpp"
#include "zelvo/core/instante.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/fontes/interno.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/testes/fixtures.hpp"
#include "zelvo/testes/pasta_de_teste.hpp"
#include "zelvo/testes/servidor_https.hpp"

namespace zelvo {
namespace {

using testes::ler_fixture;

// The posts of a page that must read within the budgets.
std::vector<PostTelegram> posts_de(std::string_view pagina) {
  // Turns a read error into a recorded failure plus an empty list, so a test that expects no posts
  // cannot pass because the page failed to read.
  auto r = extrair_posts(pagina);
  if (!r) {
    ADD_FAILURE() << r.error().mensagem;
    return {};
  }
  return std::move(*r);
}

// ----- channel names

TEST(NormalizarCanal, FormasAceitas) {
  struct Caso {
    std::string_view entrada;
    std::string_view nome;
  };
  const Caso casos[] = {
      {"@MeuCanal", "MeuCanal"},
      {"  canal_123 ", "canal_123"},
      {"\u00a0\t@canal_x\u2003\n", "canal_x"},  // Unicode white space at the ends
      {"https://t.me/canal_ofertas", "canal_ofertas"},
      {"t.me/s/canal_x?before=120", "canal_x"},
      {"https://www.telegram.me/canal_x/4521", "canal_x"},
      {"http://www.www.t.me/canal_x", "canal_x"},
      {"https://https://t.me/canal_x", "canal_x"},
      {"t.me//canal_x", "canal_x"},
      {"T.ME/canal_x", "canal_x"},
      {"www.Telegram.Me/Canal_X#topo", "Canal_X"},
      {"t.me/canal_x?x=1/2", "canal_x"},
      {"@JoinChat", "JoinChat"},
      {"abcd", "abcd"},
      {"@a234567890123456789012345678901", "a234567890123456789012345678901"},
      {"a2345678901234567890123456789012", "a2345678901234567890123456789012"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.entrada);
    auto r = normalizar_canal(c.entrada);
    ASSERT_TRUE(r.has_value()) << r.error().texto();
    EXPECT_EQ(r->nome(), c.nome);
    // The printed form gets one "@" whether the input was a link, a bare name or already had it.
    EXPECT_EQ(r->texto(), "@" + std::string(c.nome));
  }
}

TEST(NormalizarCanal, FormasRecusadasGuardamAEntradaAparada) {
  const std::string_view recusadas[] = {
      "https://WWW.t.me/canal_x",
      "HTTPS://t.me/canal_x",
      "t.me:443/canal_x",
      "t.me/s",
      "t.me/s/",
      "t.me/joinchat/AbCdEf",
      "@joinchat",
      "t.me/+AbCdEf",
      "t.me/c/1234/56",
      "@abc",
      "a23456789012345678901234567890123",
      "1canal",
      "_canal",
      "canal-x",
      "@canal/x",
      "canal.x",
      "https://evil.example/canal_x",
      "https://t.me.evil.example/canal_x",
      "https://user@t.me/canal_x",
      "@",
      "@@canal",
      "t.me",
      "t.me/",
      "@canal_ç",
      "",
      "  \t ",
  };
  for (std::string_view entrada : recusadas) {
    SCOPED_TRACE(entrada);
    auto r = normalizar_canal(entrada);
    // The streamed name is evaluated only when the assertion fails, and then r does hold a value.
    ASSERT_FALSE(r.has_value()) << r->nome();
    // The error keeps the input after the same trimming as the parser's, so an all-blank input is
    // stored as an empty string.
    EXPECT_EQ(r.error().entrada, std::string(aparar(entrada)));
  }
}

TEST(NormalizarCanal, MensagemComAEntradaEntreAspas) {
  struct Caso {
    std::string_view entrada;
    std::string_view mensagem;
  };
  const Caso casos[] = {
      {"canal-x", "\"canal-x\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
      {"", "\"\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
      {"   ", "\"\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
      {"a\"b\\c", "\"a\\\"b\\\\c\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
      {"a\tb\rc\nd",
       "\"a\\tb\\rc\\nd\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
      {std::string_view("a\0b", 3),
       "\"a\\0b\" não é um canal público do Telegram (use t.me/nome ou @nome)"},
      {"a\x1b"
       "b\u200bc\u0301 ção",
       "\"a\\u{1b}b\\u{200b}c\\u{301} ção\" não é um canal público do Telegram (use t.me/nome ou "
       "@nome)"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mensagem);
    auto r = normalizar_canal(c.entrada);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().texto(), c.mensagem);
  }
}

TEST(NormalizarCanal, MensagemCitaSoOInicioDeUmaEntradaLonga) {
  // At most 100 characters of the input are quoted. With the "-" the first input has 101, so it is
  // cut and gets an ellipsis; the second has exactly 100 and is quoted whole.
  const std::string cem(100, 'c');
  const std::string fim = " não é um canal público do Telegram (use t.me/nome ou @nome)";
  EXPECT_EQ(normalizar_canal(cem + "-").error().texto(), "\"" + cem + "…\"" + fim);
  EXPECT_EQ(normalizar_canal(std::string(99, 'c') + "-").error().texto(),
            "\"" + std::string(99, 'c') + "-\"" + fim);
  // Counted in characters, never cut inside one.
  std::string acentos;
  // Each ç takes two bytes in UTF-8, so a limit counted in bytes would stop after 50 of them
  // instead of 100.
  for (int i = 0; i < 120; ++i) acentos += "ç";
  std::string cem_acentos;
  for (int i = 0; i < 100; ++i) cem_acentos += "ç";
  EXPECT_EQ(normalizar_canal(acentos).error().texto(), "\"" + cem_acentos + "…\"" + fim);
  // Eight MiB of input must still give a short message: 100 quoted characters plus the fixed
  // ending stay under 200 bytes.
  const auto enorme = normalizar_canal(std::string(8 << 20, 'x') + "/");
  ASSERT_FALSE(enorme.has_value());
  EXPECT_LT(enorme.error().texto().size(), 200U);
}

// The text is split at slash, question mark and hash alike, and empty pieces are dropped. A query
// therefore shows up as a further segment, so code that reads segments by position must expect
// "before=1" after the channel name.
TEST(SegmentosDoCaminho, PedacosNaoVazios) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(segmentos_do_caminho("s/canal_x?before=1#a"), (V{"s", "canal_x", "before=1", "a"}));
  EXPECT_EQ(segmentos_do_caminho("//a///b?"), (V{"a", "b"}));
  EXPECT_EQ(segmentos_do_caminho(""), V{});
  EXPECT_EQ(segmentos_do_caminho("?#/"), V{});
}

// ----- preview page

TEST(ExtrairPosts, PaginaSalva) {
  const auto posts = posts_de(ler_fixture("telegram_previa.html"));
  // Wrong counts stop the test here, before the fixed indexes below are used.
  ASSERT_EQ(posts.size(), 3u);

  // Sorted by number, posts of another channel, without text or with blank text left out.
  EXPECT_EQ(posts[0].id, 4519);
  EXPECT_EQ(posts[1].id, 4521);
  EXPECT_EQ(posts[2].id, 4524);

  const PostTelegram& tv = posts[1];
  EXPECT_EQ(tv.canal, "ofertas_tech");
  EXPECT_EQ(tv.url, "https://t.me/ofertas_tech/4521");
  EXPECT_EQ(tv.texto,
            "🔥 Smart TV 50\" 4K Samsung\n\nDe R$ 2.999 por R$ 1.899 à vista\n\n"
            "🛒 https://amzn.to/3AbCdEf\nGrupo: t.me/ofertas_tech_chat");
  // The text also names a t.me group, but links leaves Telegram's own addresses out.
  EXPECT_EQ(tv.links, std::vector<std::string>{"https://amzn.to/3AbCdEf"});
  ASSERT_TRUE(tv.quando.has_value());
  EXPECT_EQ(texto_instante(*tv.quando), "2025-03-01T07:00:00Z");

  const PostTelegram& cupom = posts[0];
  EXPECT_EQ(cupom.texto, "Cupom TECH10 na Kabum\nlink mesmo repetido app insta");
  // The two addresses differ only in letter case and in the query, and both are kept as written in
  // the page.
  EXPECT_EQ(cupom.links, (std::vector<std::string>{
                             "https://www.kabum.com.br/produto/123?utm_source=tg&utm_medium=canal",
                             "https://WWW.Kabum.com.br/Produto/123"}));
  ASSERT_TRUE(cupom.quando.has_value());
  EXPECT_EQ(texto_instante(*cupom.quando), "2025-03-01T02:30:00Z");

  const PostTelegram& fone = posts[2];
  EXPECT_EQ(fone.canal, "Ofertas_Tech");  // same channel in other letter case, kept as written
  EXPECT_EQ(fone.url, "https://t.me/Ofertas_Tech/4524");
  EXPECT_FALSE(fone.quando.has_value());  // unreadable datetime, post kept
  EXPECT_EQ(fone.links, std::vector<std::string>{"https://s.shopee.com.br/AbC"});
}

// No posts, no input and bytes that are not valid UTF-8 all read as an empty list, not as an
// error. It is buscar_canal that later turns an empty list into a "no preview" error.
TEST(ExtrairPosts, PaginaSemPostsEPaginasQueNaoSaoPrevia) {
  EXPECT_TRUE(posts_de(ler_fixture("telegram_sem_previa.html")).empty());
  EXPECT_TRUE(posts_de("").empty());
  EXPECT_TRUE(posts_de("\xff\xfe binário \x00\x01").empty());
}

// One post element with the given data-post and inner markup.
std::string post(std::string_view data_post, std::string_view texto, std::string_view extra = "") {
  // The text block carries two classes, and both are needed for it to be recognised. The extra
  // markup goes inside the post but outside its text block, which is where footers, times and
  // bubble tails are tested.
  return "<div class=\"tgme_widget_message js-widget_message\" data-post=\"" +
         std::string(data_post) + "\"><div class=\"tgme_widget_message_text js-message_text\">" +
         std::string(texto) + "</div>" + std::string(extra) + "</div>";
}

// Lists channel and number together, so one comparison covers order, count and the letter case of
// the channel name.
std::string ids_de(const std::vector<PostTelegram>& posts) {
  std::string r;
  for (const PostTelegram& p : posts)
    r += (r.empty() ? "" : " ") + p.canal + "/" + std::to_string(p.id);
  return r;
}

// The number is what follows the last slash of data-post and must be a positive 64-bit integer; a
// plus sign and leading zeros are accepted. The first post whose number can be read fixes the
// page's channel, and posts of other channels are dropped.
TEST(ExtrairPosts, NumerosECanaisDoDataPost) {
  struct Caso {
    std::string nome;
    std::string pagina;
    std::string_view esperado;
  };
  // Reading a number and keeping the post are separate steps. "outro/0" is dropped because zero is
  // not a valid number, yet it has already fixed the channel as "outro", so "canal/5" is dropped
  // too. "canal/", "12a" and "sembarra" cannot be read at all and fix nothing. Channels compare
  // without regard to ASCII letter case.
  const Caso casos[] = {
      {"zeros à esquerda e sinal", post("canal/0042", "a") + post("canal/+7", "b"),
       "canal/7 canal/42"},
      {"negativo e zero", post("canal/-5", "a") + post("canal/0", "b") + post("canal/3", "c"),
       "canal/3"},
      {"sem número não fixa o canal",
       post("canal/", "a") + post("canal/12a", "b") + post("sembarra", "c") + post("outro/5", "d"),
       "outro/5"},
      {"fora de 64 bits",
       post("canal/9223372036854775808", "a") + post("canal/9223372036854775807", "b"),
       "canal/9223372036854775807"},
      {"canal com barra", post("a/b/12", "x"), "a/b/12"},
      {"caixa ASCII ignorada",
       post("Canal_X/10", "a") + post("canal_x/11", "b") + post("outro/12", "c"),
       "Canal_X/10 canal_x/11"},
      {"primeiro descartado fixa o canal", post("outro/0", "a") + post("canal/5", "b"), ""},
      {"mesmo número mantém a ordem",
       post("c/9", "primeiro") + post("c/2", "x") + post("c/9", "segundo"), "c/2 c/9 c/9"},
      {"sem bloco de texto",
       "<div class=\"tgme_widget_message\" data-post=\"c/1\"><div "
       "class=\"tgme_widget_message_text\">só uma classe</div></div>" +
           post("c/2", "ok"),
       "c/2"},
      {"classe por palavra inteira",
       "<div class=\"tgme_widget_message_wrap\" data-post=\"c/1\">" + post("c/2", "ok") + "</div>",
       "c/2"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(ids_de(posts_de(c.pagina)), c.esperado);
  }
  // Posts with the same number are both kept, in page order. Their numbers cannot tell them apart,
  // so the texts are compared; an unstable sort could swap them.
  const auto iguais = posts_de(post("c/9", "primeiro") + post("c/9", "segundo"));
  ASSERT_EQ(iguais.size(), 2u);
  EXPECT_EQ(iguais[0].texto, "primeiro");
  EXPECT_EQ(iguais[1].texto, "segundo");
}

// Runs of spaces, including no-break and wide Unicode ones, shrink to one space. A br or a line
// break in the source ends the line, and at most one blank line is kept between lines.
TEST(ExtrairPosts, TextoComQuebrasEEspacos) {
  struct Caso {
    std::string_view nome;
    std::string_view bloco;
    std::string_view texto;  // empty: the post is dropped
  };
  // In the first row four br give four line ends, which shrink to two, and the double space inside
  // "Olá  mundo" shrinks to one. A br inside a comment does not count and the words around the
  // comment join up: "a" and "b" become "ab".
  const Caso casos[] = {
      {"quatro br", " Olá  mundo <br><br><br><br>fim", "Olá mundo\n\nfim"},
      {"dois br", "a<br/><br/>b", "a\n\nb"},
      {"um br", "a<br>b", "a\nb"},
      {"só espaços e br", "  <br> \u00a0 <br/>  ", ""},
      {"bordas", "<br><br>  a  <br><br><br>", "a"},
      {"elementos e entidades", "<b>Preço:</b>&nbsp;<i>R$&#32;10</i> <a href=\"x\">link</a>",
       "Preço: R$ 10 link"},
      {"comentário não conta", "a<!-- <br> -->b", "ab"},
      {"quebra de linha no texto", "linha 1\n   linha 2\n\n\n\nlinha 3",
       "linha 1\nlinha 2\n\nlinha 3"},
      {"espaço entre elementos", "<b>a</b> <b>b</b>", "a b"},
      {"linha só com espaços", "a<br> \t <br>b", "a\n\nb"},
      {"CR e CRLF viram quebra", "a\r\nb\rc", "a\nb\nc"},
      {"espaço sem quebra entre palavras", "a\u00a0\u2003b\u3000c", "a b c"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto posts = posts_de(post("c/1", c.bloco));
    // An empty expected text means the whole post is gone, not that it is kept with empty text.
    if (c.texto.empty()) {
      EXPECT_TRUE(posts.empty());
    } else {
      ASSERT_EQ(posts.size(), 1u);
      EXPECT_EQ(posts[0].texto, c.texto);
    }
  }
}

TEST(ExtrairPosts, LinksExternos) {
  struct Caso {
    std::string_view nome;
    std::string_view href;
    bool entra;
  };
  const Caso casos[] = {
      {"loja", "https://www.amazon.com.br/dp/B0ABC", true},
      {"http", "http://mercadolivre.com/sec/abc", true},
      {"espaços aparados", "  https://amzn.to/x  ", true},
      {"t.me", "https://t.me/canal/1", false},
      {"telegram.me com www", "https://www.telegram.me/canal", false},
      {"subdomínio ignorado", "https://m.facebook.com/x", false},
      {"www repetido", "https://www.www.instagram.com/x", false},
      {"host maiúsculo ignorado", "https://YouTu.be/abc", false},
      {"só termina com as letras", "https://notx.com/x", true},
      {"porta fica no host", "https://x.com:443/a", true},
      {"usuário fica no host", "https://x.com@evil.example/a", true},
      {"wa.me", "https://wa.me/5511999", false},
      {"grupo whatsapp", "https://chat.whatsapp.com/AbC", false},
      {"linktree", "https://linktr.ee/ofertas", false},
      {"discord", "https://discord.gg/abc", false},
      {"tiktok", "https://www.tiktok.com/@x", false},
      {"twitter", "https://twitter.com/x", false},
      {"esquema maiúsculo", "HTTPS://amzn.to/x", false},
      {"sem esquema", "//amzn.to/x", false},
      {"relativo", "/s/canal", false},
      {"app do telegram", "tg://resolve?domain=x", false},
      {"mailto", "mailto:a@b.com", false},
      {"host vazio", "http:///caminho", false},
      {"host só www", "https://www./x", false},
      {"host antes de query", "https://t.me?x=1", false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto posts = posts_de(post("c/1", "texto <a href=\"" + std::string(c.href) + "\">l</a>"));
    ASSERT_EQ(posts.size(), 1u);
    // Dropping a link never drops its post.
    EXPECT_EQ(posts[0].links.size(), c.entra ? 1u : 0u);
    if (c.entra) {
      // The stored link is the href without its outer white space; its letter case and the rest
      // are untouched.
      EXPECT_EQ(posts[0].links[0], std::string(aparar(c.href)));
    }
  }

  // Order of first appearance, exact repeats out, other letter case in, &amp; decoded, and links
  // outside the text block (footer, author) count too.
  const auto posts = posts_de(
      post("c/1",
           "<a href=\"https://amzn.to/B\">1</a> <a href=\"https://Amzn.to/b?a=1&amp;b=2\">2</a>"
           "<a href=\"https://amzn.to/B\">3</a><a href=\"https://amzn.to/b\">4</a><a>sem href</a>",
           "<div class=\"rodape\"><a href=\"https://magazineluiza.com.br/x\">r</a></div>"));
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].links,
            (std::vector<std::string>{"https://amzn.to/B", "https://Amzn.to/b?a=1&b=2",
                                      "https://amzn.to/b", "https://magazineluiza.com.br/x"}));
}

TEST(ExtrairPosts, MuitosLinksNumPostEmTempoLinear) {
  // 100,000 distinct links, then 20,000 repeats of the first ones: the repeat check once took
  // 47 s for 200,000 links.
  std::string bloco = "oferta";
  // The index wraps at 100,000, so passes 100,000 to 119,999 repeat links 0 to 19,999. Searching
  // the list anew for every link would cost billions of comparisons here.
  for (int i = 0; i < 120'000; ++i) {
    bloco += fmt::format("<a href=\"https://loja.example/p{}\">l</a>", i % 100'000);
  }
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
  // Debug and address-sanitizer builds run far slower, so they get ten times the limit of an
  // optimised build.
  constexpr auto LIMITE = std::chrono::milliseconds(30'000);
#else
  constexpr auto LIMITE = std::chrono::milliseconds(3'000);
#endif
  std::vector<PostTelegram> posts;
  // The lambda assigns the whole list rather than adding to it, so running it more than once would
  // still leave a single result to check.
  EXPECT_LT(testes::melhor_tempo_cpu(LIMITE, [&] { posts = posts_de(post("c/1", bloco)); }),
            LIMITE);
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(posts[0].links.size(), 100'000u);
  // Checks every 997th link, enough to show that first-appearance order survived the repeat check
  // without 100,000 assertions.
  for (int i = 0; i < 100'000; i += 997) {
    EXPECT_EQ(posts[0].links[i], fmt::format("https://loja.example/p{}", i));
  }
}

TEST(ExtrairPosts, PostsAninhadosNaoMultiplicamOTexto) {
  // Each post takes the first text block and every link inside it, so posts nested in posts
  // would each hold everything below them: here 4,000 copies of 200 KB of text and links.
  std::string pagina;
  // The divs are never closed, so each post sits inside the one before it and all 4,000 contain
  // the text block added next. Copied into every post, its 100,000 characters alone would come to
  // 400 million.
  for (int i = 1; i <= 4000; ++i) {
    pagina += fmt::format("<div class=\"tgme_widget_message\" data-post=\"c/{}\">", i);
  }
  pagina += "<div class=\"tgme_widget_message_text js-message_text\">" + std::string(100'000, 'x') +
            "</div>";
  for (int i = 0; i < 2000; ++i) pagina += "<a href=\"https://loja.example/x\">l</a>";
  const auto inicio = std::chrono::steady_clock::now();
  // Called directly rather than through posts_de, because here the error is the expected result.
  const auto r = extrair_posts(pagina);
  // The refusal itself must be quick: the limit covers parsing the page and noticing the nesting,
  // with no time to build the copies first.
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().mensagem,
            "página pesada demais para ler: o conteúdo aninhado passa do tamanho da página");

  // A few nested posts, as broken markup may give, still read.
  const auto poucos = posts_de(post("c/1", "fora " + post("c/2", "dentro")));
  EXPECT_EQ(ids_de(poucos), "c/1 c/2");
}

TEST(ExtrairPosts, DatasComDeslocamento) {
  struct Caso {
    std::string_view datetime;
    std::string_view utc;  // empty: no time
  };
  // The offset is taken off to get UTC: 10:00+03:00 is 07:00Z, and 22:30-03:00 is 01:30 on the
  // next day. Fractions of a second do not show in the result. A date that does not exist, such as
  // 30 February, gives no time, but the post stays.
  const Caso casos[] = {
      {"2025-03-01T10:00:00+03:00", "2025-03-01T07:00:00Z"},
      {"2025-03-01T22:30:00-03:00", "2025-03-02T01:30:00Z"},
      {"2025-03-01T10:00:00Z", "2025-03-01T10:00:00Z"},
      {"2025-03-01T10:00:00.750+00:00", "2025-03-01T10:00:00Z"},
      {"2025-02-30T10:00:00Z", ""},
      {"ontem", ""},
      {"", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.datetime);
    const auto posts =
        posts_de(post("c/1", "t", "<time datetime=\"" + std::string(c.datetime) + "\">x</time>"));
    ASSERT_EQ(posts.size(), 1u);
    if (c.utc.empty()) {
      EXPECT_FALSE(posts[0].quando.has_value());
    } else {
      ASSERT_TRUE(posts[0].quando.has_value());
      EXPECT_EQ(texto_instante(*posts[0].quando), c.utc);
    }
  }
  // No time element, or one without the attribute: no time, post kept.
  const auto sem = posts_de(post("c/1", "t", "<time>10:00</time>"));
  ASSERT_EQ(sem.size(), 1u);
  EXPECT_FALSE(sem[0].quando.has_value());
}

// ----- drawings left out before the parse

// What the parser gets with and without drawings left out. The bubble tail of every post and
// other drawings of shapes lose their shapes and keep their element and white space; anything
// that holds text, another kind of element, or sits where the parser would move it, stays whole.
TEST(PrepararHtml, DesenhosSoDeFormasPerdemAsFormas) {
  // Only the opening tag of the drawing; each row adds the shapes and the closing tag itself.
  const std::string cauda =
      R"(<svg class="bubble_icon" width="9px" height="20px" viewBox="0 0 9 20">)";
  struct Caso {
    std::string nome;
    std::string entrada;
    std::string esperado;  // empty: unchanged
  };
  // In the second row the tags go and the white space between them stays in order, leaving a line
  // feed, a space, a tab and a CRLF. The ">" in the quoted attribute does not end the tag. Tag
  // names match in any letter case. A drawing in a table or outside every element is left whole
  // because the parser may move it, and one without an end because its extent is unknown.
  const Caso casos[] = {
      {"cauda do balão",
       "<div>" + cauda + R"(<g fill="none"><path d="M6,17 C6,17 9,20 9,20 Z"/></g></svg></div>)",
       "<div>" + cauda + "</svg></div>"},
      {"brancos ficam, em ordem", "<div><svg>\n <g>\t<path d='a>b'/></g>\r\n</svg>x</div>",
       "<div><svg>\n \t\r\n</svg>x</div>"},
      {"maiúsculas e fim com atributos",
       "<p><SVG><Path d=1></Path><LinearGradient><Stop/></LinearGradient></svg >t</p>",
       "<p><SVG></svg >t</p>"},
      {"dois desenhos seguidos", "<i><svg><path/></svg><svg><rect/></svg></i>",
       "<i><svg></svg><svg></svg></i>"},
      {"texto no desenho", "<div><svg><text>R$ 10</text></svg></div>", ""},
      {"letra solta", "<div><svg><path/>x</svg></div>", ""},
      {"referência de caractere", "<div><svg>&#32;<path/></svg></div>", ""},
      {"link no desenho", "<div><svg><a href='https://x.y'><path/></a></svg></div>", ""},
      {"tag que sai do desenho", "<div><svg><path/><b>x</b></svg></div>", ""},
      {"comentário", "<div><svg><!-- c --><path/></svg></div>", ""},
      {"svg dentro de svg", "<div><svg><svg><path/></svg></svg></div>", ""},
      {"formas mal aninhadas", "<div><svg><g><path></g></path></svg></div>", ""},
      {"sem fim", "<div><svg><path/>", ""},
      {"auto-fechado", "<div><svg/><p>x</p></div>", ""},
      {"dentro de tabela", "<table><svg><path/></svg></table>", ""},
      {"fora de qualquer elemento", "<svg><path/></svg>", ""},
  };
  for (const Caso& c : casos) {
    // An empty expected value means the input must come back byte for byte.
    const std::string esperado = c.esperado.empty() ? c.entrada : c.esperado;
    EXPECT_EQ(interno::preparar_html(c.entrada, true), esperado) << c.nome;
    // With the flag off nothing may change, even in rows whose drawings would be emptied.
    EXPECT_EQ(interno::preparar_html(c.entrada, false), c.entrada) << c.nome;
  }
}

// One line per post: its address, its text, its links and its time.
std::string descrever(const std::vector<PostTelegram>& posts) {
  // Gives each post one line, so a whole page can be compared as a single string. Text and links
  // are written as JSON strings: a line break inside the text appears as \n and cannot be taken
  // for the end of the post. The comma is skipped right after "[", and a missing time is written
  // as "-".
  std::string s;
  for (const PostTelegram& p : posts) {
    s += p.url + " ";
    json::escrever_string(s, p.texto);
    s += " [";
    for (const std::string& link : p.links) {
      if (s.back() != '[') s += ',';
      json::escrever_string(s, link);
    }
    s += "] ";
    s += p.quando ? texto_instante(*p.quando) : "-";
    s += "\n";
  }
  return s;
}

TEST(ExtrairPosts, DesenhosDeixadosDeForaNaoMudamOsPosts) {
  // A complete bubble tail, shapes included, unlike the bare opening tag used in the test of
  // preparar_html.
  const std::string cauda =
      R"(<i class="tgme_widget_message_bubble_tail"><svg class="bubble_icon" viewBox="0 0 9 20">)"
      R"(<g fill="none"><path class="background" d="M6,17 Z"/></g></svg></i>)";
  // Drawings inside the text block, beside it, between words and lines, in a table, after
  // misnested formatting and links: each post reads as its text and links say, the drawings'
  // white space kept as white space.
  struct Caso {
    std::string nome;
    std::string pagina;
    std::string posts;  // descrever()
  };
  // Inside the raw strings \n is two characters, as descrever writes it; the separate "\n" at the
  // end is the real line end of the post.
  const std::string previa =
      R"(https://t.me/ofertas_tech/4519 "Cupom TECH10 na Kabum\nlink mesmo repetido app insta" )"
      R"(["https://www.kabum.com.br/produto/123?utm_source=tg&utm_medium=canal",)"
      R"("https://WWW.Kabum.com.br/Produto/123"] 2025-03-01T02:30:00Z)"
      "\n";
  const std::string previa_fim =
      R"(https://t.me/Ofertas_Tech/4524 "Fone Bluetooth https://s.shopee.com.br/AbC" )"
      R"(["https://s.shopee.com.br/AbC"] -)"
      "\n";
  // White space left by an emptied drawing still separates words: in c/2 the line feed puts "dois"
  // on a new line, and the space in the second drawing parts it from "três". In c/3 the drawing's
  // line feeds join those of the two br and shrink to one blank line. The c/8 drawing holds text,
  // so it stays whole and its "b" is part of the post.
  const Caso casos[] = {
      {"cauda ao lado do texto", post("c/1", "Oferta<br>R$ 10", cauda),
       "https://t.me/c/1 \"Oferta\\nR$ 10\" [] -\n"},
      {"desenho entre palavras", post("c/2", "um<svg>\n<path/></svg>dois<svg><g> </g></svg>três"),
       "https://t.me/c/2 \"um\\ndois três\" [] -\n"},
      {"desenho entre linhas", post("c/3", "a<br><svg>\n\n\n<path/>\n</svg><br>b"),
       "https://t.me/c/3 \"a\\n\\nb\" [] -\n"},
      {"desenho num link",
       post("c/4", "<a href='https://loja.exemplo/p'><svg><path/></svg>ver</a> fim"),
       "https://t.me/c/4 \"ver fim\" [\"https://loja.exemplo/p\"] -\n"},
      {"formatação mal aninhada",
       post("c/5",
            "<b><p>x</b><svg> <path/></svg>y</p><a href='https://a.exemplo'><p>z</a>"
            "<svg><path/></svg></p>w"),
       "https://t.me/c/5 \"x yzw\" [\"https://a.exemplo\"] -\n"},
      {"desenho em tabela",
       post("c/6", "<table><svg> <path/></svg><tr><td><svg><path/></svg>c</td></tr></table>"),
       "https://t.me/c/6 \"c\" [] -\n"},
      {"desenho em select", post("c/7", "<select><svg><path/></svg></select>t"),
       "https://t.me/c/7 \"t\" [] -\n"},
      {"desenho com texto", post("c/8", "a<svg><text>b</text></svg>c"),
       "https://t.me/c/8 \"abc\" [] -\n"},
      {"desenho sem fim", post("c/9", "a<svg><path/>"), "https://t.me/c/9 \"a\" [] -\n"},
      // The saved pages, whose every post has the bubble tail.
      {"telegram_previa.html", ler_fixture("telegram_previa.html"),
       previa +
           R"(https://t.me/ofertas_tech/4521 "🔥 Smart TV 50\" 4K Samsung\n\nDe R$ 2.999 por R$ )"
           R"(1.899 à vista\n\n🛒 https://amzn.to/3AbCdEf\nGrupo: t.me/ofertas_tech_chat" )"
           R"(["https://amzn.to/3AbCdEf"] 2025-03-01T07:00:00Z)"
           "\n" +
           previa_fim},
      {"telegram_sem_previa.html", ler_fixture("telegram_sem_previa.html"), ""},
      {"pelando_busca.html", ler_fixture("pelando_busca.html"), ""},
  };
  for (const Caso& c : casos) {
    // Guards the rows that expect no posts: an empty page would satisfy them without testing
    // anything.
    ASSERT_FALSE(c.pagina.empty()) << c.nome;
    EXPECT_EQ(descrever(posts_de(c.pagina)), c.posts) << c.nome;
  }

  // The saved finding of the page reader's fuzzer.
  const std::string achado =
      testes::ler_arquivo(std::filesystem::path(ZELVO_FIXTURES) / "fuzz" / "fontes_telegram_fuzz" /
                          "previa-uso-apos-liberar");
  ASSERT_FALSE(achado.empty());
  // This page gives the first and last posts of the saved preview, 4519 and 4524, without 4521
  // between them.
  EXPECT_EQ(descrever(posts_de(achado)), previa + previa_fim);
}

// ----- fetch of a channel through the constant address

class BuscarCanal : public ::testing::Test {
 protected:
  // Kept ahead of the agent, whose initialiser reads the server's options.
  testes::ServidorHttps srv;
  Agente agente = interno::agente_navegador(srv.opcoes_agente());
  // Test names go through the same check as user input, so a name that normalizar_canal would
  // refuse cannot reach buscar_canal.
  NomeCanal canal(std::string_view nome) { return normalizar_canal(nome).value(); }
};

TEST_F(BuscarCanal, LePostsDaPreviaPeloEnderecoFixo) {
  srv.responder("/s/ofertas_tech", testes::Resposta(ler_fixture("telegram_previa.html")));
  EXPECT_EQ(url_previa(canal("@ofertas_tech")), "https://t.me/s/ofertas_tech");
  // The input is a link to post 4521, but only the channel part is used: the fetch goes to the
  // channel's preview page and returns all its posts.
  auto r = buscar_canal(agente, canal("https://t.me/ofertas_tech/4521"));
  ASSERT_TRUE(r.has_value()) << r.error().texto();
  EXPECT_EQ(ids_de(*r), "ofertas_tech/4519 ofertas_tech/4521 Ofertas_Tech/4524");
  EXPECT_EQ(srv.pedidos().at(0).cabecalho("Host"), "t.me");
  // This fetch presents itself as a browser, so the header must be the UA_NAVEGADOR constant.
  EXPECT_EQ(srv.pedidos().at(0).cabecalho("User-Agent"), UA_NAVEGADOR);
}

// A page that arrives well but yields no posts is an error at this level, even though
// extrair_posts accepts it. The error carries no HTTP status, because the request itself
// succeeded.
TEST_F(BuscarCanal, PaginaSemPostsEhSemPrevia) {
  struct Caso {
    std::string canal;
    std::string pagina;
  };
  // The second page does have post elements: one whose text is only blanks and a br, and one with
  // no text block. Both are dropped, so the channel looks the same as one without a preview.
  const Caso casos[] = {
      {"canal_privado", ler_fixture("telegram_sem_previa.html")},
      {"canal_mudo",  // posts, but none with a text block that holds text
       post("canal_mudo/1", " <br> ") +
           "<div class=\"tgme_widget_message\" data-post=\"canal_mudo/2\">foto</div>"},
      {"canal_vazio", ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.canal);
    srv.responder("/s/" + c.canal, testes::Resposta(c.pagina));
    auto r = buscar_canal(agente, canal(c.canal));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroTelegram::Tipo::SemPrevia);
    EXPECT_FALSE(r.error().status().has_value());
    EXPECT_EQ(r.error().texto(),
              "canal sem prévia pública (privado, inexistente ou prévia desligada)");
  }
}

// Errors from the request keep their kind, status and address on the way through buscar_canal, so
// a 404 is not turned into "no preview".
TEST_F(BuscarCanal, ErrosDaBuscaPassamSemMudar) {
  for (int status : {404, 429, 503}) {
    SCOPED_TRACE(status);
    srv.responder("/s/canal_x", testes::Resposta("não", status));
    auto r = buscar_canal(agente, canal("canal_x"));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().tipo, ErroTelegram::Tipo::Http);
    EXPECT_EQ(r.error().status(), status);
    EXPECT_EQ(r.error().texto(), "HTTP " + std::to_string(status) + " em https://t.me/s/canal_x");
  }
  auto opcoes = srv.opcoes_agente();
  // The answer is held back for 20 seconds and the agent waits 300 milliseconds, so the time limit
  // always ends the request first.
  opcoes.tempo_limite = std::chrono::milliseconds(300);
  srv.responder("/s/lento", testes::Resposta("x").com_atraso(std::chrono::seconds(20)));
  auto r = buscar_canal(interno::agente_navegador(opcoes), canal("lento"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().tipo, ErroTelegram::Tipo::Rede);
  // rfind with position 0 tests only for the prefix; the reason after the colon is left unchecked.
  EXPECT_EQ(r.error().texto().rfind("falha de rede em https://t.me/s/lento: ", 0), 0u);
}

TEST_F(BuscarCanal, PaginaPesadaDemaisEhFalhaDeRede) {
  auto opcoes = srv.opcoes_agente();
  // One MiB for the parsed page, far less than its 20,000 posts need. The cap is on the reader's
  // memory, so the download succeeds and the failure comes while reading.
  opcoes.leitura.memoria = 1u << 20;
  std::string pagina;
  for (int i = 1; i <= 20'000; ++i) pagina += post(fmt::format("canal_x/{}", i), "oferta");
  srv.responder("/s/canal_x", testes::Resposta(pagina));
  auto r = buscar_canal(interno::agente_navegador(opcoes), canal("canal_x"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().tipo, ErroTelegram::Tipo::Rede);
  // A page over budget counts as a network failure without a status, although the server did
  // answer.
  EXPECT_FALSE(r.error().status().has_value());
  EXPECT_EQ(r.error().texto(),
            "falha de rede em https://t.me/s/canal_x: página pesada demais para ler: passou de 1 "
            "MiB de memória");
  // The program's own budget reads it.
  auto normal = buscar_canal(agente, canal("canal_x"));
  ASSERT_TRUE(normal.has_value()) << normal.error().texto();
  EXPECT_EQ(normal->size(), 20'000u);
}

TEST_F(BuscarCanal, VariasThreadsComOMesmoAgente) {
  // The page's posts belong to ofertas_tech, not to the channels asked for below. They are still
  // returned, since posts are matched against the first one in the page and not against the
  // requested name.
  const std::string pagina = ler_fixture("telegram_previa.html");
  const std::vector<std::string> nomes = {"canal_a", "canal_b", "canal_c", "canal_d", "canal_e"};
  for (const std::string& n : nomes) srv.responder("/s/" + n, testes::Resposta(pagina));
  // Sized before the threads start and never resized after. Each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::size_t> contagens(nomes.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < nomes.size(); ++i) {
    // The index is captured by value because the loop changes it while the threads run; everything
    // else is shared by reference and outlives them, as they are joined below.
    threads.emplace_back([&, i] {
      auto r = buscar_canal(agente, canal(nomes[i]));
      // A failed fetch is recorded as 0, which the check for 3 posts then reports from the main
      // thread.
      contagens[i] = r ? r->size() : 0;
    });
  }
  // All threads must be joined before the counts are read. A std::thread destroyed while still
  // joinable would end the program.
  for (auto& t : threads) t.join();
  for (std::size_t c : contagens) EXPECT_EQ(c, 3u);
}

}  // namespace
}  // namespace zelvo
