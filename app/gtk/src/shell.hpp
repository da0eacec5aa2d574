#pragma once
// The desktop shell on GTK 3 and WebKitGTK: the application, its two web windows, the tray and
// the bridge between the pages and the commands. Every GTK and WebKit call runs on the main
// thread; the calls of `Aplicacao` may come from any thread and hop there first.

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gobjeto.hpp"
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
};

void fixar_tamanho(GtkWindow* janela, int largura, int altura);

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
  void marcar_item_pausa(bool marcado) override;
  std::expected<void, std::string> abrir_link(std::string_view link) override;
  std::expected<void, std::string> ativar_inicio_sistema() override;
  std::expected<void, std::string> desativar_inicio_sistema() override;
  std::expected<bool, std::string> inicio_sistema_ativo() override;
  bool bandeja_presente() override;

  // Start-up, on the main thread.
  void registrar_web();           // the scheme and the automation hooks
  void criar_janela_principal();  // hidden, its page loading
  std::expected<void, std::string> configurar(const std::filesystem::path& caminho,
                                              bool minimizado);
  // Ends the process now, without waiting for the watcher.
  [[noreturn]] static void sair(int status);

  // One of the two windows with its view; the content manager tells which one a page call
  // came from.
  struct Vista {
    Shell* shell = nullptr;
    std::string rotulo;
    GtkWidget* janela = nullptr;
    WebKitWebView* web = nullptr;
    WebKitUserContentManager* conteudo = nullptr;
    std::string endereco;       // its page
    bool sem_processo = false;  // the pop-up's web process ended: its page loads at the next alert
  };

  // Page calls, from the bridge.
  void receber_chamada(Vista& vista, JSCValue* mensagem, WebKitScriptMessageReply* resposta);
  void recusar_ou_permitir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo);
  void responder_esquema(WebKitURISchemeRequest* pedido);
  WebKitWebView* vista_para_automacao();
  void vista_fechada(Vista& vista);
  void processo_web_terminou(Vista& vista, WebKitWebProcessTerminationReason motivo);
  FilaPopup* fila() { return fila_.get(); }
  const OpcoesShell& opcoes() const { return opcoes_; }

  // A tray menu entry chosen, by id.
  void ao_menu(std::string_view id);
  // The main window's close button: hidden where a tray shows the icon, else minimised.
  void fechar_principal();

 private:
  Vista* vista(std::string_view rotulo);
  std::unique_ptr<Vista> criar_vista(std::string_view rotulo, GtkWidget* janela,
                                     std::string_view pagina);
  // Creates the pop-up window with its page loading, or loads the page again in the window whose
  // web process ended; the page places and shows the window once it has drawn.
  void carregar_popup();
  void chamar_pagina(Vista& vista, std::string_view evento, const std::string& carga);
  std::expected<void, std::string> posicionar_agora(double altura);
  void aplicar_contador();
  std::expected<void, std::string> criar_bandeja(bool pausado);
  void alternar_pausa(bool pausado);

  std::expected<void, std::string> criar_indicador();

  // Whether a tray shows the icon (presenca.cpp).
  void observar_indicador();
  void observar_servico_bandeja();
  void refazer_indicador();
  void servico_bandeja_apareceu(GDBusConnection* conexao, const char* dono);
  void servico_bandeja_sumiu();
  // Holds the tray unknown, for a bounded time, while an XEmbed tray may still dock the icon.
  void esperar_xembed(bool esperar);
  void soltar_servico_bandeja();
  void ler_hospedeiro();
  void bandeja_mudou();
  JanelaPrincipal estado_principal() const;
  void ajustar_principal();

  GtkApplication* app_;
  OpcoesShell opcoes_;
  ImagemRgba icone_;
  IconesBandeja icones_bandeja_;
  WebKitWebContext* contexto_ = nullptr;
  WebKitSettings* ajustes_ = nullptr;
  std::unique_ptr<Vista> principal_;
  std::unique_ptr<Vista> popup_;

  AppIndicator* indicador_ = nullptr;
  GtkWidget* menu_ = nullptr;
  GtkWidget* item_pausa_ = nullptr;
  GtkWidget* item_abrir_ = nullptr;
  gulong handler_pausa_ = 0;

  std::unique_ptr<FilaPopup> fila_;
  std::unique_ptr<Estado> estado_;
  std::atomic<std::uint64_t> contador_{0};
  bool minimizado_ = false;  // started in the tray: the driver's session keeps it there

  SinaisBandeja sinais_bandeja_;
  Bandeja bandeja_ = Bandeja::desconhecida;
  bool configurado_ = false;  // set-up done: the tray's changes move the main window
  // A start with --minimizado whose window the tray has not placed yet: hidden, never mapped.
  bool inicio_pendente_ = false;
  guint vigia_servico_ = 0;
  Objeto<GDBusConnection> conexao_bandeja_;
  std::string dono_servico_;
  guint assinatura_servico_ = 0;
  unsigned geracao_servico_ = 0;
  unsigned indicadores_refeitos_ = 0;
  std::atomic<bool> refazer_pendente_{false};
  guint espera_xembed_ = 0;
  // Minimised by the tray's loss, or by a start with no tray, and not brought up since: a tray
  // that comes takes it.
  bool minimizada_sem_bandeja_ = false;
};

}  // namespace zelvo::interno
