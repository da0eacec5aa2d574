#pragma once
// What the watcher and the commands ask of the desktop shell. The shell implements it; every call
// may come from any thread (the shell carries it to its main thread) and is made with no lock of
// the caller's held. The cosmetic calls report nothing: their failures are ignored.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/app/popup.hpp"

namespace zelvo {

inline constexpr std::string_view EVENTO_STATUS = "status";
inline constexpr std::string_view EVENTO_ALERTAS_NOVOS = "alertas-novos";
inline constexpr std::string_view EVENTO_ALERTAS_LIDOS = "alertas-lidos";
inline constexpr std::string_view EVENTO_POPUP = "popup";
// Whether the pointer is on the pop-up's window (true or false), to the pop-up page.
inline constexpr std::string_view EVENTO_PONTEIRO = "ponteiro";
// Whether a tray shows the icon (true or false), to the main page each time that changes.
inline constexpr std::string_view EVENTO_BANDEJA = "bandeja";
// To the main page when the pop-up's link to the full list brings the window forward: the page
// turns to its alerts, whatever tab was last used.
inline constexpr std::string_view EVENTO_VER_ALERTAS = "ver-alertas";

// The windows, by label.
inline constexpr std::string_view JANELA_PRINCIPAL = "main";
inline constexpr std::string_view JANELA_POPUP = "alerta";

class Aplicacao {
 public:
  virtual ~Aplicacao() = default;

  // An event to every page, with its payload as JSON text.
  virtual void emitir(std::string_view evento, std::string carga_json) = 0;
  // An event to the page of one window only; nothing when that window does not exist.
  virtual void emitir_para(std::string_view janela, std::string_view evento,
                           std::string carga_json) = 0;

  // New lines for the pop-up, in the order to show: queued under the pop-up lock, then the
  // window is created or updated. Not waited for.
  virtual void mostrar_no_popup(std::vector<ItemPopup> itens) = 0;
  // Empties the pop-up queue and hides its window.
  virtual void fechar_janela_popup() = 0;
  // Sizes the pop-up to `altura` (clamped) and puts it in the work area's corner; the window
  // system's error as text.
  [[nodiscard]] virtual std::expected<void, std::string> posicionar_janela_popup(double altura) = 0;
  // Shows, unminimises and focuses the main window.
  virtual void mostrar_janela_principal() = 0;

  // Plays the named sound without blocking the caller.
  virtual void tocar_som(std::string_view nome) = 0;
  // The number of unread alerts, for the tray icon and the main window's icon.
  virtual void atualizar_contador(std::uint64_t nao_vistos) = 0;
  // Whether the database failed (the watcher's last cycle met an error, or the tray's pause could
  // not be stored), for the tray's title, and whether the title says so now.
  virtual void marcar_falha_banco(bool com_falha) = 0;
  virtual bool falha_banco_marcada() = 0;
  // The tick of the tray's pause item.
  virtual void marcar_item_pausa(bool marcado) = 0;

  // Opens `link` in the user's browser, handed over as one argument.
  [[nodiscard]] virtual std::expected<void, std::string> abrir_link(std::string_view link) = 0;

  // Start with the user's session, minimised to the tray.
  [[nodiscard]] virtual std::expected<void, std::string> ativar_inicio_sistema() = 0;
  // A missing entry is no error.
  [[nodiscard]] virtual std::expected<void, std::string> desativar_inicio_sistema() = 0;
  [[nodiscard]] virtual std::expected<bool, std::string> inicio_sistema_ativo() = 0;

  // Whether a tray shows the icon now. Where none does, closing the main window only minimises
  // it and the tray's Sair is out of reach.
  virtual bool bandeja_presente() = 0;
};

// A write of the user's went through: the database works again, and the tray's title stops saying
// otherwise (the shell is called only when it does).
inline void limpar_falha_banco(Aplicacao& aplicacao) {
  if (aplicacao.falha_banco_marcada()) aplicacao.marcar_falha_banco(false);
}

}  // namespace zelvo
