#pragma once
// What the watcher asks of the desktop shell. The shell implements it (its event emission, the
// pop-up queue and window, the alert sounds, the unread badges); the watcher thread calls it
// with no lock of its own held. None of the calls reports a failure: the shell's failures there
// are cosmetic and are ignored.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/app/popup.hpp"

namespace zelvo {

inline constexpr std::string_view EVENTO_STATUS = "status";
inline constexpr std::string_view EVENTO_ALERTAS_NOVOS = "alertas-novos";

class Aplicacao {
 public:
  virtual ~Aplicacao() = default;

  // An event to every page, with its payload as JSON text.
  virtual void emitir(std::string_view evento, std::string carga_json) = 0;
  // New lines for the pop-up, in the order to show; the pop-up is not waited for.
  virtual void mostrar_no_popup(std::vector<ItemPopup> itens) = 0;
  // Plays the named sound without blocking the caller.
  virtual void tocar_som(std::string_view nome) = 0;
  // The number of unread alerts, for the tray icon and the taskbar button.
  virtual void atualizar_contador(std::uint64_t nao_vistos) = 0;
};

}  // namespace zelvo
