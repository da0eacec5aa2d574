/*
 * Turns monitors and price researches into JSON documents and back. Writing goes field by field
 * through an Escritor, while reading is driven by tables that pair each key with its presence rule
 * and the member it fills. The two sides share no list of keys, so a field that is added or
 * renamed has to change in both. Reading errors leave here as plain text.
 */
#include "zelvo/store/documentos.hpp"

#include <array>
#include <cstddef>

#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {
namespace {

using json::guardar_em;
using json::Leitor;
using json::opcional_de;
using json::Presenca;
using json::Resultado;
using json::vetor_de;

// Writing

void escrever_textos(json::Escritor& e, const std::vector<std::string>& textos) {
  // An empty vector is still written, as an empty list, because the caller has already put out the
  // key.
  e.lista();
  for (const auto& t : textos) e.texto(t);
  e.fim_lista();
}

// The caller writes the key first and then calls this whether or not there is a value.
void escrever_i64(json::Escritor& e, const std::optional<std::int64_t>& v) {
  e.opcional(v, [](json::Escritor& w, std::int64_t n) { w.inteiro(n); });
}

void escrever_u8(json::Escritor& e, const std::optional<std::uint8_t>& v) {
  e.opcional(v, [](json::Escritor& w, std::uint8_t n) { w.natural(n); });
}

// Reading

Resultado<TipoMonitor> ler_tipo(Leitor& l) {
  // `variante` gives the position of the text in the list of names, and the cast makes it the
  // enumerator with that value. NOMES_TIPO_MONITOR therefore has to follow the order of
  // TipoMonitor: the name at position 1 becomes the enumerator of value 1.
  ZELVO_TENTAR(const std::size_t t, l.variante(NOMES_TIPO_MONITOR));
  return static_cast<TipoMonitor>(t);
}

// Relies on NOMES_CONFIANCA and Confianca having the same order, as ler_tipo does with its own
// pair.
Resultado<Confianca> ler_confianca(Leitor& l) {
  ZELVO_TENTAR(const std::size_t c, l.variante(NOMES_CONFIANCA));
  return static_cast<Confianca>(c);
}

// The position found among chaves_das_lojas() indexes TODAS_AS_LOJAS, so both have to list the
// shops in the same order. The key at position 2 yields TODAS_AS_LOJAS[2], and a shop inserted in
// only one of them would turn stored shops into others.
Resultado<std::vector<Loja>> ler_lojas(Leitor& l) {
  return json::vetor(l, [](Leitor& e) -> Resultado<Loja> {
    ZELVO_TENTAR(const std::size_t k, e.variante(chaves_das_lojas()));
    return TODAS_AS_LOJAS[k];
  });
}

constexpr json::CampoDe<CasamentoCfg> CAMPOS_CASAMENTO[] = {
    {"algum", Presenca::com_padrao, guardar_em<&CasamentoCfg::algum, vetor_de<&Leitor::texto>>},
    {"todos", Presenca::com_padrao, guardar_em<&CasamentoCfg::todos, vetor_de<&Leitor::texto>>},
    {"nenhum", Presenca::com_padrao, guardar_em<&CasamentoCfg::nenhum, vetor_de<&Leitor::texto>>},
};
constexpr auto CASAMENTO = json::tabela("CasamentoCfg", CAMPOS_CASAMENTO);

// Has the shape of a field reader, which lets the monitor's table nest this object under
// "casamento".
Resultado<CasamentoCfg> ler_casamento(Leitor& l) { return json::ler_registro(l, CASAMENTO); }

// Only "nome" is marked as required. The keys are the ones json_do_monitor writes, and a key
// spelled differently there would no longer reach its member.
constexpr json::CampoDe<MonitorCfg> CAMPOS_MONITOR[] = {
    {"id", Presenca::com_padrao, guardar_em<&MonitorCfg::id, &Leitor::i64>},
    {"nome", Presenca::obrigatorio, guardar_em<&MonitorCfg::nome, &Leitor::texto>},
    {"tipo", Presenca::com_padrao, guardar_em<&MonitorCfg::tipo, ler_tipo>},
    {"ativo", Presenca::com_padrao, guardar_em<&MonitorCfg::ativo, &Leitor::booleano>},
    {"casamento", Presenca::com_padrao, guardar_em<&MonitorCfg::casamento, ler_casamento>},
    {"preco_max", Presenca::com_padrao,
     guardar_em<&MonitorCfg::preco_max, opcional_de<&Leitor::i64>>},
    {"desconto_min_pct", Presenca::com_padrao,
     guardar_em<&MonitorCfg::desconto_min_pct, opcional_de<&Leitor::u8>>},
    {"cupom_min_reais", Presenca::com_padrao,
     guardar_em<&MonitorCfg::cupom_min_reais, opcional_de<&Leitor::i64>>},
    {"cupom_min_pct", Presenca::com_padrao,
     guardar_em<&MonitorCfg::cupom_min_pct, opcional_de<&Leitor::u8>>},
    {"lojas", Presenca::com_padrao, guardar_em<&MonitorCfg::lojas, ler_lojas>},
    {"avisar_horario_marcado", Presenca::com_padrao,
     guardar_em<&MonitorCfg::avisar_horario_marcado, &Leitor::booleano>},
    {"nota", Presenca::com_padrao, guardar_em<&MonitorCfg::nota, &Leitor::texto>},
    {"buscar_lojas", Presenca::com_padrao,
     guardar_em<&MonitorCfg::buscar_lojas, &Leitor::booleano>},
    {"busca", Presenca::com_padrao, guardar_em<&MonitorCfg::busca, &Leitor::texto>},
};
constexpr auto MONITOR = json::tabela("MonitorCfg", CAMPOS_MONITOR);

// A source needs its address and description, while the price and the date may be missing.
constexpr json::CampoDe<Fonte> CAMPOS_FONTE[] = {
    {"url", Presenca::obrigatorio, guardar_em<&Fonte::url, &Leitor::texto>},
    {"descricao", Presenca::obrigatorio, guardar_em<&Fonte::descricao, &Leitor::texto>},
    {"preco", Presenca::opcional, guardar_em<&Fonte::preco, opcional_de<&Leitor::i64>>},
    {"quando", Presenca::opcional, guardar_em<&Fonte::quando, opcional_de<&Leitor::texto>>},
};
constexpr auto FONTE = json::tabela("Fonte", CAMPOS_FONTE);

Resultado<Fonte> ler_fonte(Leitor& l) { return json::ler_registro(l, FONTE); }

// The two observed prices are optional because a research may not have found them. The target, the
// confidence, the justification and the list of sources are required.
constexpr json::CampoDe<PesquisaPreco> CAMPOS_PESQUISA[] = {
    {"produto", Presenca::obrigatorio, guardar_em<&PesquisaPreco::produto, &Leitor::texto>},
    {"preco_alvo", Presenca::obrigatorio, guardar_em<&PesquisaPreco::preco_alvo, &Leitor::i64>},
    {"menor_visto", Presenca::opcional,
     guardar_em<&PesquisaPreco::menor_visto, opcional_de<&Leitor::i64>>},
    {"preco_tipico", Presenca::opcional,
     guardar_em<&PesquisaPreco::preco_tipico, opcional_de<&Leitor::i64>>},
    {"confianca", Presenca::obrigatorio, guardar_em<&PesquisaPreco::confianca, ler_confianca>},
    {"justificativa", Presenca::obrigatorio,
     guardar_em<&PesquisaPreco::justificativa, &Leitor::texto>},
    {"fontes", Presenca::obrigatorio, guardar_em<&PesquisaPreco::fontes, vetor_de<ler_fonte>>},
};
constexpr auto PESQUISA = json::tabela("PesquisaPreco", CAMPOS_PESQUISA);

Resultado<MonitorCfg> ler_monitor(Leitor& l) { return json::ler_registro(l, MONITOR); }

Resultado<PesquisaPreco> ler_pesquisa(Leitor& l) { return json::ler_registro(l, PESQUISA); }

// Keeps only the message of a JSON error, so the public functions return std::string and their
// callers need not know the JSON types. A good value is moved out, not copied.
template <class T>
std::expected<T, std::string> como_texto(json::Resultado<T>&& r) {
  if (!r) return std::unexpected(r.error().mensagem());
  return std::move(*r);
}

}  // namespace

// Writes each field of the monitor, unset limits included, so the document has the same keys
// whatever the configuration. Each key has to be followed by exactly one value, and the objects
// and lists close in the reverse order of opening.
std::string json_do_monitor(const MonitorCfg& cfg) {
  json::Escritor e;
  e.objeto();
  e.chave("id").inteiro(cfg.id);
  e.chave("nome").texto(cfg.nome);
  // The text has to be one of NOMES_TIPO_MONITOR, or ler_tipo could not read the document back.
  e.chave("tipo").texto(texto_tipo_monitor(cfg.tipo));
  e.chave("ativo").booleano(cfg.ativo);
  e.chave("casamento").objeto();
  e.chave("algum");
  escrever_textos(e, cfg.casamento.algum);
  e.chave("todos");
  escrever_textos(e, cfg.casamento.todos);
  e.chave("nenhum");
  escrever_textos(e, cfg.casamento.nenhum);
  e.fim_objeto();
  e.chave("preco_max");
  escrever_i64(e, cfg.preco_max);
  e.chave("desconto_min_pct");
  escrever_u8(e, cfg.desconto_min_pct);
  e.chave("cupom_min_reais");
  escrever_i64(e, cfg.cupom_min_reais);
  e.chave("cupom_min_pct");
  escrever_u8(e, cfg.cupom_min_pct);
  e.chave("lojas").lista();
  // Shops are stored by key and not by number, so reordering the enumeration does not change what
  // stored documents mean. ler_lojas does the reverse lookup.
  for (Loja l : cfg.lojas) e.texto(chave_da_loja(l));
  e.fim_lista();
  e.chave("avisar_horario_marcado").booleano(cfg.avisar_horario_marcado);
  e.chave("nota").texto(cfg.nota);
  e.chave("buscar_lojas").booleano(cfg.buscar_lojas);
  e.chave("busca").texto(cfg.busca);
  e.fim_objeto();
  // `resultado` is called on an rvalue, so the writer is given up here and is not used again.
  return std::move(e).resultado();
}

// Checks the shape of the document only. Whether the monitor's rules make sense is decided by
// compilar_monitor, which the store calls separately when it saves and when it loads the active
// ones.
std::expected<MonitorCfg, std::string> monitor_do_json(std::string_view texto) {
  return como_texto(json::ler_texto(texto, ler_monitor));
}

// Writes the members without the surrounding braces: the caller opens the object before and closes
// it after, and may add keys of its own beside these.
void escrever_campos_da_pesquisa(json::Escritor& e, const PesquisaPreco& p) {
  e.chave("produto").texto(p.produto);
  e.chave("preco_alvo").inteiro(p.preco_alvo);
  e.chave("menor_visto");
  escrever_i64(e, p.menor_visto);
  e.chave("preco_tipico");
  escrever_i64(e, p.preco_tipico);
  e.chave("confianca").texto(texto_confianca(p.confianca));
  e.chave("justificativa").texto(p.justificativa);
  e.chave("fontes").lista();
  for (const Fonte& f : p.fontes) {
    e.objeto();
    e.chave("url").texto(f.url);
    e.chave("descricao").texto(f.descricao);
    // The key is written even for a source without a price, as with the other optional fields.
    e.chave("preco");
    escrever_i64(e, f.preco);
    e.chave("quando").opcional(f.quando,
                               [](json::Escritor& w, const std::string& q) { w.texto(q); });
    e.fim_objeto();
  }
  e.fim_lista();
}

// Supplies the object that escrever_campos_da_pesquisa expects to be open, and gives the text
// stored in the `dados` column.
std::string json_da_pesquisa(const PesquisaPreco& p) {
  json::Escritor e;
  e.objeto();
  escrever_campos_da_pesquisa(e, p);
  e.fim_objeto();
  return std::move(e).resultado();
}

// Reverses json_da_pesquisa. A document that lacks a required key gives an error message, not a
// half-filled research.
std::expected<PesquisaPreco, std::string> pesquisa_do_json(std::string_view texto) {
  return como_texto(json::ler_texto(texto, ler_pesquisa));
}

}  // namespace zelvo
