#pragma once
// The web half of the shell: the zelvo:// scheme, the two views with their bridge and policy, and
// the hooks that let WebKitWebDriver drive the program. On the main thread only.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <string_view>

namespace zelvo::interno {

class Paginas;
class Shell;
struct OpcoesShell;

// One of the two windows with its view; the content manager tells which one a page call came
// from.
struct Vista {
  Paginas* paginas = nullptr;
  std::string rotulo;
  GtkWidget* janela = nullptr;
  WebKitWebView* web = nullptr;
  WebKitUserContentManager* conteudo = nullptr;
  std::string endereco;       // its page
  bool sem_processo = false;  // the pop-up's web process ended: its page loads at the next alert
};

class Paginas {
 public:
  Paginas(Shell& shell, GtkApplication* app, const OpcoesShell& opcoes);
  Paginas(const Paginas&) = delete;
  Paginas& operator=(const Paginas&) = delete;

  void registrar_web();  // the scheme and the automation hooks
  // The view of `janela`, its page loading; the pop-up's shares the main view's web process.
  Vista& criar_vista(std::string_view rotulo, GtkWidget* janela, std::string_view pagina);
  Vista* principal() { return principal_.get(); }
  const Vista* principal() const { return principal_.get(); }
  Vista* popup() { return popup_.get(); }
  Vista* vista(std::string_view rotulo);
  // A start in the tray, which the driver's session keeps there.
  void definir_minimizado(bool minimizado) { minimizado_ = minimizado; }

  void chamar_pagina(Vista& vista, std::string_view evento, const std::string& carga);

  // From the engine's signals.
  void receber_chamada(Vista& vista, JSCValue* mensagem, WebKitScriptMessageReply* resposta);
  void recusar_ou_permitir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo);
  void responder_esquema(WebKitURISchemeRequest* pedido);
  WebKitWebView* vista_para_automacao();
  void vista_fechada(Vista& vista);
  void processo_web_terminou(Vista& vista, WebKitWebProcessTerminationReason motivo);
  Shell& shell() { return shell_; }

 private:
  Shell& shell_;
  GtkApplication* app_;
  const OpcoesShell& opcoes_;
  WebKitWebContext* contexto_ = nullptr;
  WebKitSettings* ajustes_ = nullptr;
  std::unique_ptr<Vista> principal_;
  std::unique_ptr<Vista> popup_;
  bool minimizado_ = false;
};

}  // namespace zelvo::interno
