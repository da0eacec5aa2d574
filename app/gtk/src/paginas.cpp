#include "paginas.hpp"

#include <libsoup/soup.h>

#include <array>
#include <cstdio>
#include <memory>

#include "gobjeto.hpp"
#include "resposta.hpp"
#include "shell.hpp"
#include "zelvo/app/arquivos_ui.hpp"
#include "zelvo/app/manifesto.hpp"
#include "zelvo/app/pastas_web.hpp"

namespace zelvo::interno {

extern const char* const PONTE_JS;

namespace {

bool pagina_nossa(const char* uri) { return uri != nullptr && pagina_do_app(uri); }

}  // namespace

namespace {

gboolean ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                     gpointer dados) {
  auto* vista = static_cast<Vista*>(dados);
  vista->paginas->receber_chamada(*vista, valor, resposta);
  return TRUE;
}

gboolean ao_decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo,
                    gpointer dados) {
  static_cast<Vista*>(dados)->paginas->recusar_ou_permitir(decisao, tipo);
  return TRUE;
}

void ao_fechar_vista(WebKitWebView*, gpointer dados) {
  auto* vista = static_cast<Vista*>(dados);
  vista->paginas->vista_fechada(*vista);
}

gboolean ao_pedir_fechar(GtkWidget* janela, GdkEvent*, gpointer dados) {
  // Closing never destroys: neither page is unloaded while the program runs.
  auto* vista = static_cast<Vista*>(dados);
  if (vista->rotulo == JANELA_PRINCIPAL) {
    vista->paginas->shell().fechar_principal();
  } else {
    gtk_widget_hide(janela);
  }
  return TRUE;
}

void ao_terminar_processo(WebKitWebView*, WebKitWebProcessTerminationReason motivo,
                          gpointer dados) {
  auto* vista = static_cast<Vista*>(dados);
  vista->paginas->processo_web_terminou(*vista, motivo);
}

struct FimProcesso {
  WebKitWebProcessTerminationReason motivo;
  const char* texto;
};
constexpr std::array FINS_PROCESSO{
    FimProcesso{WEBKIT_WEB_PROCESS_CRASHED, "travou"},
    FimProcesso{WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT, "passou do limite de memória"},
    FimProcesso{WEBKIT_WEB_PROCESS_TERMINATED_BY_API, "foi encerrado pela API"},
};

const char* texto_fim(WebKitWebProcessTerminationReason motivo) {
  for (const FimProcesso& f : FINS_PROCESSO) {
    if (f.motivo == motivo) return f.texto;
  }
  return "terminou";
}

void ao_pedido_esquema(WebKitURISchemeRequest* pedido, gpointer dados) {
  static_cast<Paginas*>(dados)->responder_esquema(pedido);
}

WebKitWebView* ao_criar_vista_automacao(WebKitAutomationSession*, gpointer dados) {
  return static_cast<Paginas*>(dados)->vista_para_automacao();
}

void ao_iniciar_automacao(WebKitWebContext*, WebKitAutomationSession* sessao, gpointer dados) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "zelvo");
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(sessao, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessao, "create-web-view", G_CALLBACK(ao_criar_vista_automacao), dados);
}

void responder_erro(WebKitScriptMessageReply* resposta, const std::string& texto) {
  webkit_script_message_reply_return_error_message(resposta, texto.c_str());
}

// The engine's side of one page call, held until it is answered.
class RespostaWebKit {
 public:
  RespostaWebKit(WebKitScriptMessageReply* r, JSCContext* c)
      : resposta_(webkit_script_message_reply_ref(r)), contexto_(JSC_CONTEXT(g_object_ref(c))) {}
  ~RespostaWebKit() {
    webkit_script_message_reply_unref(resposta_);
    g_object_unref(contexto_);
  }
  RespostaWebKit(const RespostaWebKit&) = delete;
  RespostaWebKit& operator=(const RespostaWebKit&) = delete;

  void enviar(const ResultadoComando& resultado) {
    if (resultado) {
      Objeto<JSCValue> texto(jsc_value_new_string(contexto_, resultado->c_str()));
      webkit_script_message_reply_return_value(resposta_, texto.get());
    } else {
      responder_erro(resposta_, resultado.error());
    }
  }

 private:
  WebKitScriptMessageReply* resposta_;
  JSCContext* contexto_;
};

}  // namespace

Paginas::Paginas(Shell& shell, GtkApplication* app, const OpcoesShell& opcoes)
    : shell_(shell), app_(app), opcoes_(opcoes) {}

Vista* Paginas::vista(std::string_view rotulo) {
  for (Vista* v : {principal_.get(), popup_.get()}) {
    if (v && v->rotulo == rotulo) return v;
  }
  return nullptr;
}

void Paginas::registrar_web() {
  // The engine's files go where the user's own are, closed to others; where no such folder can
  // be had, it keeps them in memory rather than under the current folder.
  WebKitWebsiteDataManager* dados = nullptr;
  if (auto pastas = pastas_web()) {
    dados = webkit_website_data_manager_new("base-data-directory", pastas->dados.c_str(),
                                            "base-cache-directory", pastas->cache.c_str(), nullptr);
  } else {
    std::fprintf(stderr, "zelvo: %s; os dados das páginas ficam só na memória\n",
                 pastas.error().c_str());
    dados = webkit_website_data_manager_new_ephemeral();
  }
  contexto_ = webkit_web_context_new_with_website_data_manager(dados);
  g_object_unref(dados);  // the context holds it
  // The smallest cache: two fixed local pages, nothing fetched from outside.
  webkit_web_context_set_cache_model(contexto_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(contexto_, std::string(ESQUEMA_APP).c_str(),
                                         ao_pedido_esquema, this, nullptr);
  if (opcoes_.automacao) {
    webkit_web_context_set_automation_allowed(contexto_, TRUE);
    g_signal_connect(contexto_, "automation-started", G_CALLBACK(ao_iniciar_automacao), this);
  }
  ajustes_ = webkit_settings_new();
  // Compositing costs about a third of the memory and half a second at start for two small
  // pages that never animate much.
  webkit_settings_set_hardware_acceleration_policy(ajustes_,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_developer_extras(ajustes_, opcoes_.automacao);
  webkit_settings_set_javascript_can_open_windows_automatically(ajustes_, FALSE);
}

Vista& Paginas::criar_vista(std::string_view rotulo, GtkWidget* janela, std::string_view pagina) {
  auto v = std::make_unique<Vista>();
  v->paginas = this;
  v->rotulo = std::string(rotulo);
  v->janela = janela;
  // One content manager per view: it tells the bridge which window called.
  v->conteudo = webkit_user_content_manager_new();
  WebKitUserScript* ponte =
      webkit_user_script_new(PONTE_JS, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(v->conteudo, ponte);
  webkit_user_script_unref(ponte);  // a boxed type, not an object
  webkit_user_content_manager_register_script_message_handler_with_reply(v->conteudo, "zelvo",
                                                                         nullptr);
  g_signal_connect(v->conteudo, "script-message-with-reply-received::zelvo",
                   G_CALLBACK(ao_mensagem), v.get());

  const gboolean automacao = opcoes_.automacao ? TRUE : FALSE;
  GObject* web = nullptr;
  if (principal_) {
    // The pop-up shares the main page's web process.
    web = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", principal_->web,
                                "user-content-manager", v->conteudo, "settings", ajustes_,
                                "is-controlled-by-automation", automacao, nullptr));
  } else {
    web = G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto_,
                                "user-content-manager", v->conteudo, "settings", ajustes_,
                                "is-controlled-by-automation", automacao, nullptr));
  }
  v->web = WEBKIT_WEB_VIEW(web);
  v->endereco = endereco_pagina(pagina);
  g_signal_connect(web, "decide-policy", G_CALLBACK(ao_decidir), v.get());
  g_signal_connect(web, "close", G_CALLBACK(ao_fechar_vista), v.get());
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(ao_terminar_processo), v.get());
  gtk_container_add(GTK_CONTAINER(janela), GTK_WIDGET(web));
  g_signal_connect(janela, "delete-event", G_CALLBACK(ao_pedir_fechar), v.get());
  gtk_application_add_window(app_, GTK_WINDOW(janela));
  webkit_web_view_load_uri(v->web, v->endereco.c_str());
  std::unique_ptr<Vista>& dono = rotulo == JANELA_PRINCIPAL ? principal_ : popup_;
  dono = std::move(v);
  return *dono;
}

void Paginas::chamar_pagina(Vista& vista, std::string_view evento, const std::string& carga) {
  if (vista.sem_processo || !pagina_nossa(webkit_web_view_get_uri(vista.web))) return;
  const std::string nome(evento);
  if (!g_utf8_validate(carga.data(), static_cast<gssize>(carga.size()), nullptr) ||
      !g_utf8_validate(nome.data(), static_cast<gssize>(nome.size()), nullptr)) {
    return;
  }
  // The payload travels as one string argument, never as script text.
  GVariantDict argumentos;
  g_variant_dict_init(&argumentos, nullptr);
  g_variant_dict_insert(&argumentos, "evento", "s", nome.c_str());
  g_variant_dict_insert(&argumentos, "carga", "s", carga.c_str());
  webkit_web_view_call_async_javascript_function(
      vista.web, "if (window.__ZELVO__) window.__ZELVO__.__receber(evento, carga);", -1,
      g_variant_dict_end(&argumentos), nullptr, nullptr, nullptr,
      [](GObject* web, GAsyncResult* resultado, gpointer) {
        GError* e = nullptr;
        Objeto<JSCValue> valor(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(web), resultado, &e));
        ErroG erro(e);
      },
      nullptr);
}

void Paginas::receber_chamada(Vista& vista, JSCValue* mensagem,
                              WebKitScriptMessageReply* resposta) {
  // The bridge belongs to our own pages only; the policy keeps every other page out anyway.
  if (!pagina_nossa(webkit_web_view_get_uri(vista.web))) {
    responder_erro(resposta, "chamada recusada: página desconhecida");
    return;
  }
  if (!jsc_value_is_object(mensagem)) {
    responder_erro(resposta, "chamada inválida");
    return;
  }
  Objeto<JSCValue> valor_nome(jsc_value_object_get_property(mensagem, "nome"));
  if (!valor_nome || !jsc_value_is_string(valor_nome.get())) {
    responder_erro(resposta, "chamada inválida");
    return;
  }
  TextoG nome(jsc_value_to_string(valor_nome.get()));
  Objeto<JSCValue> valor_args(jsc_value_object_get_property(mensagem, "args"));
  std::string argumentos = "{}";
  if (valor_args && !jsc_value_is_undefined(valor_args.get())) {
    TextoG json(jsc_value_to_json(valor_args.get(), 0));
    argumentos = json ? json.get() : "null";
  }

  auto estado =
      std::make_shared<EstadoResposta<RespostaWebKit>>(resposta, jsc_value_get_context(mensagem));
  Respondedor respondedor = respondedor_da_chamada(estado);
  const std::string texto_nome(nome.get());
  if (opcoes_.comando_teste) {
    ChamadaComando chamada{texto_nome, argumentos};
    if (opcoes_.comando_teste(chamada, shell_, respondedor)) {
      estado->fim_do_despacho();
      return;
    }
  }
  const bool conhecido =
      tratar_comando(ChamadaComando{texto_nome, std::move(argumentos)}, shell_.shared_from_this(),
                     shell_.estados(), std::move(respondedor));
  estado->fim_do_despacho();
  if (!conhecido) {
    // The dispatcher left the responder unused: it carries the one answer.
    respondedor.responder(std::unexpected(texto_comando_inexistente(texto_nome)));
  }
}

void Paginas::recusar_ou_permitir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo) {
  switch (tipo) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decisao);
      return;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* acao = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decisao));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(acao));
      if (pagina_nossa(uri)) {
        webkit_policy_decision_use(decisao);
      } else {
        // Outside addresses reach the browser only through the command that opens links.
        webkit_policy_decision_ignore(decisao);
      }
      return;
    }
    default:
      webkit_policy_decision_use(decisao);
      return;
  }
}

void Paginas::responder_esquema(WebKitURISchemeRequest* pedido) {
  const char* uri = webkit_uri_scheme_request_get_uri(pedido);
  const char* caminho = webkit_uri_scheme_request_get_path(pedido);
  std::optional<Recurso> recurso;
  if (pagina_nossa(uri) && caminho != nullptr) {
    const std::string_view chave(caminho);
    if (opcoes_.fonte_teste && chave.starts_with("/teste/")) {
      recurso = opcoes_.fonte_teste(chave);
    } else {
      if (auto ui = ler_arquivo_ui(chave)) {
        recurso = Recurso{std::move(ui->corpo), std::string(ui->tipo_conteudo), ui->pagina};
      }
    }
  }
  if (opcoes_.automacao) {
    // What each page fetched, for the end-to-end tests: the engine lists no resource timing
    // for a custom scheme.
    WebKitWebView* quem = webkit_uri_scheme_request_get_web_view(pedido);
    const Vista* v = nullptr;
    for (const Vista* c : {principal_.get(), popup_.get()}) {
      if (c && c->web == quem) v = c;
    }
    std::fprintf(stderr, "zelvo: servido %s %s%s\n", v ? v->rotulo.c_str() : "?", uri ? uri : "",
                 recurso ? "" : " (não existe)");
  }
  if (!recurso) {
    ErroG erro(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "não existe: %s", uri ? uri : ""));
    webkit_uri_scheme_request_finish_error(pedido, erro.get());
    return;
  }
  auto* dados = new std::string(std::move(recurso->bytes));
  BytesG bytes(g_bytes_new_with_free_func(
      dados->data(), dados->size(), [](gpointer d) { delete static_cast<std::string*>(d); },
      dados));
  const auto tamanho = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  Objeto<GInputStream> fluxo(g_memory_input_stream_new_from_bytes(bytes.get()));
  Objeto<WebKitURISchemeResponse> resposta(webkit_uri_scheme_response_new(fluxo.get(), tamanho));
  // The engine reads the charset only from the response's own content type.
  webkit_uri_scheme_response_set_content_type(resposta.get(), recurso->tipo.c_str());
  webkit_uri_scheme_response_set_status(resposta.get(), 200, nullptr);
  SoupMessageHeaders* cabecalhos = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(cabecalhos, "Content-Type", recurso->tipo.c_str());
  if (recurso->html) {
    soup_message_headers_append(cabecalhos, "Content-Security-Policy", politica_servida().c_str());
  }
  webkit_uri_scheme_response_set_http_headers(resposta.get(), cabecalhos);
  webkit_uri_scheme_request_finish_with_response(pedido, resposta.get());
}

WebKitWebView* Paginas::vista_para_automacao() {
  if (!principal_) return nullptr;
  // A start in the tray stays there under the driver too, so that it can be observed; the page
  // has loaded in the hidden window and runs as it does outside automation.
  if (!minimizado_) gtk_widget_show(principal_->janela);
  return principal_->web;
}

void Paginas::processo_web_terminou(Vista& vista, WebKitWebProcessTerminationReason motivo) {
  // Both pages usually share one process, and then each view reports its end.
  const bool popup = &vista == popup_.get();
  std::fprintf(stderr, "zelvo: o processo web da janela %s %s; %s\n", vista.rotulo.c_str(),
               texto_fim(motivo),
               popup ? "a página volta no próximo alerta" : "carregando a página de novo");
  // The dead page can no longer close the pop-up, and what it showed would come back with the
  // next alert: closed as its own close does, queue emptied.
  shell_.fechar_janela_popup();
  if (popup) {
    // Loaded now, the page would read the empty queue and show an empty pop-up.
    vista.sem_processo = true;
  } else {
    // The main page reads all it shows when it loads; the mark makes it tell the user that what
    // was being typed is gone.
    webkit_web_view_load_uri(vista.web, (vista.endereco + "#recarregada").c_str());
  }
}

void Paginas::vista_fechada(Vista& vista) {
  if (opcoes_.automacao && &vista == principal_.get()) {
    // The driver ends its session by closing the main view.
    Shell::sair(0);
  }
  gtk_widget_hide(vista.janela);
}

}  // namespace zelvo::interno
