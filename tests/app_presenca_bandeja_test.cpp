#include <gtest/gtest.h>

#include <optional>

#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo {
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

TEST(MostrarAoIniciar, SoOInicioMinimizadoEsperaPelaBandeja) {
  for (Bandeja b : {Bandeja::desconhecida, Bandeja::ausente, Bandeja::presente}) {
    EXPECT_EQ(mostrar_ao_iniciar(false, b), std::optional<bool>(true));
  }
  EXPECT_EQ(mostrar_ao_iniciar(true, Bandeja::presente), std::optional<bool>(false));
  EXPECT_EQ(mostrar_ao_iniciar(true, Bandeja::ausente), std::optional<bool>(true));
  EXPECT_EQ(mostrar_ao_iniciar(true, Bandeja::desconhecida), std::nullopt);
}

TEST(AoMudarBandeja, SoAJanelaEscondidaNaBandejaQueSumiuEVolta) {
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
        << static_cast<int>(c.agora) << " " << static_cast<int>(c.janela);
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
