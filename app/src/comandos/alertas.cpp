#include "comandos/alertas.hpp"

#include <algorithm>
#include <utility>

#include "zelvo/core/citacao.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/store/alertas.hpp"

namespace zelvo::comandos {

namespace {

constexpr std::uint64_t LIMITE_PADRAO = 100;
constexpr std::uint64_t LIMITE_MAXIMO = 500;

std::optional<std::string_view> link_aceito(std::string_view url) {
  const std::string_view link = aparar(url);
  if (!link.starts_with("https://") && !link.starts_with("http://")) return std::nullopt;
  // Control characters are refused with the white space: the opener receives a C string, so a
  // NUL would open a shorter address than the one checked here.
  for (std::size_t i = 0; i < link.size();) {
    const char32_t cp = ler_cp_qualquer(link, i);
    if (eh_espaco_branco(cp) || eh_controle(cp)) return std::nullopt;
  }
  return link;
}

}  // namespace

std::vector<Alerta> converter_alertas(std::vector<AlertaGravado> gravados) {
  std::vector<Alerta> alertas;
  alertas.reserve(gravados.size());
  for (AlertaGravado& g : gravados) {
    Alerta a;
    a.id = g.id;
    a.monitor_id = g.monitor_id;
    a.titulo = std::move(g.titulo);
    a.preco = g.preco;
    a.motivo = std::move(g.motivo);
    if (g.loja) {
      const auto loja = loja_da_chave(*g.loja);
      a.loja = loja ? std::string(nome_da_loja(*loja)) : std::move(*g.loja);
    }
    a.link = std::move(g.link);
    a.origem = std::move(g.origem);
    a.texto = std::move(g.texto);
    a.criado_em = g.criado_em;
    a.visto = g.visto;
    alertas.push_back(std::move(a));
  }
  return alertas;
}

ResultadoComando alertas(Estado& estado, std::optional<std::uint64_t> limite) {
  // Clamped while still unsigned: no page value can reach the store as a negative LIMIT.
  const std::uint64_t linhas = limite ? std::min(*limite, LIMITE_MAXIMO) : LIMITE_PADRAO;
  std::vector<Alerta> convertidos;
  {
    ZELVO_TENTAR(auto banco, travar_leitura(estado));
    ZELVO_TENTAR(auto gravados, em_texto(ler_alertas(*banco, linhas)));
    convertidos = converter_alertas(std::move(gravados));
  }
  return json_alertas(convertidos);
}

ResultadoComando marcar_visto(Aplicacao& aplicacao, Estado& estado, std::int64_t id) {
  std::uint64_t nao_vistos = 0;
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    // Whether a row changed does not matter: the count and the pages are brought up to date
    // either way.
    ZELVO_TENTAR_VOID(
        em_texto(em_transacao(*banco, [&](Transacao& t) { return marcar_alerta_visto(t, id); })));
    ZELVO_TENTAR(nao_vistos, em_texto(contar_nao_vistos(*banco)));
  }
  aplicacao.atualizar_contador(nao_vistos);
  aplicacao.emitir(EVENTO_ALERTAS_LIDOS, std::string(JSON_NULO));
  return std::string(JSON_NULO);
}

ResultadoComando marcar_vistos(Aplicacao& aplicacao, Estado& estado) {
  std::uint64_t marcados = 0;
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    ZELVO_TENTAR(marcados, em_texto(em_transacao(
                               *banco, [](Transacao& t) { return marcar_todos_vistos(t); })));
  }
  // No recount: an alert the watcher stored meanwhile is counted again by its next cycle.
  aplicacao.atualizar_contador(0);
  aplicacao.emitir(EVENTO_ALERTAS_LIDOS, std::string(JSON_NULO));
  return json_natural(marcados);
}

ResultadoComando abrir_link(Aplicacao& aplicacao, const std::string& url) {
  const auto link = link_aceito(url);
  if (!link) return std::unexpected("link recusado: " + inicio_para_citar(aparar(url)));
  ZELVO_TENTAR_VOID(aplicacao.abrir_link(*link));
  return std::string(JSON_NULO);
}

}  // namespace zelvo::comandos
