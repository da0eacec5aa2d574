#pragma once
// The Telegram phase of a cycle: every active, non-resting channel is read at the same time, one
// thread per channel; then, on the calling thread and in channel-name order, the new posts are
// analysed once each, evaluated against every active monitor and stored as alerts, and the
// channel's read bookkeeping (last post, last error, rest) is written. A channel's alerts and its
// last post are stored in one transaction: a database error leaves that channel as it was.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "zelvo/core/instante.hpp"
#include "zelvo/core/monitor.hpp"
#include "zelvo/fontes/http.hpp"
#include "zelvo/fontes/telegram.hpp"
#include "zelvo/motor/relatorio.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo {

// Why one channel could not be read: the reader's own error, or the reader thread failed (it
// could not be started, or it ended with an exception) with a message of ours.
struct FalhaLeitura {
  std::variant<ErroTelegram, std::string> erro;

  std::string texto() const;
  // The HTTP status when the site answered with one other than 200.
  std::optional<std::uint16_t> status_http() const;
};

using ResultadoLeitura = std::expected<std::vector<PostTelegram>, FalhaLeitura>;

struct LeituraCanal {
  std::optional<std::int64_t> ultimo_post;
  NomeCanal nome;
  ResultadoLeitura resultado;
};

using FilaLeitura = std::vector<std::pair<NomeCanal, std::optional<std::int64_t>>>;

[[nodiscard]] ResultadoBanco<Relatorio> fase_telegram(Banco& banco, const Agente& agente,
                                                      Instante agora, const OpcoesCiclo& opcoes);

// One reader thread per queue entry, all sharing `agente`; results in queue order.
std::vector<LeituraCanal> ler_canais_em_paralelo(FilaLeitura fila, const Agente& agente);

[[nodiscard]] ResultadoBanco<void> processar_posts(Banco& banco, const NomeCanal& nome,
                                                   std::optional<std::int64_t> ultimo_post,
                                                   const std::vector<PostTelegram>& posts,
                                                   const std::vector<MonitorCompilado>& monitores,
                                                   Instante agora, const OpcoesCiclo& opcoes,
                                                   Relatorio& relatorio);

namespace interno {

// How the channels are read and how a reader thread is started; the tests replace both to show
// what happens when a reader throws or its thread cannot be started.
struct Leitores {
  std::function<std::expected<std::vector<PostTelegram>, ErroTelegram>(const NomeCanal&)> ler;
  std::function<std::thread(std::function<void()>)> iniciar;
};

Leitores leitores_do_agente(const Agente& agente);

std::vector<LeituraCanal> ler_canais_em_paralelo(FilaLeitura fila, const Leitores& leitores);

[[nodiscard]] ResultadoBanco<Relatorio> fase_telegram(Banco& banco, const Leitores& leitores,
                                                      Instante agora, const OpcoesCiclo& opcoes);

}  // namespace interno

}  // namespace zelvo
