// The web half of the shell: the zelvo:// scheme, the two views with their bridge and policy,
// and the hooks that let WebKitWebDriver drive the program.
#include <fmt/format.h>
#include <libsoup/soup.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>

#include "gobjeto.hpp"
#include "resposta.hpp"
#include "shell.hpp"
#include "zelvo/app/arquivos_ui.hpp"
#include "zelvo/app/manifesto.hpp"

namespace zelvo::interno {

extern const char* const PONTE_JS;

namespace {

// Every page of ours lies under this prefix; nothing else may hold the bridge.
const std::string ORIGEM = std::string(ORIGEM_APP) + "/";

bool pagina_nossa(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(ORIGEM);
}

}  // namespace

namespace {

gboolean ao_mensagem(WebKitUserContentManager*, JSCValue* valor, WebKitScriptMessageReply* resposta,
                     gpointer dados) {
  auto* vista = static_cast<Shell::Vista*>(dados);
  vista->shell->receber_chamada(*vista, valor, resposta);
  return TRUE;
}

gboolean ao_decidir(WebKitWebView*, WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo,
                    gpointer dados) {
  static_cast<Shell::Vista*>(dados)->shell->recusar_ou_permitir(decisao, tipo);
  return TRUE;
}

void ao_fechar_vista(WebKitWebView*, gpointer dados) {
  auto* vista = static_cast<Shell::Vista*>(dados);
  vista->shell->vista_fechada(*vista);
}

gboolean ao_pedir_fechar(GtkWidget* janela, GdkEvent*, gpointer dados) {
  // Closing never destroys: neither page is unloaded while the program runs.
  auto* vista = static_cast<Shell::Vista*>(dados);
  if (vista->rotulo == JANELA_PRINCIPAL) {
    vista->shell->fechar_principal();
  } else {
    gtk_widget_hide(janela);
  }
  return TRUE;
}

void ao_terminar_processo(WebKitWebView*, WebKitWebProcessTerminationReason motivo,
                          gpointer dados) {
  auto* vista = static_cast<Shell::Vista*>(dados);
  vista->shell->processo_web_terminou(*vista, motivo);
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

// A window whose view was never shown gets no animation frames and a 0x0 viewport: the pop-up is
// mapped off-screen while its page loads and moved into the corner when the page asks to be placed.
void mostrar_fora_da_tela(GtkWidget* janela) {
  gtk_window_move(GTK_WINDOW(janela), -10 * JANELA_ALERTA.largura, -10 * JANELA_ALERTA.altura);
  gtk_widget_show_all(janela);
}

// The pop-up page holds its countdown while the pointer rests on it, and the engine's own enter
// and leave do not always tell it that the pointer has gone (alerta.js says how). The window's
// crossings do, in the server's order: after an enter, or a leave into one of its own inner
// windows, the pointer is on it; after any other leave, and once it is hidden, it is not (the
// server's leave for a window hidden under the pointer comes after the hiding).
void seguir_ponteiro(GtkWidget* janela, Shell* shell) {
  gtk_widget_add_events(janela, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  const auto cruzou = +[](GtkWidget* w, GdkEventCrossing* e, gpointer s) {
    const bool dentro = gtk_widget_get_mapped(w) &&
                        (e->type == GDK_ENTER_NOTIFY || e->detail == GDK_NOTIFY_INFERIOR);
    static_cast<Shell*>(s)->emitir_para(JANELA_POPUP, EVENTO_PONTEIRO, dentro ? "true" : "false");
    return FALSE;
  };
  g_signal_connect(janela, "enter-notify-event", G_CALLBACK(cruzou), shell);
  g_signal_connect(janela, "leave-notify-event", G_CALLBACK(cruzou), shell);
  g_signal_connect(janela, "unmap", G_CALLBACK(+[](GtkWidget*, gpointer s) {
                     static_cast<Shell*>(s)->emitir_para(JANELA_POPUP, EVENTO_PONTEIRO, "false");
                   }),
                   shell);
}

void ao_carregou(WebKitWebView* web, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_FINISHED) return;
  // Two animation frames after the load: the page has been painted at least once.
  webkit_web_view_call_async_javascript_function(
      web,
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;",
      -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* w, GAsyncResult* resultado, gpointer) {
        GError* e = nullptr;
        Objeto<JSCValue> valor(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(w), resultado, &e));
        ErroG erro(e);
        if (!erro)
          std::fprintf(stderr, "zelvo: pintada %lld\n",
                       static_cast<long long>(g_get_real_time() / 1000));
      },
      nullptr);
}

void ao_pedido_esquema(WebKitURISchemeRequest* pedido, gpointer dados) {
  static_cast<Shell*>(dados)->responder_esquema(pedido);
}

WebKitWebView* ao_criar_vista_automacao(WebKitAutomationSession*, gpointer dados) {
  return static_cast<Shell*>(dados)->vista_para_automacao();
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

Shell::Vista* Shell::vista(std::string_view rotulo) {
  for (Vista* v : {principal_.get(), popup_.get()}) {
    if (v && v->rotulo == rotulo) return v;
  }
  return nullptr;
}

void Shell::registrar_web() {
  contexto_ = webkit_web_context_get_default();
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

std::unique_ptr<Shell::Vista> Shell::criar_vista(std::string_view rotulo, GtkWidget* janela,
                                                 std::string_view pagina) {
  auto v = std::make_unique<Vista>();
  v->shell = this;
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
  v->endereco = fmt::format("{}{}", ORIGEM, pagina);
  g_signal_connect(web, "decide-policy", G_CALLBACK(ao_decidir), v.get());
  g_signal_connect(web, "close", G_CALLBACK(ao_fechar_vista), v.get());
  g_signal_connect(web, "web-process-terminated", G_CALLBACK(ao_terminar_processo), v.get());
  gtk_container_add(GTK_CONTAINER(janela), GTK_WIDGET(web));
  g_signal_connect(janela, "delete-event", G_CALLBACK(ao_pedir_fechar), v.get());
  gtk_application_add_window(app_, GTK_WINDOW(janela));
  webkit_web_view_load_uri(v->web, v->endereco.c_str());
  return v;
}

void Shell::criar_janela_principal() {
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(janela);
  gtk_window_set_title(w, std::string(JANELA_MAIN.titulo).c_str());
  gtk_window_set_default_size(w, JANELA_MAIN.largura, JANELA_MAIN.altura);
  GdkGeometry minimo{};
  minimo.min_width = JANELA_MAIN.largura_minima;
  minimo.min_height = JANELA_MAIN.altura_minima;
  gtk_window_set_geometry_hints(w, nullptr, &minimo, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  principal_ = criar_vista(JANELA_PRINCIPAL, janela, opcoes_.pagina_principal);
  g_signal_connect(janela, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer eu) {
                     // Restored by the user: no longer the window that the loss of a tray, or a
                     // start with none, minimised.
                     if ((e->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0 &&
                         (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) == 0) {
                       static_cast<Shell*>(eu)->minimizada_sem_bandeja_ = false;
                     }
                     return FALSE;
                   }),
                   this);
  if (opcoes_.medir_pintura) {
    g_signal_connect(principal_->web, "load-changed", G_CALLBACK(ao_carregou), nullptr);
  }
  gtk_widget_show(GTK_WIDGET(principal_->web));
  aplicar_contador();
}

void Shell::carregar_popup() {
  if (popup_) {
    popup_->sem_processo = false;
    mostrar_fora_da_tela(popup_->janela);
    webkit_web_view_load_uri(popup_->web, popup_->endereco.c_str());
    return;
  }
  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* w = GTK_WINDOW(janela);
  gtk_window_set_title(w, std::string(JANELA_ALERTA.titulo).c_str());
  gtk_window_set_decorated(w, FALSE);
  // Not resizable through its hints (fixar_tamanho), so that its height can follow its page.
  gtk_window_set_resizable(w, TRUE);
  gtk_window_set_keep_above(w, TRUE);
  gtk_window_set_skip_taskbar_hint(w, TRUE);
  gtk_window_set_skip_pager_hint(w, TRUE);
  gtk_window_set_type_hint(w, GDK_WINDOW_TYPE_HINT_NOTIFICATION);
  // Not focused when it appears, but its page can take the focus (it closes on Escape).
  gtk_window_set_focus_on_map(w, FALSE);
  gtk_window_set_accept_focus(w, TRUE);
  popup_ = criar_vista(JANELA_POPUP, janela, opcoes_.pagina_popup);
  seguir_ponteiro(janela, this);
  fixar_tamanho(w, JANELA_ALERTA.largura, JANELA_ALERTA.altura);
  gtk_window_set_default_size(w, JANELA_ALERTA.largura, JANELA_ALERTA.altura);
  mostrar_fora_da_tela(janela);
}

void Shell::chamar_pagina(Vista& vista, std::string_view evento, const std::string& carga) {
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

void Shell::receber_chamada(Vista& vista, JSCValue* mensagem, WebKitScriptMessageReply* resposta) {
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
    if (opcoes_.comando_teste(chamada, *this, respondedor)) {
      estado->fim_do_despacho();
      return;
    }
  }
  const bool conhecido =
      tratar_comando(ChamadaComando{texto_nome, std::move(argumentos)}, shared_from_this(),
                     EstadosRegistrados{estado_.get(), fila_.get()}, std::move(respondedor));
  estado->fim_do_despacho();
  if (!conhecido) {
    // The dispatcher left the responder unused: it carries the one answer.
    respondedor.responder(std::unexpected(texto_comando_inexistente(texto_nome)));
  }
}

void Shell::recusar_ou_permitir(WebKitPolicyDecision* decisao, WebKitPolicyDecisionType tipo) {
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

void Shell::responder_esquema(WebKitURISchemeRequest* pedido) {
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

WebKitWebView* Shell::vista_para_automacao() {
  if (!principal_) return nullptr;
  // A start in the tray stays there under the driver too, so that it can be observed; the page
  // has loaded in the hidden window and runs as it does outside automation.
  if (!minimizado_) gtk_widget_show(principal_->janela);
  return principal_->web;
}

void Shell::processo_web_terminou(Vista& vista, WebKitWebProcessTerminationReason motivo) {
  // Both pages usually share one process, and then each view reports its end.
  const bool popup = &vista == popup_.get();
  std::fprintf(stderr, "zelvo: o processo web da janela %s %s; %s\n", vista.rotulo.c_str(),
               texto_fim(motivo),
               popup ? "a página volta no próximo alerta" : "carregando a página de novo");
  // The dead page can no longer close the pop-up, and what it showed would come back with the
  // next alert: closed as its own close does, queue emptied.
  fechar_janela_popup();
  if (popup) {
    // Loaded now, the page would read the empty queue and show an empty pop-up.
    vista.sem_processo = true;
  } else {
    // The main page reads all it shows when it loads.
    webkit_web_view_load_uri(vista.web, vista.endereco.c_str());
  }
}

void Shell::vista_fechada(Vista& vista) {
  if (opcoes_.automacao && &vista == principal_.get()) {
    // The driver ends its session by closing the main view.
    sair(0);
  }
  gtk_widget_hide(vista.janela);
}

}  // namespace zelvo::interno
