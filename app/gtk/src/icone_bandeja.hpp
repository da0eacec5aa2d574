#pragma once
// The tray: the Ayatana indicator "principal" with the fixed menu, its icon and title showing the
// unread count, and the tick of the pause item. On the main thread only.

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "presenca.hpp"
#include "zelvo/app/contador.hpp"
#include "zelvo/app/imagem.hpp"

namespace zelvo::interno {

class IconeBandeja {
 public:
  // `contador` and `falha_banco` (a cycle's database failure lasts) are read whenever an
  // indicator is made; `ao_menu` hears the id of the entry chosen.
  IconeBandeja(const std::atomic<std::uint64_t>& contador, const std::atomic<bool>& falha_banco,
               Presenca& presenca, std::function<void(std::string_view id)> ao_menu);
  IconeBandeja(const IconeBandeja&) = delete;
  IconeBandeja& operator=(const IconeBandeja&) = delete;

  // The badged icons drawn from `icone`, the menu with the pause item ticked as `pausado`, and
  // the indicator, watched by the presence.
  std::expected<void, std::string> criar_bandeja(const ImagemRgba& icone, bool pausado);
  // A new indicator in place of the one the presence dropped; a failure is only logged.
  void refazer_indicador();
  void mostrar_contador(std::uint64_t n);
  void marcar_item_pausa(bool marcado);
  // None before the menu exists.
  std::optional<bool> pausa_marcada() const;

 private:
  std::expected<void, std::string> criar_indicador();

  const std::atomic<std::uint64_t>& contador_;
  const std::atomic<bool>& falha_banco_;
  Presenca& presenca_;
  std::function<void(std::string_view)> ao_menu_;
  IconesBandeja icones_bandeja_;
  AppIndicator* indicador_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* item_pausa_ = nullptr;
  GtkWidget* item_abrir_ = nullptr;
  gulong handler_pausa_ = 0;
};

}  // namespace zelvo::interno
