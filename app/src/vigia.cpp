#include "zelvo/app/vigia.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <thread>
#include <vector>

#include "zelvo/core/tentar.hpp"
#include "zelvo/core/verificar.hpp"
#include "zelvo/motor/fase_pelando.hpp"
#include "zelvo/motor/fase_telegram.hpp"
#include "zelvo/store/alertas.hpp"
#include "zelvo/store/canais.hpp"

namespace zelvo {

namespace {

using namespace std::chrono_literals;

// The first cycle comes this long after the thread starts, not during the start-up itself.
constexpr auto ESPERA_INICIAL = 5s;

std::optional<std::string> config(Banco& banco, std::string_view chave) {
  auto valor = ler_config(banco, chave);
  if (!valor) return std::nullopt;  // a read error counts as no value
  return std::move(*valor);
}

// While the database fails nothing is stored or announced, so a cycle with a database error must
// not read as a quiet one: besides its summary line, the error counts as a failure of the status
// line, once however many phases met the same error.
struct ErrosBanco {
  std::vector<std::string> linhas;
  std::vector<std::pair<std::string, std::string>> falhas;

  void anotar(const std::string& mensagem) {
    linhas.push_back(fmt::format("erro no banco: {}", mensagem));
    std::pair<std::string, std::string> falha{"banco", mensagem};
    if (std::ranges::find(falhas, falha) == falhas.end()) falhas.push_back(std::move(falha));
  }
};

void emitir_status(Aplicacao& aplicacao, const Status& copia) {
  aplicacao.emitir(EVENTO_STATUS, json_status(copia));
}

}  // namespace

std::optional<std::uint64_t> ler_decimal_sem_sinal(std::string_view texto) {
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  std::uint64_t valor = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digito = static_cast<std::uint64_t>(c - '0');
    if (valor > (UINT64_MAX - digito) / 10) return std::nullopt;
    valor = valor * 10 + digito;
  }
  return valor;
}

std::uint64_t ler_intervalo_busca(Banco& banco) {
  const auto texto = config(banco, "busca_intervalo_min");
  const auto v = texto ? ler_decimal_sem_sinal(*texto) : std::nullopt;
  if (!v) return 30;
  return std::clamp<std::uint64_t>(*v, 15, 1440);
}

ConfigTurno ler_config_turno(Banco& banco) {
  ConfigTurno c;
  c.pausado = config(banco, "pausado") == "1";
  const auto intervalo = config(banco, "intervalo_min");
  const auto v = intervalo ? ler_decimal_sem_sinal(*intervalo) : std::nullopt;
  if (v) c.intervalo = std::chrono::minutes(*v == 0 ? 1 : std::min<std::uint64_t>(*v, 60));
  c.busca_ativa = config(banco, "busca_lojas") != "0";
  c.busca_intervalo_min = ler_intervalo_busca(banco);
  return c;
}

std::optional<std::string> ler_som_alerta(Banco& banco) {
  const auto som = config(banco, "som_alerta");
  if (som == "nenhum") return std::nullopt;
  if (som == "sino") return "sino";
  return "plim";
}

void publicar_status(Aplicacao& aplicacao, StatusVigia& status, const ConfigTurno& config,
                     Relogio::Ponto prazo, Relogio& relogio) {
  // Read the clocks before the lock: the lock guards only the copy in and out.
  const auto falta = std::max(prazo - relogio.agora(), Relogio::Duracao::zero());
  const auto proxima = relogio.agora_parede() + falta;
  Status copia;
  {
    auto guarda = status.travar();
    if (!guarda) return;
    Status& s = **guarda;
    s.busca_ativa = config.busca_ativa;
    s.busca_intervalo_min = config.busca_intervalo_min;
    s.pausado = config.pausado;
    s.intervalo_min = static_cast<std::uint64_t>(config.intervalo.count() / 60);
    s.proxima = config.pausado ? std::nullopt : std::optional(proxima);
    copia = s;
  }
  emitir_status(aplicacao, copia);
}

void rodar_ciclo(Aplicacao& aplicacao, StatusVigia& status, Banco& banco,
                 const AgentesVigia& agentes, bool forcado,
                 std::optional<Relogio::Ponto>& ultima_busca, Relogio& relogio) {
  {
    std::optional<Status> copia;
    if (auto guarda = status.travar()) {
      (*guarda)->rodando = true;
      copia = **guarda;
    }
    if (copia) emitir_status(aplicacao, *copia);
  }

  const Instante agora = relogio.agora_parede();
  std::optional<Relatorio> telegram;
  std::optional<Relatorio> pelando;
  ErrosBanco erros;
  bool telegram_rodou = false;
  bool busca_rodou = false;

  // Written into a file that was replaced or deleted, the alerts would be announced and then be
  // gone at the next start. Opening the path again is no cure while the commands' connection
  // still holds the old file: the journal files beside the path belong to it. So nothing is
  // written until the path leads to the open file again or the program is started again.
  const auto trocado = arquivo_trocado(banco);
  if (trocado) {
    erros.anotar(
        fmt::format("{}; nada foi gravado neste ciclo (feche e abra o Zelvo de novo)", *trocado));
  }

  // A connection that met a read-only file stays read-only after the user mends the file; a new
  // one writes again. When it still cannot, the phases say which file stops it.
  if (!trocado && reabrir_para_gravar(banco)) {
    if (auto novo = reabrir_banco(banco)) banco = std::move(*novo);
  }

  // A failure to read the channel list is a database failure of the phase, not "no channels".
  auto canais =
      trocado ? ResultadoBanco<std::vector<Canal>>(std::vector<Canal>{}) : ler_canais(banco);
  if (!canais) {
    telegram_rodou = true;
    erros.anotar(canais.error().mensagem());
  } else if (!canais->empty()) {
    telegram_rodou = true;
    auto r = fase_telegram(banco, agentes.telegram, agora, OpcoesCiclo{});
    if (r) {
      telegram = std::move(*r);
    } else {
      erros.anotar(r.error().mensagem());
    }
  }

  const bool busca_ativa = config(banco, "busca_lojas") != "0";
  const std::uint64_t intervalo_busca = ler_intervalo_busca(banco);
  const auto agora_mono = relogio.agora();
  const bool busca_devida =
      forcado || !ultima_busca ||
      std::chrono::duration_cast<std::chrono::seconds>(agora_mono - *ultima_busca).count() >=
          static_cast<std::int64_t>(intervalo_busca * 60);
  if (busca_ativa && busca_devida && !trocado) {
    ultima_busca = agora_mono;
    busca_rodou = true;
    auto r = fase_pelando(banco, agentes.busca, agora, relogio);
    if (r) {
      pelando = std::move(*r);
    } else {
      erros.anotar(r.error().mensagem());
    }
  }

  std::vector<const Relatorio*> relatorios;
  if (telegram) relatorios.push_back(&*telegram);
  if (pelando) relatorios.push_back(&*pelando);

  std::vector<ItemPopup> itens;
  for (const Relatorio* r : relatorios) {
    for (const Achado& a : r->achados) {
      if (!a.repetido) itens.push_back(item_do_alerta(a));
    }
  }
  const std::uint64_t novos = itens.size();
  if (novos > 0) {
    aplicacao.mostrar_no_popup(std::move(itens));
    if (auto som = ler_som_alerta(banco)) aplicacao.tocar_som(*som);
    aplicacao.emitir(EVENTO_ALERTAS_NOVOS, fmt::format("{}", novos));
  }

  const auto nao_vistos = contar_nao_vistos(banco);
  aplicacao.atualizar_contador(nao_vistos ? *nao_vistos : 0);
  aplicacao.marcar_falha_banco(!erros.linhas.empty());

  const std::uint64_t canais_ok = telegram ? telegram->lidos.size() : 0;
  std::vector<std::pair<std::string, std::string>> falhas;
  std::vector<std::string> linhas;
  for (const Relatorio* r : relatorios) {
    falhas.insert(falhas.end(), r->falhas.begin(), r->falhas.end());
    linhas.push_back(linha_resumo(*r));
  }
  linhas.insert(linhas.end(), erros.linhas.begin(), erros.linhas.end());
  falhas.insert(falhas.end(), erros.falhas.begin(), erros.falhas.end());
  // A term that could not be read is a failure of the cycle that the user must see: counted in
  // the status line and spelled out in its summary, once however many posts of either phase.
  std::vector<std::pair<std::string, std::string>> indecididos;
  for (const Relatorio* r : relatorios) {
    for (const auto& nota : r->termos_indecididos) {
      if (std::ranges::find(indecididos, nota) == indecididos.end()) indecididos.push_back(nota);
    }
  }
  for (const auto& [monitor, mensagem] : indecididos) {
    linhas.push_back(fmt::format("{}: {}", monitor, mensagem));
  }
  falhas.insert(falhas.end(), indecididos.begin(), indecididos.end());
  if (!telegram_rodou && !busca_rodou && !trocado) linhas.emplace_back("nenhum canal cadastrado");
  std::string resumo;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if (i > 0) resumo += " || ";
    resumo += linhas[i];
  }

  std::optional<Status> copia;
  if (auto guarda = status.travar()) {
    Status& s = **guarda;
    s.rodando = false;
    s.ultima = agora;
    s.canais_ok = canais_ok;
    s.falhas = std::move(falhas);
    s.novos_na_ultima = novos;
    s.resumo = std::move(resumo);
    if (busca_rodou) s.busca_ultima = agora;
    s.busca_ativa = busca_ativa;
    copia = s;
  }
  if (copia) emitir_status(aplicacao, *copia);
}

void rodar_vigia(Aplicacao& aplicacao, Receptor<bool> receptor, Banco banco,
                 StatusCompartilhado status, const OpcoesVigia& opcoes) {
  Relogio& relogio = *opcoes.relogio;
  const AgentesVigia agentes = opcoes.criar_agentes
                                   ? opcoes.criar_agentes()
                                   : AgentesVigia{agente_navegador(), agente_identificado()};
  std::optional<Relogio::Ponto> ultima_busca;
  // The schedule runs on awake time, and by the wall clock too: after a suspend longer than the
  // wait, the cycle that fell due while the machine slept runs as soon as it resumes.
  Relogio::Ponto prazo = relogio.agora() + ESPERA_INICIAL;
  Relogio::Parede prazo_parede = relogio.agora_parede() + ESPERA_INICIAL;
  for (;;) {
    const ConfigTurno config = ler_config_turno(banco);
    prazo = std::min(prazo, relogio.agora() + config.intervalo);
    prazo_parede = std::min(prazo_parede, relogio.agora_parede() + config.intervalo);
    publicar_status(aplicacao, *status, config, prazo, relogio);

    auto mensagem = receptor.receber_ate({prazo, prazo_parede}, relogio);
    bool forcado = false;
    if (mensagem) {
      if (*mensagem) continue;  // settings changed: read them again, no cycle
      forcado = true;
    } else if (mensagem.error() == FimEspera::fechada) {
      return;
    }
    prazo = relogio.agora() + config.intervalo;
    prazo_parede = relogio.agora_parede() + config.intervalo;
    if (!forcado && config.pausado) continue;
    rodar_ciclo(aplicacao, *status, banco, agentes, forcado, ultima_busca, relogio);
  }
}

std::expected<std::pair<Emissor<bool>, StatusCompartilhado>, ErroBanco> iniciar_vigia(
    std::shared_ptr<Aplicacao> aplicacao, const std::filesystem::path& caminho) {
  ZELVO_TENTAR(Banco banco, abrir_banco(caminho));
  auto [emissor, receptor] = criar_fila<bool>();
  auto status = std::make_shared<StatusVigia>();
  try {
    std::thread vigia([aplicacao = std::move(aplicacao), receptor = std::move(receptor),
                       banco = std::move(banco), status]() mutable {
      pthread_setname_np(pthread_self(), "vigia");
      try {
        rodar_vigia(*aplicacao, std::move(receptor), std::move(banco), std::move(status));
      } catch (const std::exception& e) {
        // Nothing may escape a thread; the status keeps what it last said.
        std::fprintf(stderr, "vigia encerrado: %s\n", e.what());
      } catch (...) {
        std::fputs("vigia encerrado\n", stderr);
      }
    });
    vigia.detach();
  } catch (const std::system_error&) {
    falha_fatal("criar a thread do vigia");
  }
  return std::pair{std::move(emissor), std::move(status)};
}

}  // namespace zelvo
