/*
 * Checks how the store seeds, lists, switches, deletes and updates channels. Each test gets a
 * fresh fixture whose database starts with no channels, changes it inside em_transacao, and reads
 * it back through ler_canais, mostly by way of the helpers nomes and canal. Inserting, switching
 * and deleting match a name without regard to case, while the listing gives the spelling stored
 * first. The last test writes raw SQL past the store's functions to see how the listing takes
 * values of the wrong form or type.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "store_apoio.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/config.hpp"

namespace zelvo {
namespace {

using namespace std::chrono_literals;

class CanaisTeste : public ::testing::Test {
 protected:
  testes::PastaDeTeste pasta;
  // Must stay below pasta: members are built in the order they are declared, and this initializer
  // uses the folder's path. They are destroyed in reverse, so the database closes before pasta
  // goes.
  Banco banco = testes::abrir(pasta / "zelvo.db");

  // Keeps the order ler_canais gives, so a comparison with a list checks the sorting as well as
  // the content.
  std::vector<std::string> nomes() {
    auto canais = ler_canais(banco);
    EXPECT_TRUE(canais.has_value()) << canais.error().mensagem();
    std::vector<std::string> v;
    for (const auto& c : *canais) v.push_back(c.nome);
    return v;
  }

  // Compares the name exactly, case included, so finding a channel also proves how its name is
  // spelled in the table. When there is none, it marks the test as failed and returns a default
  // Canal, and the caller goes on.
  Canal canal(std::string_view nome) {
    auto canais = ler_canais(banco);
    EXPECT_TRUE(canais.has_value());
    for (const auto& c : *canais) {
      if (c.nome == nome) return c;
    }
    ADD_FAILURE() << "canal ausente: " << nome;
    return {};
  }
};

TEST_F(CanaisTeste, SemeiaUmaVezSo) {
  auto n = em_transacao(banco, [&](Transacao& tr) { return semear_canais(tr); });
  ASSERT_TRUE(n.has_value()) << n.error().mensagem();
  EXPECT_EQ(*n, 10u);
  // The order ignores case: by bytes, "EconoMister" would come before "cuponomia", since capitals
  // sort below small letters.
  EXPECT_EQ(nomes(),
            (std::vector<std::string>{"cuponomia", "EconoMister", "escolhasegura", "focandoeletro",
                                      "ofertasthautec", "pechinchou", "pelandobr",
                                      "promo_imperdivel", "urubupromo", "xetdaspromocoes"}));
  const auto canais = ler_canais(banco).value();
  for (const auto& c : canais) {
    EXPECT_TRUE(c.ativo) << c.nome;
    EXPECT_EQ(c.ultimo_post, std::nullopt);
    EXPECT_EQ(c.ultima_leitura, std::nullopt);
  }
  // The seeding leaves this marker in config, and the second call further down finds it.
  EXPECT_EQ(ler_config(banco, "canais_semeados").value(), "1");

  // What the user did afterwards stays.
  ASSERT_TRUE(
      em_transacao(banco, [&](Transacao& tr) { return excluir_canal(tr, "pelandobr"); }).value());
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return definir_canal_ativo(tr, "cuponomia", false);
              }).value());
  // With the marker set, nothing is added again: the deleted channel stays out, leaving 10 - 1 =
  // 9, and the one switched off stays off.
  EXPECT_EQ(em_transacao(banco, [&](Transacao& tr) { return semear_canais(tr); }).value(), 0u);
  EXPECT_EQ(nomes().size(), 9u);
  EXPECT_FALSE(canal("cuponomia").ativo);
}

TEST_F(CanaisTeste, QualquerMarcadorImpedeASemeadura) {
  // It is the key being there that stops the seeding, not its text: "0" and "2" stop it as well as
  // the "1" it writes itself. Each turn replaces the marker of the turn before, and the table is
  // still empty for the next.
  for (const char* marcador : {"", "0", "2"}) {
    ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                  return gravar_config(tr, "canais_semeados", marcador);
                }).has_value());
    EXPECT_EQ(em_transacao(banco, [&](Transacao& tr) { return semear_canais(tr); }).value(), 0u)
        << marcador;
    EXPECT_TRUE(nomes().empty());
  }
}

// No marker here, so the seeding runs and meets a channel that the user already has under another
// spelling and switched off.
TEST_F(CanaisTeste, SemeaduraReligaCanalExistenteSemContar) {
  ASSERT_TRUE(
      em_transacao(banco, [&](Transacao& tr) { return inserir_canal(tr, "PelandoBR"); }).value());
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return definir_canal_ativo(tr, "pelandobr", false);
              }).value());
  // Only new rows count: ten seeds less the one already there make 9, though the table ends with
  // 10.
  EXPECT_EQ(em_transacao(banco, [&](Transacao& tr) { return semear_canais(tr); }).value(), 9u);
  EXPECT_EQ(nomes().size(), 10u);
  // Looked up by the user's spelling, which the seed "pelandobr" has not replaced.
  Canal c = canal("PelandoBR");
  EXPECT_TRUE(c.ativo);
}

TEST_F(CanaisTeste, InserirIgnoraCaixaEReligaOCanal) {
  ASSERT_EQ(em_transacao(banco, [&](Transacao& tr) { return semear_canais(tr); }).value(), 10u);
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return definir_canal_ativo(tr, "pechinchou", false);
              }).value());
  // False means that no row was added, not that nothing was done: the existing channel is switched
  // back on, as the check below shows.
  EXPECT_FALSE(
      em_transacao(banco, [&](Transacao& tr) { return inserir_canal(tr, "Pechinchou"); }).value());
  EXPECT_EQ(nomes().size(), 10u);
  Canal c = canal("pechinchou");
  EXPECT_TRUE(c.ativo);
  EXPECT_TRUE(
      em_transacao(banco, [&](Transacao& tr) { return inserir_canal(tr, "novo_canal"); }).value());
}

TEST_F(CanaisTeste, OperacoesSobreCanalInexistente) {
  // Deleting and switching tell through their result whether a row matched, so an unknown name
  // gives false and not an error.
  EXPECT_FALSE(
      em_transacao(banco, [&](Transacao& tr) { return excluir_canal(tr, "ninguem"); }).value());
  EXPECT_FALSE(em_transacao(banco, [&](Transacao& tr) {
                 return definir_canal_ativo(tr, "ninguem", true);
               }).value());
  // Recording a reading or a failure succeeds even with no such channel, and creates none: the
  // list is still empty afterwards. A channel deleted while it is being read therefore causes no
  // error.
  EXPECT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return registrar_leitura_canal(tr, "ninguem", 5, testes::instante_base());
              }).has_value());
  EXPECT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return registrar_falha_canal(tr, "ninguem", "erro", std::nullopt,
                                             testes::instante_base());
              }).has_value());
  EXPECT_TRUE(nomes().empty());

  ASSERT_TRUE(
      em_transacao(banco, [&](Transacao& tr) { return inserir_canal(tr, "urubupromo"); }).value());
  // SQLite counts the row as changed even when the state is the same.
  EXPECT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return definir_canal_ativo(tr, "URUBUPROMO", true);
              }).value());
  EXPECT_TRUE(
      em_transacao(banco, [&](Transacao& tr) { return excluir_canal(tr, "UrubuPromo"); }).value());
  EXPECT_TRUE(nomes().empty());
}

TEST_F(CanaisTeste, LeituraSoAvancaOUltimoPost) {
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) { return inserir_canal(tr, "a"); }).value());
  const Instante t = testes::instante_base();
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return registrar_leitura_canal(tr, "a", 0, t);
              }).has_value());
  // Zero is a post number like any other, distinct from the nullopt of a channel never read.
  EXPECT_EQ(canal("a").ultimo_post, 0);
  struct Passo {
    std::int64_t lido, esperado;
  };
  // The steps build on each other: 800 is stored, 500 leaves it at 800, and 900 raises it. A late
  // or partial reading cannot move the mark back.
  for (auto [lido, esperado] : {Passo{800, 800}, Passo{500, 800}, Passo{900, 900}}) {
    ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                  return registrar_leitura_canal(tr, "a", lido, t);
                }).has_value());
    EXPECT_EQ(canal("a").ultimo_post, esperado) << lido;
  }
}

TEST_F(CanaisTeste, FalhaELeituraCuidamDoErroEDoDescanso) {
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) { return inserir_canal(tr, "a"); }).value());
  const Instante t = testes::instante_base();
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return registrar_leitura_canal(tr, "a", 10, t);
              }).has_value());

  // The stored text has whole seconds: a fraction is dropped.
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                // Sets a rest with a fraction, to be cut when stored, and an instant of reading
                // different from the one before, so that the checks can tell them apart.
                return registrar_falha_canal(tr, "a", "HTTP 429", t + 900s + 700ms, t + 1s);
              }).has_value());
  Canal c = canal("a");
  EXPECT_EQ(c.ultimo_erro, "HTTP 429");
  EXPECT_EQ(c.descanso_ate, t + 900s);
  EXPECT_EQ(c.ultima_leitura, t + 1s);
  // A failure updates the instant of the reading but leaves the last post as the good reading set
  // it.
  EXPECT_EQ(c.ultimo_post, 10);
  // The base instant is 12:00:00Z, so 900 s later is 12:15:00Z, with the 700 ms gone.
  EXPECT_EQ(testes::valor(testes::nativo(banco), "SELECT descanso_ate FROM canais"),
            "2026-06-01T12:15:00Z");

  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                // A failure without a rest clears the earlier one instead of keeping it: both
                // fields always describe the latest failure.
                return registrar_falha_canal(tr, "a", "sem prévia", std::nullopt, t + 2s);
              }).has_value());
  c = canal("a");
  EXPECT_EQ(c.ultimo_erro, "sem prévia");
  EXPECT_EQ(c.descanso_ate, std::nullopt);

  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                // Puts an error and a rest back, so that the good reading after it has both to
                // clear.
                return registrar_falha_canal(tr, "a", "HTTP 503", t + 60s, t + 3s);
              }).has_value());
  ASSERT_TRUE(em_transacao(banco, [&](Transacao& tr) {
                return registrar_leitura_canal(tr, "a", 11, t + 4s);
              }).has_value());
  c = canal("a");
  EXPECT_EQ(c.ultimo_erro, std::nullopt);
  EXPECT_EQ(c.descanso_ate, std::nullopt);
  EXPECT_EQ(c.ultima_leitura, t + 4s);
  EXPECT_EQ(c.ultimo_post, 11);
}

TEST_F(CanaisTeste, LinhaComValoresInesperados) {
  // An unreadable instant reads as none; a wrong type fails the whole listing.
  testes::executar(banco.conexao(),
                   "INSERT INTO canais (nome, ultima_leitura, descanso_ate) VALUES ('a', 'ontem', "
                   "'1970-01-01T03:00:00+03:00')");
  Canal c = canal("a");
  EXPECT_EQ(c.ultima_leitura, std::nullopt);
  // The offset is applied: 03:00 at +03:00 is midnight UTC, the zero instant. It is a real value,
  // unlike the nullopt above.
  EXPECT_EQ(c.descanso_ate, Instante{});

  // Each statement first mends the column that an earlier one spoiled, so that a single wrong type
  // is behind each failure. The order matters. X'61' holds the byte of the letter a, but as a blob
  // it is still refused as a name.
  for (const char* sql : {"UPDATE canais SET ativo = 'sim'", "UPDATE canais SET ativo = 1.5",
                          "UPDATE canais SET ativo = 1, ultimo_post = 'x'",
                          "UPDATE canais SET ultimo_post = 1, ultimo_erro = X'00'",
                          "UPDATE canais SET ultimo_erro = NULL, nome = X'61'"}) {
    testes::executar(banco.conexao(), sql);
    auto r = ler_canais(banco);
    ASSERT_FALSE(r.has_value()) << sql;
    EXPECT_TRUE(std::holds_alternative<ErroBanco::Sqlite>(r.error().erro)) << sql;
  }
}

}  // namespace
}  // namespace zelvo
