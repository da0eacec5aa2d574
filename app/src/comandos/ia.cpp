#include "comandos/ia.hpp"

#include <chrono>
#include <utility>
#include <vector>

#include "zelvo/app/ajustes.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/store/monitores.hpp"

namespace zelvo::comandos {

namespace {

constexpr std::uint64_t LIMITE_PESQUISAS = 200;

constexpr std::string_view SEM_FERRAMENTA = "Claude Code não encontrado neste computador.";
constexpr std::string_view SEM_LOGIN = "Faça o login do Claude primeiro (botão Conectar).";
constexpr std::string_view IA_DESLIGADA =
    "A pesquisa com IA está desligada: precisa da assinatura do Claude, conecte em Ajustes.";
constexpr std::string_view NAO_RELIDA = "pesquisa gravada mas não relida";

PortaIa& porta_de(Estado& estado) { return estado.ia ? *estado.ia : *porta_ia_do_sistema(); }

std::unexpected<std::string> recusa(std::string_view texto) {
  return std::unexpected(std::string(texto));
}

std::optional<PesquisaGravada> achar_pesquisa(std::vector<PesquisaGravada> lista, std::int64_t id) {
  for (PesquisaGravada& p : lista) {
    if (p.id == id) return std::move(p);
  }
  return std::nullopt;
}

// What the status step reads and may write, after the tool's answer: a tool that answers
// normally without a login (it expired, say) switches the research off; a missing tool or a
// failed query leaves the switch alone.
ResultadoComando gravar_situacao(Estado& estado, const SituacaoIa& situacao) {
  IaStatus resposta{situacao, false};
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    resposta.ativa = ler(*banco, IA_ATIVA);
    if (resposta.ativa && situacao.instalado && !situacao.logado && !situacao.erro) {
      ZELVO_TENTAR_VOID(
          em_texto(em_transacao(*banco, [](Transacao& t) { return gravar(t, IA_ATIVA, false); })));
      resposta.ativa = false;
    }
  }
  return json_ia_status(resposta);
}

ResultadoComando gravar_ativa(Estado& estado, bool ativa) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  ZELVO_TENTAR_VOID(
      em_texto(em_transacao(*banco, [&](Transacao& t) { return gravar(t, IA_ATIVA, ativa); })));
  return json_booleano(ativa);
}

// What the research needs before the tool's time and cost are spent.
struct PedidoPesquisa {
  std::optional<std::int64_t> monitor_id;
  std::optional<std::string> modelo;
};

std::expected<PedidoPesquisa, std::string> ler_pedido(Estado& estado,
                                                      std::optional<std::int64_t> monitor_id) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  if (!ler(*banco, IA_ATIVA)) return recusa(IA_DESLIGADA);
  // Only proves that the monitor exists.
  if (monitor_id) ZELVO_TENTAR_VOID(em_texto(ler_monitor(*banco, *monitor_id)));
  ZELVO_TENTAR(auto modelo, em_texto(ler_modelo_ia(*banco)));
  return PedidoPesquisa{monitor_id, std::move(modelo)};
}

ResultadoComando gravar_pesquisa_feita(Estado& estado, const ResultadoPesquisa& resultado,
                                       std::optional<std::int64_t> monitor_id) {
  std::optional<PesquisaGravada> gravada;
  {
    ZELVO_TENTAR(auto banco, travar_banco(estado));
    ZELVO_TENTAR(const std::int64_t id, em_texto(em_transacao(*banco, [&](Transacao& t) {
                   return gravar_pesquisa(t, resultado.pesquisa, monitor_id, resultado.custo_usd,
                                          std::chrono::system_clock::now());
                 })));
    // Read back under the same lock, so that no other research is stored in between.
    ZELVO_TENTAR(auto ultimas, em_texto(ler_pesquisas(*banco, std::nullopt, 1)));
    gravada = achar_pesquisa(std::move(ultimas), id);
  }
  if (!gravada) return recusa(NAO_RELIDA);
  return json_pesquisa_gravada(*gravada);
}

// The tool's run, off every order, then the store step behind whatever was asked meanwhile.
Desfecho rodar_pesquisa(Estado& estado, PedidoPesquisa pedido, const std::string& produto,
                        const std::string& detalhes) {
  auto resultado = porta_de(estado).pesquisar(std::move(pedido.modelo), produto, detalhes);
  if (!resultado) return ResultadoComando(std::unexpected(resultado.error().mensagem()));
  return depois(Raia::banco,
                [&estado, feita = std::move(*resultado), monitor_id = pedido.monitor_id] {
                  return gravar_pesquisa_feita(estado, feita, monitor_id);
                });
}

}  // namespace

// Every step after the first holds `estado` by reference: the state lives as long as the process.

Desfecho ia_status(Estado& estado) {
  const SituacaoIa situacao = porta_de(estado).situacao();
  return depois(Raia::banco, [&estado, situacao] { return gravar_situacao(estado, situacao); });
}

Desfecho ia_definir_ativa(Estado& estado, bool ativa) {
  // Only switching on asks the tool. Switching off has nothing to ask, yet it came through the
  // AI's order all the same: its write lands after the one of a switching on clicked before it.
  if (ativa) {
    const SituacaoIa situacao = porta_de(estado).situacao();
    if (!situacao.instalado) return ResultadoComando(recusa(SEM_FERRAMENTA));
    if (!situacao.logado) return ResultadoComando(recusa(SEM_LOGIN));
  }
  return depois(Raia::banco, [&estado, ativa] { return gravar_ativa(estado, ativa); });
}

ResultadoComando ia_conectar(PortaIa& porta) {
  if (auto r = porta.iniciar_login(); !r) return std::unexpected(r.error().mensagem());
  return std::string(JSON_NULO);
}

Desfecho pesquisar_preco(Estado& estado, std::string produto, std::string detalhes,
                         std::optional<std::int64_t> monitor_id) {
  // An id of 0 or below stands for no monitor.
  if (monitor_id && *monitor_id <= 0) monitor_id.reset();
  // The switch is read behind the AI's clicks before this one, then the long run leaves every
  // order: the page's texts reach the tool on its standard input only.
  return depois(Raia::banco,
                [&estado, produto = std::move(produto), detalhes = std::move(detalhes),
                 monitor_id]() mutable -> Desfecho {
                  auto pedido = ler_pedido(estado, monitor_id);
                  if (!pedido) return ResultadoComando(std::unexpected(std::move(pedido.error())));
                  return depois(Raia::pesquisa, [&estado, pedido = std::move(*pedido),
                                                 produto = std::move(produto),
                                                 detalhes = std::move(detalhes)]() mutable {
                    return rodar_pesquisa(estado, std::move(pedido), produto, detalhes);
                  });
                });
}

ResultadoComando pesquisas(Estado& estado, std::optional<std::int64_t> monitor_id) {
  std::vector<PesquisaGravada> lista;
  {
    ZELVO_TENTAR(auto banco, travar_leitura(estado));
    // Unlike the research, an id of 0 or below is kept: it selects that id, and so nothing.
    ZELVO_TENTAR(lista, em_texto(ler_pesquisas(*banco, monitor_id, LIMITE_PESQUISAS)));
  }
  return json_pesquisas(lista);
}

ResultadoComando aplicar_pesquisa(Estado& estado, std::int64_t pesquisa_id,
                                  std::int64_t monitor_id) {
  ZELVO_TENTAR(auto banco, travar_banco(estado));
  // The monitor's new ceiling and the research's mark land together.
  ZELVO_TENTAR_VOID(em_texto(em_transacao(*banco, [&](Transacao& t) {
    return aplicar_preco_alvo(t, pesquisa_id, monitor_id, std::chrono::system_clock::now());
  })));
  return std::string(JSON_NULO);
}

}  // namespace zelvo::comandos
