#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "zelvo/core/monitor.hpp"

namespace zelvo {
namespace {

MonitorCfg produto(CasamentoCfg c) {
  MonitorCfg m;
  m.nome = "Monitor";
  m.casamento = std::move(c);
  m.preco_max = 10000;
  return m;
}

std::string mensagem(const MonitorCfg& m) {
  auto r = compilar_monitor(m);
  return r ? "ok" : r.error().mensagem();
}

TEST(MonitorTest, ValidacaoNaOrdem) {
  MonitorCfg sem_nome = produto({{"!"}, {}, {}});
  sem_nome.nome = " \t ";
  EXPECT_EQ(mensagem(sem_nome), "o monitor precisa de um nome");  // name first

  EXPECT_EQ(mensagem(produto({{"!"}, {}, {}})), "termo vazio");
  EXPECT_EQ(mensagem(produto({{"  ", ""}, {" "}, {"usado"}})),
            "monitor de produto precisa de pelo menos um termo em 'algum' ou 'todos'");

  MonitorCfg sem_condicao = produto({{"tv"}, {}, {}});
  sem_condicao.preco_max.reset();
  EXPECT_EQ(mensagem(sem_condicao),
            "monitor de produto precisa de preço máximo ou desconto mínimo");
  sem_condicao.desconto_min_pct = 10;
  EXPECT_EQ(mensagem(sem_condicao), "ok");

  MonitorCfg cupom;
  cupom.nome = "Cupons";
  cupom.tipo = TipoMonitor::cupom;
  EXPECT_EQ(mensagem(cupom), "ok");
  cupom.casamento.nenhum = {"re:("};  // a coupon monitor's terms are still compiled
  EXPECT_TRUE(mensagem(cupom).starts_with("regex inválida em \"re:(\": "));
}

TEST(MonitorTest, PrimeiroErroPara) {
  // algum, then todos, then nenhum; the first failing term is the one named.
  auto r = compilar_casamento({{"ok", " re:[ "}, {"!"}, {"re:("}});
  ASSERT_FALSE(r);
  const auto* e = std::get_if<ErroTermo::RegexInvalida>(&r.error().erro);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->termo, "re:[");
  EXPECT_FALSE(e->erro.empty());
  EXPECT_EQ(r.error().mensagem(), "regex inválida em \"re:[\": " + e->erro);
}

TEST(MonitorTest, CompilarTermo) {
  auto texto = [](std::string_view termo) {
    auto t = compilar_termo(termo);
    EXPECT_TRUE(t) << termo;
    const auto& x = std::get<TermoCompilado::Texto>(t->termo);
    return std::pair(x.texto, x.exato);
  };
  EXPECT_EQ(texto("  iPhone 15! "), std::pair(std::string("iphone 15"), true));
  EXPECT_EQ(texto("Ação/Oferta"), std::pair(std::string("acao oferta"), false));
  EXPECT_EQ(texto("tv!!"), std::pair(std::string("tv"), true));
  EXPECT_EQ(texto("RE:abc"), std::pair(std::string("re abc"), false));
  EXPECT_EQ(compilar_termo("!").error(), ErroTermo{ErroTermo::Vazio{}});
  EXPECT_EQ(compilar_termo("¿? ...!").error(), ErroTermo{ErroTermo::Vazio{}});
  EXPECT_EQ(texto("- +"), std::pair(std::string("- +"), false));  // word characters alone
  EXPECT_TRUE(std::holds_alternative<TermoCompilado::Expressao>(compilar_termo(" re:x ")->termo));

  // The pattern is the folded rest after "re:", escapes included, behind "(?i)".
  auto padrao = [](std::string_view termo) {
    auto t = compilar_termo(termo);
    EXPECT_TRUE(t) << termo;
    return std::get<TermoCompilado::Expressao>(t->termo).regex.padrao();
  };
  EXPECT_EQ(padrao("re:c[aâ]mera"), "(?i)c[aa]mera");
  EXPECT_EQ(padrao("re:"), "(?i)");
  EXPECT_EQ(padrao("  re: TV\\D "), "(?i) tv\\d");
}

TEST(MonitorTest, MensagemCitaOTermoEscapado) {
  auto r = compilar_termo("re:\"[\\\t");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mensagem().starts_with(R"(regex inválida em "re:\"[\\": )"))
      << r.error().mensagem();  // the trailing tab was trimmed away
  r = compilar_termo("re:[\x01\u00a0x");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().mensagem().starts_with(R"(regex inválida em "re:[\u{1}\u{a0}x": )"))
      << r.error().mensagem();
}

TEST(MonitorTest, FormaDeDepuracao) {
  EXPECT_EQ(ErroMonitor{ErroMonitor::SemNome{}}.depuracao(), "SemNome");
  EXPECT_EQ(ErroMonitor{ErroMonitor::ProdutoSemTermos{}}.depuracao(), "ProdutoSemTermos");
  EXPECT_EQ(ErroMonitor{ErroMonitor::ProdutoSemCondicao{}}.depuracao(), "ProdutoSemCondicao");
  EXPECT_EQ(ErroMonitor{ErroMonitor::Termo{ErroTermo{ErroTermo::Vazio{}}}}.depuracao(),
            "Termo(Vazio)");
  const ErroMonitor e{ErroMonitor::Termo{ErroTermo{ErroTermo::RegexInvalida{"re:[", "falta ]"}}}};
  EXPECT_EQ(e.depuracao(), R"(Termo(RegexInvalida { termo: "re:[", erro: "falta ]" }))");
}

TEST(MonitorTest, TermoCasa) {
  struct Caso {
    std::string termo;
    std::string post;
    bool casa;
  };
  const Caso casos[] = {
      {"iphone 15", "iPhone 150 128GB", true},  // prefix of the last word
      {"iphone 15!", "iPhone 150 128GB", false},
      {"iphone 15!", "Novo iPhone 15 Pro", true},
      {"iphone 15!", "iPhone 15", true},
      {"iphone 15", "iPhone-15", false},  // "-" belongs to the word
      {"iphone 15!", "iPhone-15", false},
      {"phone", "iPhone", false},  // only at the start of a word
      {"camera", "Câmera Canon", true},
      {"CÂMERA!", "camera.", true},
      {"re:c[aâ]mera", "Câmera Canon", true},
      {"re:", "qualquer post", true},
      {"re:", "", true},
      {"re:\\D+", "123", true},  // the whole pattern is folded: "\D" becomes "\d"
      {"re:^tv$", "TV", true},
      {"re:^tv$", "TV\n", false},  // "$" is the very end of the text
  };
  for (const Caso& c : casos) {
    auto t = compilar_termo(c.termo);
    ASSERT_TRUE(t) << c.termo;
    const TextoPost p(c.post);
    EXPECT_EQ(termo_casa(p.normalizado, p.dobrado, *t), c.casa) << c.termo << " / " << c.post;
  }
}

TEST(MonitorTest, Casar) {
  auto casamento = [](CasamentoCfg cfg) {
    auto c = compilar_casamento(cfg);
    EXPECT_TRUE(c);
    return *c;
  };
  const std::string post = "Smart TV Samsung 50 polegadas 4K usada";
  struct Caso {
    CasamentoCfg cfg;
    bool casa;
  };
  const Caso casos[] = {
      {{}, true},
      {{{" ", ""}, {}, {}}, true},  // blank algum terms impose nothing
      {{{"tv"}, {}, {}}, true},
      {{{"lg", "samsung"}, {}, {}}, true},
      {{{"lg", "philips"}, {}, {}}, false},
      {{{}, {"tv", "4k"}, {}}, true},
      {{{}, {"tv", "8k"}, {}}, false},
      {{{"samsung"}, {"tv", "50"}, {"usad"}}, false},  // nenhum wins over everything
      {{{"samsung"}, {"tv", "50"}, {"nova"}}, true},
      {{{"re:pol[e]gadas"}, {}, {"re:^x"}}, true},
  };
  for (const Caso& c : casos) {
    const Casamento k = casamento(c.cfg);
    EXPECT_EQ(casar(k, post), c.casa);
    EXPECT_EQ(casar(k, TextoPost(post)), c.casa);
  }
}

TEST(MonitorTest, RegexCatastroficaNaoTrava) {
  auto t = compilar_termo("re:(a+)+$");
  ASSERT_TRUE(t);
  const TextoPost p(std::string(5000, 'a') + "!");
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_FALSE(termo_casa(p.normalizado, p.dobrado, *t));  // a limit hit counts as no match
  EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(2));
}

TEST(MonitorTest, RegexDoUsuarioAchaOQueExisteEmTempoLimitado) {
  std::string longo;
  while (longo.size() < 4223 - 23) longo += "oferta imperdivel hoje ";
  longo.resize(4223 - 23);
  longo += "iphone 15 pro max 256gb";
  struct Caso {
    std::string termo, post;
    bool casa;
  };
  const Caso casos[] = {
      {R"(re:(\w+\s?)*max)", longo, true},
      {R"(re:(oferta|imperdivel|\w+|\s)+256gb)", longo, true},
      {"re:(a+)+b", std::string(16, 'a') + "b", true},
      {"re:(a+)+b", "x" + std::string(40, 'a') + "b", true},
      {"re:(a+)+b", std::string(40, 'a') + "c", false},
      {R"(re:(\w+\s?)*max)", longo.substr(0, 4000) + " iphone", false},
      // Forms the automaton reads differently from the plain pattern still answer.
      {R"(re:(?m)^iphone\b)", "oferta\niphone 15", true},
      {R"(re:(?<=pro )max)", longo, true},
  };
  for (const Caso& c : casos) {
    const auto t = compilar_termo(c.termo);
    ASSERT_TRUE(t) << c.termo;
    const TextoPost p(c.post);
    EXPECT_EQ(termo_casa(p.normalizado, p.dobrado, *t), c.casa)
        << c.termo << " / " << c.post.size();
  }
  // Terms that defeat backtracking, on a 64 KiB post without a match: each ends in linear time.
  std::string grande;
  while (grande.size() < 64 * 1024) grande += "palavra aaaa ";
  grande += "x";
  const TextoPost p(grande);
  for (const std::string termo : {R"(re:(\w+\s?)*max)", "re:(a+)+b", "re:((a*)*|b)*c",
                                  R"(re:(.*a){12}z)", R"(re:(\w|\s)*?\d$)"}) {
    const auto t = compilar_termo(termo);
    ASSERT_TRUE(t) << termo;
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(termo_casa(p.normalizado, p.dobrado, *t)) << termo;
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(5)) << termo;
  }
}

TEST(MonitorTest, CompiladoGuardaACfg) {
  MonitorCfg m = produto({{"tv", " "}, {}, {}});
  m.id = 7;
  m.nota = "sala";
  auto c = compilar_monitor(m);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->cfg, m);
  EXPECT_EQ(c->casamento.algum.size(), 1u);
}

}  // namespace
}  // namespace zelvo
