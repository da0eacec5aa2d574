#include "zelvo/motor/fase_pelando.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "zelvo/core/avaliacao.hpp"
#include "zelvo/core/busca.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/texto.hpp"
#include "zelvo/fontes/falha_conexao.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/config.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

namespace {

// The pairs (monitor, query) of the monitors that yield a query, in list order, at most 20.
std::vector<Busca> montar_buscas(const std::vector<MonitorCompilado>& monitores) {
  std::vector<Busca> buscas;
  for (const MonitorCompilado& monitor : monitores) {
    if (buscas.size() == MAX_BUSCAS) break;
    if (auto consulta = consulta_busca(monitor.cfg)) {
      buscas.push_back(Busca{monitor, std::move(*consulta)});
    }
  }
  return buscas;
}

Instante fim_do_descanso(Instante agora) { return agora + DESCANSO; }

}  // namespace

Analise oferta_como_analise(const OfertaPelando& oferta) {
  Analise analise;
  analise.preco = oferta.preco;
  analise.titulo = oferta.titulo;
  analise.ids.push_back(fmt::format("pelando:{}", oferta.id));
  if (oferta.loja) analise.loja = loja_do_texto(*oferta.loja);
  return analise;
}

namespace {

ResultadoBanco<void> processar_ofertas(Banco& banco, const Busca& busca,
                                       const std::vector<OfertaPelando>& ofertas, Instante agora,
                                       Relatorio& relatorio) {
  // Every deal is judged before the first write, so the lock is held only while writing.
  std::uint64_t posts_novos = 0;
  std::vector<Achado> achados;
  std::vector<std::string> textos;  // the stored text of each, beside the title it is shown by
  for (const OfertaPelando& oferta : ofertas) {
    if (!oferta.ativa) continue;
    if (oferta.minutos && *oferta.minutos > IDADE_MAXIMA_OFERTA) continue;
    ++posts_novos;
    const Analise analise = oferta_como_analise(oferta);
    std::vector<TermoIndecidido> indecididos;
    auto candidato = avaliar(busca.monitor, oferta.titulo, analise, indecididos);
    anotar_indecididos(relatorio, busca.monitor.cfg, indecididos);
    if (!candidato) continue;
    candidato->chave = fmt::format("produto:{}", normalizar_titulo(oferta.titulo));
    achados.push_back(Achado{std::move(*candidato), std::nullopt, oferta.url,
                             fmt::format("Pelando {}", oferta.url), oferta.titulo});
    textos.push_back(
        fmt::format("{}\n{} \u00b7 {}", oferta.titulo, oferta.texto_preco,
                    oferta.loja ? std::string_view(*oferta.loja) : "loja não informada"));
  }
  // One sync to disk for the search's alerts, and none of them kept when one fails.
  Transacao transacao(banco);
  for (std::size_t i = 0; i < achados.size(); ++i) {
    Achado& achado = achados[i];
    const ContextoAlerta contexto{achado.link, achado.origem, textos[i], agora};
    ZELVO_TENTAR(achado.gravado, inserir_alerta(transacao, achado.candidato, contexto));
    achado.repetido = !achado.gravado.has_value();
  }
  ZELVO_TENTAR_VOID(transacao.confirmar());
  relatorio.posts_novos += posts_novos;
  std::ranges::move(achados, std::back_inserter(relatorio.achados));
  return {};
}

}  // namespace

ResultadoBanco<Relatorio> fase_pelando(Banco& banco, const Agente& agente, Instante agora,
                                       Relogio& relogio) {
  Relatorio relatorio;
  ZELVO_TENTAR(const auto descanso, ler_config(banco, "descanso_pelando"));
  if (descanso) {
    const auto ate = ler_instante(*descanso);
    if (ate && em_descanso(*ate, agora)) {
      relatorio.descansando.emplace_back("pelando");
      return relatorio;
    }
  }
  ZELVO_TENTAR(auto ativos, monitores_ativos(banco));
  anotar_ignorados(relatorio, ativos.ignorados);
  const std::vector<MonitorCompilado> monitores = std::move(ativos.compilados);

  const std::vector<Busca> buscas = montar_buscas(monitores);
  for (std::size_t i = 0; i < buscas.size(); ++i) {
    const Busca& busca = buscas[i];
    if (i > 0) relogio.dormir(PAUSA_ENTRE_BUSCAS);
    const std::string nome = fmt::format("pelando:{}", busca.consulta);
    auto ofertas = buscar_pelando(agente, busca.consulta);
    if (ofertas) {
      ZELVO_TENTAR_VOID(processar_ofertas(banco, busca, *ofertas, agora, relatorio));
      relatorio.lidos.push_back(nome);
      continue;
    }
    const ErroFonte& erro = ofertas.error();
    relatorio.falhas.emplace_back(nome, erro.texto());
    // Every search asks the same site: behind a silent network each would wait out its own
    // time-out, holding the cycle for minutes, to report the same failure again.
    if (sem_conexao(erro)) return relatorio;
    if (erro.tipo == ErroFonte::Tipo::Http && status_de_recusa(erro.status)) {
      const std::string ate = texto_instante_completo(fim_do_descanso(agora));
      ZELVO_TENTAR_VOID(em_transacao(
          banco, [&](Transacao& t) { return gravar_config(t, "descanso_pelando", ate); }));
      return relatorio;
    }
  }
  return relatorio;
}

}  // namespace zelvo
