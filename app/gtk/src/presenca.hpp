#pragma once
// Whether a tray shows the icon: the StatusNotifierItem watcher and its host on the session bus,
// the indicator's registration with it, and the XEmbed fallback icon. The rules are in
// zelvo/app/presenca_bandeja.hpp; this class only gathers the desktop's answers, on the main
// thread.

#include <gio/gio.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <functional>
#include <string>

#include "gobjeto.hpp"
#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo::interno {

class Presenca {
 public:
  // `ao_mudar` hears every new answer; `refazer` makes a new indicator, handed back through
  // `observar_indicador`, in place of one that lost its start-up race.
  Presenca(std::function<void(Bandeja)> ao_mudar, std::function<void()> refazer);
  Presenca(const Presenca&) = delete;
  Presenca& operator=(const Presenca&) = delete;

  void observar_indicador(AppIndicator* indicador);
  void observar_servico_bandeja();
  Bandeja bandeja() const { return bandeja_; }

 private:
  void refazer_indicador();
  void servico_bandeja_apareceu(GDBusConnection* conexao, const char* dono);
  void servico_bandeja_sumiu();
  // Holds the tray unknown, for a bounded time, while an XEmbed tray may still dock the icon.
  void esperar_xembed(bool esperar);
  void soltar_servico_bandeja();
  void ler_hospedeiro();
  void bandeja_mudou();

  std::function<void(Bandeja)> ao_mudar_;
  std::function<void()> refazer_;
  AppIndicator* indicador_ = nullptr;  // the tray's; watched here
  SinaisBandeja sinais_bandeja_;
  Bandeja bandeja_ = Bandeja::desconhecida;
  guint vigia_servico_ = 0;
  Objeto<GDBusConnection> conexao_bandeja_;
  std::string dono_servico_;
  guint assinatura_servico_ = 0;
  unsigned geracao_servico_ = 0;
  unsigned indicadores_refeitos_ = 0;
  std::atomic<bool> refazer_pendente_{false};
  guint espera_xembed_ = 0;
};

}  // namespace zelvo::interno
