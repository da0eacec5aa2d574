/*
 * Turns the active channels into a read queue, reads them in parallel and then works through the
 * results one by one on the calling thread, which alone touches the database and the report. The
 * public functions only bind the agent into a Leitores and forward to the versions in interno. The
 * last post id travels with each channel through the queue and back, and processar_posts uses it
 * to tell new posts from old ones. A database error ends the phase at once and drops the report,
 * but channels already committed stay committed.
 */
#include "zelvo/motor/fase_telegram.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <iterator>

#include "zelvo/core/analise.hpp"
#include "zelvo/core/avaliacao.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"
#include "zelvo/store/monitores.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

std::string FalhaLeitura::texto() const {
  if (const auto* e = std::get_if<ErroTelegram>(&erro)) return e->texto();
  return std::get<std::string>(erro);
}

// A failure of the reader thread itself carries no status, so fase_telegram records it without a
// rest.
std::optional<std::uint16_t> FalhaLeitura::status_http() const {
  const auto* e = std::get_if<ErroTelegram>(&erro);
  if (!e) return std::nullopt;
  return e->status();
}

namespace interno {

Leitores leitores_do_agente(const Agente& agente) {
  // The reader keeps a reference to the agent, which must outlive the Leitores and every thread
  // started from it.
  return Leitores{
      [&agente](const NomeCanal& nome) { return buscar_canal(agente, nome); },
      [](std::function<void()> corpo) { return std::thread(std::move(corpo)); },
  };
}

std::vector<LeituraCanal> ler_canais_em_paralelo(FilaLeitura fila, const Leitores& leitores) {
  // One slot per queue entry, sized before the first thread starts and not resized after: each
  // thread writes through a reference to its own slot, so no lock is needed.
  std::vector<std::optional<ResultadoLeitura>> resultados(fila.size());
  std::vector<std::thread> threads;
  // With the room reserved, adding a started thread cannot throw; a joinable thread destroyed on
  // such an exception would end the program.
  threads.reserve(fila.size());
  for (std::size_t i = 0; i < fila.size(); ++i) {
    // A reader that throws must not end the program: its exception becomes the channel's
    // failure, like a thread that could not be started.
    auto corpo = [&ler = leitores.ler, &nome = fila[i].first, &slot = resultados[i]]() noexcept {
      try {
        auto r = ler(nome);
        if (r) {
          slot.emplace(std::move(*r));
        } else {
          slot.emplace(std::unexpected(FalhaLeitura{std::move(r.error())}));
        }
      } catch (const std::exception& e) {
        slot.emplace(std::unexpected(
            FalhaLeitura{fmt::format("falha interna na leitura do canal: {}", e.what())}));
      } catch (...) {
        slot.emplace(
            std::unexpected(FalhaLeitura{std::string("falha interna na leitura do canal")}));
      }
    };
    try {
      threads.push_back(leitores.iniciar(std::move(corpo)));
    } catch (const std::exception& e) {
      resultados[i].emplace(std::unexpected(
          FalhaLeitura{fmt::format("não foi possível iniciar a leitura do canal: {}", e.what())}));
      // An empty thread holds the place of the one that did not start; the join loop skips it.
      threads.emplace_back();
    }
  }
  // The threads refer to `fila` and `resultados`, so all must end before a slot is read, a name is
  // moved out or this function returns.
  for (auto& t : threads) {
    if (t.joinable()) t.join();
  }
  std::vector<LeituraCanal> saida;
  saida.reserve(fila.size());
  for (std::size_t i = 0; i < fila.size(); ++i) {
    // A slot is still empty when the thread returned by `iniciar` never ran the body; that too
    // becomes a failure of the channel.
    ResultadoLeitura r = resultados[i] ? std::move(*resultados[i])
                                       : ResultadoLeitura(std::unexpected(FalhaLeitura{
                                             std::string("falha interna na leitura do canal")}));
    saida.push_back(LeituraCanal{fila[i].second, std::move(fila[i].first), std::move(r)});
  }
  return saida;
}

ResultadoBanco<Relatorio> fase_telegram(Banco& banco, const Leitores& leitores, Instante agora,
                                        const OpcoesCiclo& opcoes) {
  Relatorio relatorio;
  ZELVO_TENTAR(auto ativos, monitores_ativos(banco));
  anotar_ignorados(relatorio, ativos.ignorados);
  const std::vector<MonitorCompilado> monitores = std::move(ativos.compilados);
  ZELVO_TENTAR(const auto canais, ler_canais(banco));

  FilaLeitura fila;
  for (const Canal& canal : canais) {
    if (!canal.ativo) continue;
    // With `agora` at 12:00, a rest ending at 12:10 or 12:15 skips the channel, while one ending
    // at 12:00 or 12:16 lets it be read.
    if (canal.descanso_ate && em_descanso(*canal.descanso_ate, agora)) {
      relatorio.descansando.push_back(canal.nome);
      continue;
    }
    auto nome = normalizar_canal(canal.nome);
    // A stored name that does not normalise is reported as a failure but never queued, and nothing
    // is written for it.
    if (!nome) {
      relatorio.falhas.emplace_back(canal.nome, nome.error().texto());
      continue;
    }
    fila.emplace_back(std::move(*nome), canal.ultimo_post);
  }

  auto leituras = ler_canais_em_paralelo(std::move(fila), leitores);

  for (LeituraCanal& leitura : leituras) {
    const std::string& nome = leitura.nome.nome();
    if (leitura.resultado) {
      ZELVO_TENTAR_VOID(processar_posts(banco, leitura.nome, leitura.ultimo_post,
                                        *leitura.resultado, monitores, agora, opcoes, relatorio));
      relatorio.lidos.push_back(nome);
      continue;
    }
    const FalhaLeitura& falha = leitura.resultado.error();
    const auto status = falha.status_http();
    std::optional<Instante> descanso;
    // The rest counts from the cycle's `agora`, not from the moment of the answer: a 429 in a
    // cycle of 12:00 rests until 12:15, a 404 sets no rest.
    if (status && status_de_recusa(*status)) descanso = agora + DESCANSO;
    std::string mensagem = falha.texto();
    ZELVO_TENTAR_VOID(em_transacao(banco, [&](Transacao& t) {
      return registrar_falha_canal(t, nome, mensagem, descanso, agora);
    }));
    // The message is moved only here because the transaction above still reads it by reference.
    relatorio.falhas.emplace_back(nome, std::move(mensagem));
  }
  return relatorio;
}

}  // namespace interno

std::vector<LeituraCanal> ler_canais_em_paralelo(FilaLeitura fila, const Agente& agente) {
  return interno::ler_canais_em_paralelo(std::move(fila), interno::leitores_do_agente(agente));
}

ResultadoBanco<Relatorio> fase_telegram(Banco& banco, const Agente& agente, Instante agora,
                                        const OpcoesCiclo& opcoes) {
  return interno::fase_telegram(banco, interno::leitores_do_agente(agente), agora, opcoes);
}

ResultadoBanco<void> processar_posts(Banco& banco, const NomeCanal& nome,
                                     std::optional<std::int64_t> ultimo_post,
                                     const std::vector<PostTelegram>& posts,
                                     const std::vector<MonitorCompilado>& monitores, Instante agora,
                                     const OpcoesCiclo& opcoes, Relatorio& relatorio) {
  const Instante mais_antigo =
      agora - std::chrono::duration_cast<Instante::duration>(opcoes.idade_maxima);
  // Every post is judged before the first write: the transaction's lock, which holds back the
  // user's own writes, is then held only while this channel's alerts are written.
  std::uint64_t posts_novos = 0;
  std::vector<Achado> achados;
  for (const PostTelegram& post : posts) {
    // With a last post of 100, post 101 is new whatever its age and post 100 is not. For a channel
    // never read, at 12:00 with the default window, a post from 11:30 or later is new and one
    // without a time is skipped.
    const bool novo =
        ultimo_post ? post.id > *ultimo_post : (post.quando && *post.quando >= mais_antigo);
    if (!novo) continue;
    ++posts_novos;
    const Analise analise = analisar(post.texto, post.links);
    const TextoPost texto(post.texto);
    // One post can match several monitors and gives a find for each, so the finds may outnumber
    // the new posts.
    for (const MonitorCompilado& monitor : monitores) {
      std::vector<TermoIndecidido> indecididos;
      auto candidato = avaliar(monitor, texto, analise, indecididos);
      anotar_indecididos(relatorio, monitor.cfg, indecididos);
      if (!candidato) continue;
      std::string link = post.links.empty() ? post.url : post.links.front();
      std::string origem = fmt::format("{} {}", nome.texto(), post.url);
      achados.push_back(Achado{std::move(*candidato), std::nullopt, std::move(link),
                               std::move(origem), post.texto});
    }
  }
  // The channel's alerts and its last post are kept together, with one sync to disk: a failure
  // half-way leaves the channel as it was, to be read again whole.
  Transacao transacao(banco);
  for (Achado& achado : achados) {
    const ContextoAlerta contexto{achado.link, achado.origem, achado.texto, agora};
    ZELVO_TENTAR(achado.gravado, inserir_alerta(transacao, achado.candidato, contexto));
    achado.repetido = !achado.gravado.has_value();
  }
  // The highest id on the page is recorded even when no post was new or matched, so later cycles
  // compare ids instead of ages. Ids 7, 9 and 8 record 9; an empty page records nothing.
  if (!posts.empty()) {
    const auto maior =
        std::max_element(posts.begin(), posts.end(),
                         [](const PostTelegram& a, const PostTelegram& b) { return a.id < b.id; });
    ZELVO_TENTAR_VOID(registrar_leitura_canal(transacao, nome.nome(), maior->id, agora));
  }
  ZELVO_TENTAR_VOID(transacao.confirmar());
  // Counts and finds reach the report only after the commit, so it never lists alerts that were
  // not kept; the notes on undecided terms were added earlier, while judging.
  relatorio.posts_novos += posts_novos;
  std::ranges::move(achados, std::back_inserter(relatorio.achados));
  return {};
}

}  // namespace zelvo
