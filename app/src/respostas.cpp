/*
 * Turns the application's records into JSON text. Each record has a writer that appends one value
 * to the json::Escritor it is handed, and the json_* function for that record creates the
 * Escritor, runs the writer and moves the finished text out. Since a writer never owns the
 * Escritor, the same one can serve a lone reply and an element of a list. Single numbers and
 * strings skip the Escritor and go straight into a std::string.
 */
#include "zelvo/app/respostas.hpp"

#include <array>

#include "zelvo/store/documentos.hpp"

namespace zelvo {

namespace {

// One store as the pages list it.
struct LojaInfo {
  std::string_view slug;  // the store's key
  std::string_view nome;  // its display name
};

// Built on the first call and shared afterwards, in the order of TODAS_AS_LOJAS. The entries are
// only views, so the texts behind them must live as long as the program.
const std::array<LojaInfo, NUM_LOJAS>& tabela_lojas() {
  static const auto tabela = [] {
    std::array<LojaInfo, NUM_LOJAS> t{};
    for (std::size_t k = 0; k < NUM_LOJAS; ++k) {
      t[k] = LojaInfo{chave_da_loja(TODAS_AS_LOJAS[k]), nome_da_loja(TODAS_AS_LOJAS[k])};
    }
    return t;
  }();
  return tabela;
}

// The lambda takes a plain number, so the absent case is left to `opcional`.
void escrever_i64(json::Escritor& e, const std::optional<std::int64_t>& v) {
  e.opcional(v, [](json::Escritor& w, std::int64_t n) { w.inteiro(n); });
}

void escrever_texto(json::Escritor& e, const std::optional<std::string>& v) {
  e.opcional(v, [](json::Escritor& w, const std::string& t) { w.texto(t); });
}

// `escrever` must write exactly one value per item. An empty span still gives a complete, empty
// array. T is deduced from a span, so a caller holding another container has to wrap it first.
template <class T, class F>
std::string lista(std::span<const T> itens, F&& escrever) {
  json::Escritor e;
  e.lista();
  for (const T& item : itens) escrever(e, item);
  e.fim_lista();
  // `resultado` is called on an rvalue: the Escritor is spent after this.
  return std::move(e).resultado();
}

}  // namespace

void escrever_instante(json::Escritor& e, Instante t) { e.texto(texto_instante_fracao(t)); }

void escrever_instante(json::Escritor& e, const std::optional<Instante>& t) {
  // `v` is a plain Instante, so this picks the overload above and does not call itself again.
  e.opcional(t, [](json::Escritor& w, Instante v) { escrever_instante(w, v); });
}

namespace {

void escrever_loja_info(json::Escritor& e, const LojaInfo& loja) {
  e.objeto().chave("slug").texto(loja.slug).chave("nome").texto(loja.nome).fim_objeto();
}

}  // namespace

// The text goes in as it is, so json_do_monitor has to return one complete JSON value, or the list
// around it would break.
void escrever_monitor(json::Escritor& e, const MonitorCfg& monitor) {
  // One writer for the stored form and the reply, so the two cannot drift apart.
  e.bruto(json_do_monitor(monitor));
}

// Where a helper writes the value, the key is a statement of its own just before it; nothing may
// be written between the two.
void escrever_alerta(json::Escritor& e, const Alerta& a) {
  e.objeto();
  e.chave("id").inteiro(a.id);
  e.chave("monitor_id").inteiro(a.monitor_id);
  e.chave("titulo").texto(a.titulo);
  e.chave("preco");
  escrever_i64(e, a.preco);
  e.chave("motivo").texto(a.motivo);
  e.chave("loja");
  escrever_texto(e, a.loja);
  e.chave("link").texto(a.link);
  e.chave("origem").texto(a.origem);
  e.chave("texto").texto(a.texto);
  e.chave("criado_em");
  escrever_instante(e, a.criado_em);
  e.chave("visto").booleano(a.visto);
  e.fim_objeto();
}

namespace {

void escrever_canal(json::Escritor& e, const Canal& c) {
  e.objeto();
  e.chave("nome").texto(c.nome);
  e.chave("ativo").booleano(c.ativo);
  e.chave("ultimo_post");
  escrever_i64(e, c.ultimo_post);
  e.chave("ultima_leitura");
  escrever_instante(e, c.ultima_leitura);
  e.chave("ultimo_erro");
  escrever_texto(e, c.ultimo_erro);
  e.chave("descanso_ate");
  escrever_instante(e, c.descanso_ate);
  e.fim_objeto();
}

// The research's own fields lie flat between `monitor_id` and `custo_usd`.
void escrever_pesquisa_gravada(json::Escritor& e, const PesquisaGravada& g) {
  e.objeto();
  e.chave("id").inteiro(g.id);
  e.chave("monitor_id");
  escrever_i64(e, g.monitor_id);
  // Runs with the object already open, so it must add whole key and value pairs and no braces of
  // its own.
  escrever_campos_da_pesquisa(e, g.pesquisa);
  // A cost that is not finite is written as null by the writer itself.
  e.chave("custo_usd").opcional(g.custo_usd, [](json::Escritor& w, double d) { w.real(d); });
  e.chave("aplicada").booleano(g.aplicada);
  e.chave("criado_em");
  escrever_instante(e, g.criado_em);
  e.fim_objeto();
}

void escrever_status_completo(json::Escritor& e, const StatusCompleto& s) {
  e.objeto();
  // These are the same fields json_status sends, so this reply is the plain status with four more
  // keys after it.
  escrever_campos_status(e, s.status);
  e.chave("iniciar_com_windows").booleano(s.iniciar_com_windows);
  e.chave("banco").texto(s.banco);
  e.chave("som").texto(s.som);
  e.chave("bandeja").booleano(s.bandeja);
  e.fim_objeto();
}

// Flattens two levels into one object: `ativa` comes from the IaStatus itself, the other fields
// from its `situacao`.
void escrever_ia_status(json::Escritor& e, const IaStatus& s) {
  const SituacaoIa& t = s.situacao;
  e.objeto();
  e.chave("instalado").booleano(t.instalado);
  e.chave("logado").booleano(t.logado);
  e.chave("metodo");
  escrever_texto(e, t.metodo);
  e.chave("plano");
  escrever_texto(e, t.plano);
  e.chave("conta");
  escrever_texto(e, t.conta);
  e.chave("erro");
  escrever_texto(e, t.erro);
  e.chave("ativa").booleano(s.ativa);
  e.fim_objeto();
}

}  // namespace

std::string json_booleano(bool valor) { return valor ? "true" : "false"; }

std::string json_inteiro(std::int64_t valor) {
  std::string s;
  json::escrever_inteiro(s, valor);
  return s;
}

// Kept apart from json_inteiro because the upper half of the unsigned range does not fit a signed
// number: 18446744073709551615 would come out there as -1.
std::string json_natural(std::uint64_t valor) {
  std::string s;
  json::escrever_natural(s, valor);
  return s;
}

std::string json_texto(std::string_view valor) {
  std::string s;
  json::escrever_string(s, valor);
  return s;
}

// A string that is present but empty still goes through json_texto, so it stays distinct from an
// absent one.
std::string json_texto_ou_nulo(const std::optional<std::string>& valor) {
  return valor ? json_texto(*valor) : std::string(JSON_NULO);
}

std::string json_lojas() {
  return lista(std::span<const LojaInfo>(tabela_lojas()), escrever_loja_info);
}

std::string json_monitores(std::span<const MonitorCfg> monitores) {
  return lista(monitores, escrever_monitor);
}

std::string json_buscas(std::span<const std::pair<std::int64_t, std::string>> buscas) {
  // Each pair becomes a two-item array inside the outer one: (7, "tv") is written as [7,"tv"].
  return lista(buscas, [](json::Escritor& e, const std::pair<std::int64_t, std::string>& b) {
    e.lista().inteiro(b.first).texto(b.second).fim_lista();
  });
}

std::string json_alertas(std::span<const Alerta> alertas) {
  return lista(alertas, escrever_alerta);
}

std::string json_canais(std::span<const Canal> canais) { return lista(canais, escrever_canal); }

std::string json_pesquisa_gravada(const PesquisaGravada& pesquisa) {
  json::Escritor e;
  // The writer is the one json_pesquisas uses for its items, so a research looks the same alone or
  // in a list.
  escrever_pesquisa_gravada(e, pesquisa);
  return std::move(e).resultado();
}

std::string json_pesquisas(std::span<const PesquisaGravada> pesquisas) {
  return lista(pesquisas, escrever_pesquisa_gravada);
}

std::string json_status_completo(const StatusCompleto& status) {
  json::Escritor e;
  escrever_status_completo(e, status);
  return std::move(e).resultado();
}

std::string json_ia_status(const IaStatus& status) {
  json::Escritor e;
  escrever_ia_status(e, status);
  return std::move(e).resultado();
}

}  // namespace zelvo
