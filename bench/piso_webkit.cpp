// The floor under the desktop program's start: GTK 3 and WebKitGTK with the program's settings and
// nothing of ours, a 980x700 window showing one page from a custom scheme, and the first paint
// timed as the test program times it (the load finished, then two animation frames), printed as
// "piso: pintada MS" (wall-clock milliseconds) on stderr. It runs until it is ended, so that
// its memory can be read while the page is shown.
//
// Usage: piso_webkit [PASTA PAGINA [SCRIPT]]
//   no argument: a small page of its own;
//   PASTA PAGINA: piso://app/PAGINA with every file under PASTA, for instance the program's own
//   pages; SCRIPT, if given, is injected before any page script runs (a stand-in bridge).
#include <gio/gio.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int LARGURA = 980;
constexpr int ALTURA = 700;
constexpr const char* ESQUEMA = "piso";

// Generic families only: a family the desktop lacks costs the web process a fontconfig search.
constexpr std::string_view PAGINA_PROPRIA =
    "<!DOCTYPE html><html lang=\"pt-BR\"><head><meta charset=\"utf-8\"><title>piso</title>"
    "<style>body{font-family:sans-serif;font-size:14px;margin:24px}</style></head><body>"
    "<h1>Piso</h1><p>Uma página pequena servida por um esquema próprio.</p></body></html>";

struct Tipo {
  std::string_view extensao;
  const char* tipo;
};
constexpr std::array TIPOS{
    Tipo{".html", "text/html; charset=utf-8"},
    Tipo{".js", "text/javascript; charset=utf-8"},
    Tipo{".css", "text/css; charset=utf-8"},
};

const char* tipo_de(std::string_view nome) {
  for (const Tipo& t : TIPOS) {
    if (nome.ends_with(t.extensao)) return t.tipo;
  }
  return "application/octet-stream";
}

struct LiberarG {
  void operator()(gpointer p) const { g_free(p); }
};
struct LiberarObjeto {
  void operator()(gpointer p) const { g_object_unref(p); }
};
struct LiberarErro {
  void operator()(GError* e) const { g_error_free(e); }
};
struct LiberarCabecalhos {
  void operator()(SoupMessageHeaders* h) const { soup_message_headers_unref(h); }
};
using TextoG = std::unique_ptr<char, LiberarG>;
template <typename T>
using Objeto = std::unique_ptr<T, LiberarObjeto>;
using ErroG = std::unique_ptr<GError, LiberarErro>;

struct Piso {
  std::string pasta;  // empty: the page of its own
};

void responder(WebKitURISchemeRequest* pedido, GBytes* corpo, const char* tipo) {
  Objeto<GInputStream> fluxo(g_memory_input_stream_new_from_bytes(corpo));
  Objeto<WebKitURISchemeResponse> resposta(
      webkit_uri_scheme_response_new(fluxo.get(), static_cast<gint64>(g_bytes_get_size(corpo))));
  // The charset is read from the response's content type alone, and with nosniff the header
  // must say it too, as the program serves its pages.
  webkit_uri_scheme_response_set_content_type(resposta.get(), tipo);
  std::unique_ptr<SoupMessageHeaders, LiberarCabecalhos> cabecalhos(
      soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_append(cabecalhos.get(), "Content-Type", tipo);
  soup_message_headers_append(cabecalhos.get(), "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(resposta.get(), cabecalhos.release());
  webkit_uri_scheme_request_finish_with_response(pedido, resposta.get());
}

void ao_pedido(WebKitURISchemeRequest* pedido, gpointer dados) {
  const auto* piso = static_cast<const Piso*>(dados);
  const std::string_view caminho(webkit_uri_scheme_request_get_path(pedido));
  if (piso->pasta.empty()) {
    GBytes* corpo = g_bytes_new_static(PAGINA_PROPRIA.data(), PAGINA_PROPRIA.size());
    responder(pedido, corpo, tipo_de(".html"));
    g_bytes_unref(corpo);
    return;
  }
  gchar* bytes = nullptr;
  gsize tamanho = 0;
  GError* e = nullptr;
  const std::string arquivo = piso->pasta + std::string(caminho);
  if (!caminho.starts_with('/') || caminho.find("..") != std::string_view::npos ||
      !g_file_get_contents(arquivo.c_str(), &bytes, &tamanho, &e)) {
    ErroG erro(e != nullptr ? e : g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "fora"));
    webkit_uri_scheme_request_finish_error(pedido, erro.get());
    return;
  }
  GBytes* corpo = g_bytes_new_take(bytes, tamanho);
  responder(pedido, corpo, tipo_de(caminho));
  g_bytes_unref(corpo);
}

void ao_carregar(WebKitWebView* web, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(
      web,
      "await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;",
      -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* w, GAsyncResult* resultado, gpointer) {
        GError* e = nullptr;
        Objeto<JSCValue> valor(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(w), resultado, &e));
        ErroG erro(e);
        if (!erro) {
          std::fprintf(stderr, "piso: pintada %lld\n",
                       static_cast<long long>(g_get_real_time() / 1000));
        }
      },
      nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Piso piso;
  std::string pagina = "inicio.html";
  std::string script;
  if (argc >= 3) {
    piso.pasta = argv[1];
    pagina = argv[2];
  }
  if (argc >= 4) {
    gchar* bytes = nullptr;
    GError* e = nullptr;
    if (!g_file_get_contents(argv[3], &bytes, nullptr, &e)) {
      ErroG erro(e);
      std::fprintf(stderr, "piso: %s\n", erro->message);
      return 1;
    }
    script = TextoG(bytes).get();
  }

  WebKitWebContext* contexto = webkit_web_context_get_default();
  webkit_web_context_set_cache_model(contexto, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(contexto, ESQUEMA, ao_pedido, &piso, nullptr);
  Objeto<WebKitSettings> ajustes(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(ajustes.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  Objeto<WebKitUserContentManager> conteudo(webkit_user_content_manager_new());
  if (!script.empty()) {
    WebKitUserScript* s =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(conteudo.get(), s);
    webkit_user_script_unref(s);
  }

  GtkWidget* janela = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(janela), "piso");
  gtk_window_set_default_size(GTK_WINDOW(janela), LARGURA, ALTURA);
  GtkWidget* web =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexto, "user-content-manager",
                              conteudo.get(), "settings", ajustes.get(), nullptr));
  gtk_container_add(GTK_CONTAINER(janela), web);
  g_signal_connect(web, "load-changed", G_CALLBACK(ao_carregar), nullptr);
  g_signal_connect(janela, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  const TextoG endereco(g_strdup_printf("%s://app/%s", ESQUEMA, pagina.c_str()));
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(web), endereco.get());
  gtk_widget_show_all(janela);
  gtk_main();
  return 0;
}
