#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo {

// Readable failures: the window's moves by name.
std::ostream& operator<<(std::ostream& os, AoMudarBandeja a) {
  constexpr const char* NOMES[] = {"nada", "minimizar", "esconder"};
  return os << NOMES[static_cast<int>(a)];
}
std::ostream& operator<<(std::ostream& os, JanelaPrincipal j) {
  constexpr const char* NOMES[] = {"aguardando_inicio", "escondida", "minimizada_sem_bandeja",
                                   "outra"};
  return os << NOMES[static_cast<int>(j)];
}

namespace {

TEST(EstadoBandeja, DoQueODesktopDiz) {
  struct Caso {
    const char* nome;
    SinaisBandeja sinais;
    Bandeja esperado;
  };
  constexpr auto NADA = std::nullopt;
  const Caso casos[] = {
      {"nada respondido ainda", {NADA, NADA, false, false}, Bandeja::desconhecida},
      {"sem serviço de bandeja", {false, NADA, false, false}, Bandeja::ausente},
      {"sem serviço, ícone de reserva embutido", {false, NADA, false, true}, Bandeja::presente},
      {"serviço, hospedeiro ainda não lido", {true, NADA, true, false}, Bandeja::desconhecida},
      {"serviço sem hospedeiro", {true, false, false, false}, Bandeja::ausente},
      {"serviço sem hospedeiro, item registrado", {true, false, true, false}, Bandeja::ausente},
      {"hospedeiro, item ainda se registrando", {true, true, false, false}, Bandeja::desconhecida},
      {"hospedeiro e item registrado", {true, true, true, false}, Bandeja::presente},
      // Bus state not yet known, but an XEmbed tray already holds the fallback icon.
      {"só o ícone de reserva embutido", {NADA, NADA, false, true}, Bandeja::presente},
      // An XEmbed tray holds the selection: its icon is given a moment to dock.
      {"sem serviço, XEmbed de pé", {false, NADA, false, false, true}, Bandeja::desconhecida},
      {"sem serviço, XEmbed, embutido", {false, NADA, false, true, true}, Bandeja::presente},
  };
  for (const Caso& c : casos) EXPECT_EQ(estado_bandeja(c.sinais), c.esperado) << c.nome;
}

TEST(EstadoBandeja, HospedeiroQueChegaDepoisTrazABandeja) {
  SinaisBandeja s{true, false, true, false};
  EXPECT_EQ(ao_fechar_principal(estado_bandeja(s)), AoFecharPrincipal::minimizar);
  s.hospedeiro = true;
  EXPECT_EQ(ao_fechar_principal(estado_bandeja(s)), AoFecharPrincipal::esconder);
  s.servico = false;  // the watcher went away with its host
  EXPECT_EQ(ao_fechar_principal(estado_bandeja(s)), AoFecharPrincipal::minimizar);
}

TEST(AoMudarBandeja, SoAJanelaQueNenhumaBandejaGuardaMuda) {
  struct Caso {
    Bandeja agora;
    JanelaPrincipal janela;
    AoMudarBandeja esperado;
  };
  using B = Bandeja;
  using J = JanelaPrincipal;
  using A = AoMudarBandeja;
  const Caso casos[] = {
      {B::ausente, J::escondida, A::minimizar},
      {B::presente, J::minimizada_sem_bandeja, A::esconder},
      // A start with --minimizado: minimised where no tray shows the icon, never shown.
      {B::ausente, J::aguardando_inicio, A::minimizar},
      {B::presente, J::aguardando_inicio, A::esconder},
      {B::desconhecida, J::aguardando_inicio, A::nada},
      // Shown, or minimised by the user: the window already has its taskbar entry.
      {B::ausente, J::outra, A::nada},
      {B::presente, J::outra, A::nada},
      {B::presente, J::escondida, A::nada},
      {B::ausente, J::minimizada_sem_bandeja, A::nada},
      // A watcher replaced by another is unknown until its host is read: nothing moves meanwhile.
      {B::desconhecida, J::escondida, A::nada},
      {B::desconhecida, J::minimizada_sem_bandeja, A::nada},
  };
  for (const Caso& c : casos) {
    EXPECT_EQ(ao_mudar_bandeja(c.agora, c.janela), c.esperado)
        << static_cast<int>(c.agora) << " " << c.janela;
  }
}

// A start with --minimizado while the desktop answers one signal after another, as it does at
// login when the panel comes up beside the program: the window's moves, in order, and where it
// ends. Each step is all the desktop has said so far.
TEST(InicioMinimizado, NuncaPorCimaDoTrabalhoEVaiParaABandejaQueChega) {
  struct Caso {
    const char* nome;
    std::vector<SinaisBandeja> passos;
    std::vector<AoMudarBandeja> movimentos;
    JanelaPrincipal fim;
  };
  constexpr auto NADA = std::nullopt;
  using A = AoMudarBandeja;
  using J = JanelaPrincipal;
  const SinaisBandeja nada_ainda{NADA, NADA, false, false};
  const SinaisBandeja sem_servico{false, NADA, false, false};
  const Caso casos[] = {
      {"painel StatusNotifier já de pé",
       {nada_ainda,
        {true, NADA, false, false},
        {true, true, false, false},
        {true, true, true, false}},
       {A::esconder},
       J::escondida},
      {"serviço de bandeja que chega depois",
       {nada_ainda,
        sem_servico,
        {true, NADA, false, false},
        {true, true, false, false},
        {true, true, true, false}},
       {A::minimizar, A::esconder},
       J::escondida},
      // An XEmbed tray holds the screen's tray selection before it docks the icon; the program
      // goes by the docked icon alone, so until then the desktop has said nothing new.
      {"sem serviço; uma bandeja XEmbed que ainda não embutiu o ícone, depois embute",
       {nada_ainda, sem_servico, sem_servico, {false, NADA, false, true}},
       {A::minimizar, A::esconder},
       J::escondida},
      {"bandeja XEmbed já de pé, ícone embutido antes de o barramento responder",
       {nada_ainda, {NADA, NADA, false, true}, {false, NADA, false, true}},
       {A::esconder},
       J::escondida},
      {"serviço sem hospedeiro, hospedeiro depois",
       {nada_ainda,
        {true, NADA, true, false},
        {true, false, true, false},
        {true, true, true, false}},
       {A::minimizar, A::esconder},
       J::escondida},
      {"nenhuma bandeja, nunca",
       {nada_ainda, sem_servico},
       {A::minimizar},
       J::minimizada_sem_bandeja},
      {"nada respondido ainda", {nada_ainda}, {}, J::aguardando_inicio},
  };
  for (const Caso& c : casos) {
    JanelaPrincipal janela = J::aguardando_inicio;
    std::vector<AoMudarBandeja> movimentos;
    for (const SinaisBandeja& s : c.passos) {
      const AoMudarBandeja a = ao_mudar_bandeja(estado_bandeja(s), janela);
      if (a == A::nada) continue;
      movimentos.push_back(a);
      janela = a == A::minimizar ? J::minimizada_sem_bandeja : J::escondida;
    }
    EXPECT_EQ(movimentos, c.movimentos) << c.nome;
    EXPECT_EQ(janela, c.fim) << c.nome;
  }
}

TEST(IndicadorSemConexao, SoAFalhaDoProxySemConexao) {
  EXPECT_TRUE(indicador_sem_conexao(
      "g_dbus_proxy_new: assertion 'G_IS_DBUS_CONNECTION (connection)' failed"));
  EXPECT_FALSE(indicador_sem_conexao("g_dbus_proxy_new: assertion 'g_dbus_is_name (name)' failed"));
  EXPECT_FALSE(indicador_sem_conexao(
      "g_dbus_connection_call: assertion 'G_IS_DBUS_CONNECTION (connection)' failed"));
  EXPECT_FALSE(indicador_sem_conexao(""));
}

TEST(AoFecharPrincipal, EscondeSoComBandeja) {
  EXPECT_EQ(ao_fechar_principal(Bandeja::presente), AoFecharPrincipal::esconder);
  EXPECT_EQ(ao_fechar_principal(Bandeja::ausente), AoFecharPrincipal::minimizar);
  EXPECT_EQ(ao_fechar_principal(Bandeja::desconhecida), AoFecharPrincipal::minimizar);
}

}  // namespace
}  // namespace zelvo
