#pragma once
// The desktop shell on GTK 3 and WebKitGTK: the application as the watcher and the commands see
// it (`Aplicacao`), put together from its two windows (janelas.hpp), their web views and the
// bridge (paginas.hpp), the tray icon (icone_bandeja.hpp) and whether a tray shows it
// (presenca.hpp). Every GTK and WebKit call runs on the main thread; the calls of `Aplicacao` may
// come from any thread and hop there first.

#include <gtk/gtk.h>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobjeto.hpp"
#include "icone_bandeja.hpp"
#include "janelas.hpp"
#include "paginas.hpp"
#include "presenca.hpp"
#include "principal.hpp"
#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/comandos.hpp"
#include "zelvo/app/contador.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/app/imagem.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/popup.hpp"
#include "zelvo/app/presenca_bandeja.hpp"

namespace zelvo::interno {

class Shell;

// One answer of the zelvo:// scheme: plain bytes and the full content type (charset included).
struct Recurso {
  std::string bytes;
  std::string tipo;
  bool html = false;  // sent with the content policy
};

// A source of extra pages under "/teste/", present only in the test program.
using FonteTeste = std::function<std::optional<Recurso>(std::string_view chave)>;
// Extra commands of the test program, asked before the real ones; true when handled.
using ComandoTeste = std::function<bool(const ChamadaComando&, Shell&, Respondedor&)>;

struct OpcoesShell {
  bool automacao = false;      // driven by WebKitWebDriver; only the test program sets it
  FonteTeste fonte_teste;      // empty in the real program
  ComandoTeste comando_teste;  // empty in the real program
  std::string pagina_principal{JANELA_MAIN.pagina};
  std::string pagina_popup{JANELA_ALERTA.pagina};
  std::function<void(Shell&)> ao_configurar;  // after the set-up step, in the test program
  bool medir_pintura = false;  // prints the wall-clock time of the main page's first paint
  std::function<void(Bandeja)> ao_mudar_bandeja;     // in the test program
  std::function<void(GtkWidget*)> ao_mostrar_falha;  // the start-up failure's dialog, mapped
  // The pop-up placed where its page asked: its client area, in physical pixels; in the test
  // program.
  std::function<void(const GdkRectangle&)> ao_posicionar_popup;
};

class Shell final : public Aplicacao, public std::enable_shared_from_this<Shell> {
 public:
  Shell(GtkApplication* app, OpcoesShell opcoes, ImagemRgba icone);
  ~Shell() override;
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Aplicacao.
  void emitir(std::string_view evento, std::string carga_json) override;
  void emitir_para(std::string_view janela, std::string_view evento,
                   std::string carga_json) override;
  void mostrar_no_popup(std::vector<ItemPopup> itens) override;
  void fechar_janela_popup() override;
  std::expected<void, std::string> posicionar_janela_popup(double altura) override;
  void mostrar_janela_principal() override;
  void tocar_som(std::string_view nome) override;
  void atualizar_contador(std::uint64_t nao_vistos) override;
  void marcar_falha_banco(bool com_falha) override;
  bool falha_banco_marcada() override;
  void marcar_item_pausa(bool marcado) override;
  std::expected<void, std::string> abrir_link(std::string_view link) override;
  std::expected<void, std::string> ativar_inicio_sistema() override;
  std::expected<void, std::string> desativar_inicio_sistema() override;
  std::expected<bool, std::string> inicio_sistema_ativo() override;
  bool bandeja_presente() override;

  // Start-up, on the main thread.
  void registrar_web() { paginas_.registrar_web(); }
  void criar_janela_principal();  // hidden, its page loading
  std::expected<void, std::string> configurar(bool minimizado);
  // Ends the process now, without waiting for the watcher.
  [[noreturn]] static void sair(int status);

  FilaPopup* fila() { return fila_.get(); }
  // What the commands of a page call work on.
  EstadosRegistrados estados() { return {estado_.get(), fila_.get()}; }
  const OpcoesShell& opcoes() const { return opcoes_; }

  // A tray menu entry chosen, by id.
  void ao_menu(std::string_view id);
  // The main window's close button: hidden where a tray shows the icon, else minimised.
  void fechar_principal() { janelas_.fechar_principal(presenca_.bandeja()); }

 private:
  void aplicar_contador();
  void alternar_pausa(bool pausado);

  // A new answer of the presence: the test program, the main page and the main window hear it.
  void bandeja_mudou(Bandeja agora);

  OpcoesShell opcoes_;
  ImagemRgba icone_;
  Paginas paginas_;
  Janelas janelas_;

  std::unique_ptr<FilaPopup> fila_;
  std::unique_ptr<Estado> estado_;
  std::atomic<std::uint64_t> contador_{0};
  std::atomic<bool> falha_banco_{false};

  Presenca presenca_;
  IconeBandeja icone_bandeja_;
  bool configurado_ = false;  // set-up done: the tray's changes move the main window
};

}  // namespace zelvo::interno
