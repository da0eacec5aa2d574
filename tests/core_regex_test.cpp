#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tempo_cpu.hpp"
#include "termos_hostis.hpp"
#include "zelvo/core/regex.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

Regex compilar(std::string_view p) {
  auto r = Regex::compilar(p);
  EXPECT_TRUE(r.has_value()) << p << ": " << (r ? "" : r.error());
  return std::move(*r);
}

// What the patterns of the code rely on: UTF-8, Unicode \d \s \b, Unicode case folding,
// "$" only at the end of the text, LF lines under (?m).
TEST(Regex, SemanticaUnicodeEFimDeTexto) {
  struct Caso {
    std::string padrao, texto;
    bool casa;
  };
  const Caso casos[] = {
      {R"(\d)", "\u0663", true},        // Arabic-Indic digit
      {R"(^\d+$)", "12\u00B2", false},  // ² is No, not Nd
      {R"(a\sb)", "a\u00A0b", true},    // no-break space is white space
      {R"(\bção\b)", "a ção.", true},
      {R"(\bção\b)", "exceção", false},  // "e" before it is a word character
      {R"((?i)ÇÃO)", "ção", true},
      {R"((?i)straße)", "STRAẞE", true},
      {R"((?i:ab)C)", "ABC", true},
      {R"((?i:ab)C)", "ABc", false},
      {R"(\p{L}+)", "日本", true},
      {R"(a$)", "a\n", false},  // "$" is the very end only
      {R"(a$)", "xa", true},
      {R"((?m)^b$)", "a\nb\nc", true},
      {R"((?m)^b$)", "a\r\nb\r\nc", false},  // only LF breaks lines
      {R"(^[\s\S]{0,4}x)", "ção x", true},   // counts characters, not bytes
      {R"(^[\s\S]{0,3}x)", "ção x", false},
      {R"(^.{3}$)", "çãx", true},
      {R"(a|ab)", "ab", true},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(compilar(c.padrao).casa(c.texto), c.casa) << c.padrao << " em " << c.texto;
  }
  // Leftmost-first alternation.
  EXPECT_EQ(compilar("a|ab").primeira("ab")->texto(), "a");
}

TEST(Regex, GruposEmBytesEGruposNaoDefinidos) {
  const Regex re = compilar(R"((ç)|(x)(y)?)");
  const auto m = re.primeira("aaçx");
  ASSERT_TRUE(m);
  EXPECT_EQ(re.num_capturas(), 3u);
  EXPECT_EQ(m->num_grupos(), 4u);
  EXPECT_EQ(m->trecho(), (Trecho{2, 4}));
  EXPECT_EQ(m->grupo(1), (Trecho{2, 4}));
  EXPECT_FALSE(m->definido(2));
  EXPECT_FALSE(m->grupo(3));
  EXPECT_FALSE(m->definido(9));  // beyond the pattern's groups
  EXPECT_EQ(m->texto(2), "");

  const auto n = re.primeira("aaçx", 4);
  ASSERT_TRUE(n);
  EXPECT_FALSE(n->definido(1));
  EXPECT_EQ(n->grupo(2), (Trecho{4, 5}));
  EXPECT_FALSE(n->definido(3));

  // Empty group is set, unlike an unset one.
  const auto v = compilar("a()b").primeira("ab");
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->definido(1));
  EXPECT_EQ(v->grupo(1), (Trecho{1, 1}));

  // More groups than the inline storage.
  const auto muitos = compilar("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)").primeira("-abcdefghijkl");
  ASSERT_TRUE(muitos);
  EXPECT_EQ(muitos->num_grupos(), 13u);
  EXPECT_EQ(muitos->texto(12), "l");
  EXPECT_EQ(muitos->grupo(12), (Trecho{12, 13}));
}

TEST(Regex, TodasDaEsquerdaParaADireitaSemSobrepor) {
  struct Caso {
    std::string padrao, texto;
    std::vector<Trecho> esperado;
  };
  const Caso casos[] = {
      {"aa", "aaaaa", {{0, 2}, {2, 4}}},
      {"a*", "baaac", {{0, 0}, {1, 4}, {4, 4}, {5, 5}}},
      {"", "ção", {{0, 0}, {2, 2}, {4, 4}, {5, 5}}},  // steps whole characters
      {"x", "", {}},
      {"", "", {{0, 0}}},
      {R"(\d+)", "a1b22c333", {{1, 2}, {3, 5}, {6, 9}}},
  };
  for (const Caso& c : casos) {
    std::vector<Trecho> achados;
    for (const auto& m : compilar(c.padrao).todas(c.texto)) achados.push_back(m.trecho());
    EXPECT_EQ(achados, c.esperado) << c.padrao << " em " << c.texto;
  }
  // The visitor can stop early.
  int vistos = 0;
  compilar(R"(\d)").percorrer("1234", [&](const Correspondencia&) { return ++vistos < 2; });
  EXPECT_EQ(vistos, 2);
}

TEST(Regex, SubstituirTodas) {
  const Regex digitos = compilar(R"(\d+)");
  EXPECT_EQ(digitos.substituir_todas("a1b22c", "#"), "a#b#c");
  EXPECT_EQ(digitos.substituir_todas("abc", "#"), "abc");
  EXPECT_EQ(compilar("x*").substituir_todas("abc", "-"), "-a-b-c-");
  EXPECT_EQ(digitos.substituir_todas("a1b22",
                                     [](const Correspondencia& m, std::string& s) {
                                       s += '[';
                                       s += m.texto();
                                       s += ']';
                                     }),
            "a[1]b[22]");
  std::string t = "sem numeros";
  const char* antes = t.data();
  EXPECT_FALSE(digitos.substituir_todas_em(t, "#"));
  EXPECT_EQ(t.data(), antes);  // untouched, not even reallocated
  t = "R$ 10";
  EXPECT_TRUE(digitos.substituir_todas_em(t, "$1"));  // literal: no group references
  EXPECT_EQ(t, "R$ $1");
}

TEST(Regex, ErroDeCompilacaoTemTexto) {
  for (std::string_view p : {"[", "(a", "a{2,1}", "(?<n>a)(?<n>b)", "\xC3(", "a\\Cb"}) {
    const auto r = Regex::compilar_usuario(p);
    ASSERT_FALSE(r.has_value()) << p;
    EXPECT_FALSE(r.error().empty());
    EXPECT_NE(r.error().find("posição"), std::string::npos) << r.error();
  }
}

TEST(Regex, PadraoDoUsuarioComRetrocessoCatastroficoDesisteComoNaoCasa) {
  const auto re = Regex::compilar_usuario("(a+)+$");
  ASSERT_TRUE(re);
  const std::string texto = std::string(40, 'a') + "!";
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_FALSE(re->casa(texto));
  EXPECT_FALSE(re->primeira(texto));
  EXPECT_TRUE(re->todas(texto).empty());
  const auto gasto = std::chrono::steady_clock::now() - inicio;
  EXPECT_LT(gasto, std::chrono::milliseconds(500));
  // The limits leave ordinary searches alone, also over a long post.
  const auto ok = Regex::compilar_usuario(R"((?i)iphone\s*1[45].*pro)");
  ASSERT_TRUE(ok);
  EXPECT_TRUE(
      ok->casa(std::string(5000, 'x') + " iPhone 15 ... " + std::string(3000, 'y') + " Pro"));
  EXPECT_TRUE(re->casa("aaaa"));
}

// Whether `padrao` matches anywhere in `texto`: PCRE2's automaton over "any prefix, then the
// pattern", anchored (one pass; unanchored it would start again at every byte), with room for
// every path and no limit. The reference for the hostile terms below.
bool referencia_sem_limites(const std::string& padrao, const std::string& texto) {
  const std::string envolto = "(?s:.*?)(?:" + padrao + ")";
  int erro = 0;
  PCRE2_SIZE posicao = 0;
  pcre2_code* codigo =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(envolto.data()), envolto.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &erro, &posicao, nullptr);
  EXPECT_NE(codigo, nullptr) << padrao;
  pcre2_match_data* md = pcre2_match_data_create(1, nullptr);
  std::vector<int> espaco(std::size_t{1} << 22);
  const int rc = pcre2_dfa_match(codigo, reinterpret_cast<PCRE2_SPTR>(texto.data()), texto.size(),
                                 0, PCRE2_ANCHORED | PCRE2_DFA_SHORTEST, md, nullptr, espaco.data(),
                                 espaco.size());
  pcre2_match_data_free(md);
  pcre2_code_free(codigo);
  EXPECT_TRUE(rc >= 0 || rc == PCRE2_ERROR_NOMATCH) << padrao << ": " << rc;
  return rc >= 0;
}

TEST(Regex, TermoHostilAchaOQueAReferenciaAchaEmTempoLimitado) {
  for (const hostis::Caso& c : hostis::casos()) {
    SCOPED_TRACE(c.padrao + " em " + std::to_string(c.texto.size()) + " bytes");
    const auto re = Regex::compilar_usuario(c.padrao);
    ASSERT_TRUE(re);
    Veredito v = Veredito::estourou;
    constexpr auto LIMITE = std::chrono::milliseconds(250);
    EXPECT_LT(testes::melhor_tempo_cpu(LIMITE, [&] { v = re->veredito(c.texto); }), LIMITE);
    EXPECT_EQ(v, referencia_sem_limites(c.padrao, c.texto) ? Veredito::casa : Veredito::nao_casa);
  }
}

// Past the budget the search says it could not tell, quickly, and never that the term is absent;
// the budget shrinks as the text grows.
TEST(Regex, BuscaAlemDoOrcamentoDizQueEstourou) {
  struct Caso {
    std::string padrao, texto;
  };
  const Caso casos[] = {
      {"(?i)(a+)+b", std::string(600, 'a') + "xaab"},
      // Fits the room of a short post, not that of a long one.
      {"(?i)(\\w+ ?){1,30}usado", hostis::vezes("tempo ", 25'000) + "usado"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.padrao + " em " + std::to_string(c.texto.size()) + " bytes");
    const auto re = Regex::compilar_usuario(c.padrao);
    ASSERT_TRUE(re);
    ASSERT_TRUE(referencia_sem_limites(c.padrao, c.texto));
    Veredito v = Veredito::casa;
    constexpr auto LIMITE = std::chrono::milliseconds(250);
    EXPECT_LT(testes::melhor_tempo_cpu(LIMITE, [&] { v = re->veredito(c.texto); }), LIMITE);
    EXPECT_EQ(v, Veredito::estourou);
    EXPECT_FALSE(re->casa(c.texto));
  }
  const auto re = Regex::compilar_usuario("(?i)(\\w+ ?){1,30}usado");
  ASSERT_TRUE(re);
  EXPECT_EQ(re->veredito(hostis::vezes("tempo ", 400) + "usado"), Veredito::casa);
}

TEST(Regex, AssuntoUtf8InvalidoNaoCasaENaoQuebra) {
  const Regex re = compilar("a");
  EXPECT_FALSE(re.casa("a\xFF"));
  EXPECT_TRUE(re.todas("\xC3"
                       "a")
                  .empty());
}

TEST(Regex, RegexFixaTrocaNumPeloNumeroDeDinheiro) {
  const Regex re = regex_fixa(R"(R\$\s*(NUM))");
  EXPECT_EQ(re.num_capturas(), 1u);
  struct Caso {
    std::string texto, numero;
  };
  const Caso casos[] = {
      {"R$ 1.234,56", "1.234,56"},
      {"R$12.50", "12"},
      {"R$ 1234,5", "1234,5"},
      {"R$ 1.23", "1"},
  };
  for (const Caso& c : casos) {
    const auto m = re.primeira(c.texto);
    ASSERT_TRUE(m) << c.texto;
    EXPECT_EQ(m->texto(1), c.numero) << c.texto;
  }
}

TEST(Regex, EspacoDeRegexEOQueOPcre2LeComoEspaco) {
  const Regex espaco = compilar(R"(^\s$)");
  std::string c;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    c.clear();
    anexar_utf8(c, cp);
    ASSERT_EQ(espaco_de_regex(cp), espaco.casa(c))
        << "U+" << std::hex << static_cast<std::uint32_t>(cp);
  }
}

std::string ideografico(std::size_t n) {
  std::string s;
  for (std::size_t k = 0; k < n; ++k) s += "\u3000";
  return s;
}

TEST(Regex, EncurtarBrancosGuardaAsPontasEAsClasses) {
  const std::string k(BRANCOS_MANTIDOS, ' ');
  const std::string longo(2 * BRANCOS_MANTIDOS + 4, ' ');
  struct Caso {
    std::string entrada, saida;
  };
  const Caso casos[] = {
      {"", ""},
      {"a \t\n b", "a \t\n b"},
      {"x" + std::string(2 * BRANCOS_MANTIDOS + 3, ' ') + "y",
       "x" + std::string(2 * BRANCOS_MANTIDOS + 3, ' ') + "y"},  // short enough: unchanged
      {"x" + longo + "y", "x" + k + " " + k + "y"},
      {longo, k + " " + k},
      {"x" + k + std::string(500, '\t') + k + "y", "x" + k + " " + k + "y"},
      // Only what the classes tell apart stays of the middle: the stretch before the first line
      // break and the one after the last, each as its ends and its first other character.
      {"x" + k + " \u00a0\u180e \n\n \n\t\t" + std::string(100, ' ') + k + "y",
       "x" + k + " \u00a0 \n " + k + "y"},
      {"x" + k + "\r" + std::string(300, '\n') + "\u00a0" + k + "y",
       "x" + k + "\r\n\u00a0" + k + "y"},
      {"\u00e7" + k + std::string(200, '\v') + k + "\u00e7", "\u00e7" + k + "\v" + k + "\u00e7"},
      // Lengths count characters, not bytes.
      {"x" + ideografico(2 * BRANCOS_MANTIDOS + 3) + "y",
       "x" + ideografico(2 * BRANCOS_MANTIDOS + 3) + "y"},
      {"x" + ideografico(2 * BRANCOS_MANTIDOS + 4) + "y",
       "x" + ideografico(2 * BRANCOS_MANTIDOS + 1) + "y"},
  };
  for (const Caso& c : casos) EXPECT_EQ(encurtar_brancos(c.entrada), c.saida) << c.entrada.size();
}

TEST(RegexDeathTest, RegexFixaInvalidaAborta) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(regex_fixa("(NUM"), "regex fixa válida");
}

TEST(Regex, UmPadraoServeVariasThreadsAoMesmoTempo) {
  const Regex re = compilar(R"((?i)r\$\s*(\d+))");
  const std::string texto = "de R$ 100 por R$ 80 e r$7";
  const auto referencia = re.todas(texto);
  std::vector<std::thread> threads;
  std::vector<int> erros(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        const auto r = re.todas(texto);
        if (r.size() != referencia.size() || r[2].texto(1) != "7") ++erros[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int e : erros) EXPECT_EQ(e, 0);
}

}  // namespace
}  // namespace zelvo
