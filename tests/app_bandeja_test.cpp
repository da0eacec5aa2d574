/*
 * Pins the tray's decisions as plain functions from input to result, with no real tray or window
 * involved. Menu ids and icon events each map to an AcaoBandeja, with nada for whatever is not
 * recognized, and the command line maps to whether --minimizado was given. The menu's labels and
 * its two orders are checked as data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelvo/app/bandeja.hpp"

namespace zelvo {
namespace {

std::vector<std::string> ids(std::span<const ItemMenu> itens) {
  std::vector<std::string> r;
  // Separators show as a dash whatever id they carry, so their position can be compared too.
  for (const ItemMenu& i : itens) r.emplace_back(i.tipo == TipoItemMenu::separador ? "—" : i.id);
  return r;
}

TEST(MenuBandeja, OrdensDeCriacaoEDeExibicao) {
  // Both orders hold the same five items; the separator is created last but shown before "sair".
  EXPECT_EQ(ids(ORDEM_CRIACAO_MENU),
            (std::vector<std::string>{"abrir", "escanear", "pausar", "sair", "—"}));
  EXPECT_EQ(ids(ORDEM_EXIBICAO_MENU),
            (std::vector<std::string>{"abrir", "escanear", "pausar", "—", "sair"}));
  EXPECT_EQ(ITEM_ABRIR.rotulo, "Abrir");
  EXPECT_EQ(ITEM_ESCANEAR.rotulo, "Escanear agora");
  EXPECT_EQ(ITEM_PAUSAR.rotulo, "Pausar monitoramento");
  EXPECT_EQ(ITEM_SAIR.rotulo, "Sair");
  for (const ItemMenu& i : ORDEM_EXIBICAO_MENU) {
    // Comparing two booleans checks both directions: "pausar" is checkable and no other item is.
    EXPECT_EQ(i.tipo == TipoItemMenu::marcavel, i.id == "pausar") << i.id;
  }
}

TEST(MenuBandeja, CadaIdPedeSuaAcaoEOsOutrosNada) {
  EXPECT_EQ(ao_clicar_menu_bandeja("sair"), AcaoBandeja::sair);
  EXPECT_EQ(ao_clicar_menu_bandeja("abrir"), AcaoBandeja::mostrar_janela);
  EXPECT_EQ(ao_clicar_menu_bandeja("escanear"), AcaoBandeja::escanear);
  EXPECT_EQ(ao_clicar_menu_bandeja("pausar"), AcaoBandeja::alternar_pausa);
  for (std::string_view outro : {"Sair", "abrir ", "", "separador", "pausa"}) {
    EXPECT_EQ(ao_clicar_menu_bandeja(outro), AcaoBandeja::nada) << outro;
  }
}

TEST(IconeBandeja, SoOCliqueEsquerdoSoltoMostraAJanela) {
  using enum TipoEventoIcone;
  EXPECT_EQ(ao_clicar_icone_bandeja({clique, BotaoMouse::esquerdo, EstadoBotao::solto}),
            AcaoBandeja::mostrar_janela);
  // Each event differs from the accepted one in a single field, so type, button and state all have
  // to be tested. Ignoring the press keeps a press and release pair from acting twice.
  const EventoIconeBandeja ignorados[] = {
      {clique, BotaoMouse::esquerdo, EstadoBotao::pressionado},
      {clique, BotaoMouse::direito, EstadoBotao::solto},
      {clique, BotaoMouse::meio, EstadoBotao::solto},
      {clique_duplo, BotaoMouse::esquerdo, EstadoBotao::solto},
      {entrada, BotaoMouse::esquerdo, EstadoBotao::solto},
      {movimento, BotaoMouse::esquerdo, EstadoBotao::solto},
      {saida, BotaoMouse::esquerdo, EstadoBotao::solto},
  };
  for (const auto& e : ignorados) {
    EXPECT_EQ(ao_clicar_icone_bandeja(e), AcaoBandeja::nada)
        << static_cast<int>(e.tipo) << " " << static_cast<int>(e.botao);
  }
}

TEST(ArgMinimizado, SoOTextoExatoEmQualquerPosicao) {
  struct Caso {
    std::vector<const char*> argv;
    bool esperado;
  };
  // The argument must match whole: other case, a value after "=", a trailing space or a single
  // dash all give false.
  const Caso casos[] = {
      {{"/usr/bin/zelvo"}, false},
      {{"/usr/bin/zelvo", "--minimizado"}, true},
      {{"/usr/bin/zelvo", "--outro", "--minimizado"}, true},
      {{"--minimizado"}, true},  // the program's own path counts too
      {{"/usr/bin/zelvo", "--Minimizado"}, false},
      {{"/usr/bin/zelvo", "--minimizado=1"}, false},
      {{"/usr/bin/zelvo", "--minimizado "}, false},
      {{"/usr/bin/zelvo", "-minimizado"}, false},
  };
  for (const auto& c : casos) {
    // This vector has no closing null pointer, unlike the argv of main, so the search has to be
    // bounded by the count.
    EXPECT_EQ(tem_arg_minimizado(static_cast<int>(c.argv.size()), c.argv.data()), c.esperado)
        << c.argv.back();
    // The overload that takes views must give the same answer for the same arguments.
    std::vector<std::string_view> vistas(c.argv.begin(), c.argv.end());
    EXPECT_EQ(tem_arg_minimizado(vistas), c.esperado) << c.argv.back();
  }
}

}  // namespace
}  // namespace zelvo
