// The dispatcher: selects the command by name, reads its arguments in table order, supplies the
// registered states, runs the body on the calling thread or as a task, and answers once.
#include "zelvo/app/comandos.hpp"

#include <fmt/format.h>

#include <array>
#include <exception>
#include <optional>
#include <utility>
#include <variant>

#include "comandos/alertas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/canais.hpp"
#include "comandos/etapas.hpp"
#include "comandos/ia.hpp"
#include "comandos/janelas.hpp"
#include "comandos/monitores.hpp"
#include "comandos/vigia.hpp"
#include "zelvo/app/tarefas.hpp"
#include "zelvo/core/citacao.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {

// ---------------------------------------------------------------------------------------------
// Responder

namespace {

constexpr std::string_view SEM_RESPOSTA = "o comando terminou sem responder";

}  // namespace

Respondedor::Respondedor(Funcao funcao) : funcao_(std::move(funcao)) {}

Respondedor::Respondedor(Respondedor&& outro) noexcept
    : funcao_(std::exchange(outro.funcao_, nullptr)) {}

Respondedor& Respondedor::operator=(Respondedor&& outro) noexcept {
  if (this != &outro) {
    if (funcao_) {
      try {
        responder(std::unexpected(std::string(SEM_RESPOSTA)));
      } catch (...) {  // a shell that fails to deliver cannot be told about it
      }
    }
    funcao_ = std::exchange(outro.funcao_, nullptr);
  }
  return *this;
}

Respondedor::~Respondedor() {
  if (!funcao_) return;
  try {
    responder(std::unexpected(std::string(SEM_RESPOSTA)));
  } catch (...) {  // a shell that fails to deliver cannot be told about it
  }
}

void Respondedor::responder(ResultadoComando resultado) {
  if (!funcao_) return;
  Funcao funcao = std::exchange(funcao_, nullptr);
  funcao(std::move(resultado));
}

bool Respondedor::respondido() const { return !funcao_; }

std::string texto_comando_inexistente(std::string_view nome) {
  return fmt::format("Command {} not found", inicio_para_citar(nome));
}

// ---------------------------------------------------------------------------------------------
// The table

namespace {

using comandos::ArgumentosComando;
using comandos::Desfecho;
using comandos::Etapa;
using Corpo = std::function<Desfecho()>;
using Preparado = std::expected<Corpo, std::string>;

// One call being read: the page's arguments and what the dispatcher supplies.
struct Leitura {
  std::string_view comando;
  ArgumentosComando args;
  std::shared_ptr<Aplicacao> app;
  EstadosRegistrados estados;
  bool so_leitura = false;  // reading only: no state is looked at, no body will run

  std::expected<Estado*, std::string> estado() const {
    if (so_leitura || estados.estado != nullptr) return estados.estado;
    return std::unexpected(nao_registrado("estado"));
  }
  std::expected<FilaPopup*, std::string> fila() const {
    if (so_leitura || estados.fila != nullptr) return estados.fila;
    return std::unexpected(nao_registrado("fila"));
  }
  std::string nao_registrado(std::string_view chave) const {
    return fmt::format(
        "state not managed for field `{}` on command `{}`: the state must be registered before "
        "this command runs",
        chave, comando);
  }
};

using Preparo = Preparado (*)(Leitura&);

using comandos::Raia;

// Where a command's first step runs, and whether it writes: a write that succeeded proves that
// the database works again.
struct Via {
  std::optional<Raia> raia;  // a task's lane; none: the main thread runs it at once
  bool grava = false;
};

constexpr Via PRINCIPAL{};
// A write on the commands' connection: it may wait seconds for the file's lock.
constexpr Via GRAVA{Raia::banco, true};
// A read that must see the writes asked for before it, answered or not: in their order.
constexpr Via EM_ORDEM{Raia::banco};
// A list, on the second connection: never behind a write that waits for another program.
constexpr Via LE{Raia::leitura};
// The AI commands, in the order of their clicks.
constexpr Via IA{Raia::ia};
constexpr Via IA_GRAVA{Raia::ia, true};

struct EntradaComando {
  std::string_view nome;
  Via via;
  Preparo preparar;
};

// Reads the arguments in the order the command lists them and binds them to its body.
constexpr std::array<EntradaComando, 33> TABELA = {{
    // Monitors
    {"lojas", PRINCIPAL,
     [](Leitura&) -> Preparado { return Corpo([] { return comandos::lojas(); }); }},
    {"listar_monitores", LE,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e] { return comandos::listar_monitores(*e); });
     }},
    {"salvar_monitor", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto form, l.args.formulario("form"));
       return Corpo([e, form = std::move(form)]() mutable {
         return comandos::salvar_monitor(*e, std::move(form));
       });
     }},
    {"remover_monitor", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto id, l.args.i64("id"));
       return Corpo([e, id] { return comandos::remover_monitor(*e, id); });
     }},
    {"ativar_monitor", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto id, l.args.i64("id"));
       ZELVO_TENTAR(auto ativo, l.args.booleano("ativo"));
       return Corpo([e, id, ativo] { return comandos::ativar_monitor(*e, id, ativo); });
     }},
    {"previa_busca", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(auto form, l.args.formulario("form"));
       return Corpo(
           [form = std::move(form)]() mutable { return comandos::previa_busca(std::move(form)); });
     }},
    {"buscas_dos_monitores", LE,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e] { return comandos::buscas_dos_monitores(*e); });
     }},
    // Channels
    {"listar_canais", LE,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e] { return comandos::listar_canais(*e); });
     }},
    {"adicionar_canal", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto nome, l.args.texto("nome"));
       return Corpo([e, nome = std::move(nome)] { return comandos::adicionar_canal(*e, nome); });
     }},
    {"remover_canal", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto nome, l.args.texto("nome"));
       return Corpo([e, nome = std::move(nome)] { return comandos::remover_canal(*e, nome); });
     }},
    {"ativar_canal", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto nome, l.args.texto("nome"));
       ZELVO_TENTAR(auto ativo, l.args.booleano("ativo"));
       return Corpo(
           [e, nome = std::move(nome), ativo] { return comandos::ativar_canal(*e, nome, ativo); });
     }},
    // Alerts
    {"alertas", LE,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto limite, l.args.u64_ou_nulo("limite"));
       return Corpo([e, limite] { return comandos::alertas(*e, limite); });
     }},
    {"marcar_visto", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto id, l.args.i64("id"));
       return Corpo([a = l.app, e, id] { return comandos::marcar_visto(*a, *e, id); });
     }},
    {"marcar_vistos", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([a = l.app, e] { return comandos::marcar_vistos(*a, *e); });
     }},
    {"abrir_link", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(auto url, l.args.texto("url"));
       return Corpo([a = l.app, url = std::move(url)] { return comandos::abrir_link(*a, url); });
     }},
    // Watcher and settings
    {"status", LE,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([a = l.app, e] { return comandos::status(*a, *e); });
     }},
    {"escanear_agora", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e] { return comandos::escanear_agora(*e); });
     }},
    {"definir_pausa", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto pausado, l.args.booleano("pausado"));
       return Corpo([a = l.app, e, pausado] { return comandos::definir_pausa(*a, *e, pausado); });
     }},
    {"definir_intervalo", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto minutos, l.args.u64("minutos"));
       return Corpo([e, minutos] { return comandos::definir_intervalo(*e, minutos); });
     }},
    {"definir_busca_lojas", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto ligada, l.args.booleano("ligada"));
       ZELVO_TENTAR(auto intervalo, l.args.u64("intervaloMin"));
       return Corpo(
           [e, ligada, intervalo] { return comandos::definir_busca_lojas(*e, ligada, intervalo); });
     }},
    {"definir_som", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto som, l.args.texto("som"));
       return Corpo([e, som = std::move(som)] { return comandos::definir_som(*e, som); });
     }},
    {"definir_inicio_windows", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(auto ligado, l.args.booleano("ligado"));
       return Corpo([a = l.app, ligado] { return comandos::definir_inicio_windows(*a, ligado); });
     }},
    // Pop-up and windows
    {"conteudo_popup", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(FilaPopup * f, l.fila());
       return Corpo([f] { return comandos::conteudo_popup(*f); });
     }},
    {"posicionar_popup", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(auto altura, l.args.f64("altura"));
       return Corpo([a = l.app, altura] { return comandos::posicionar_popup(*a, altura); });
     }},
    {"fechar_popup", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       return Corpo([a = l.app] { return comandos::fechar_popup(*a); });
     }},
    {"mostrar_janela", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       return Corpo([a = l.app] { return comandos::mostrar_janela(*a); });
     }},
    {"testar_alerta", EM_ORDEM,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([a = l.app, e] { return comandos::testar_alerta(*a, *e); });
     }},
    // AI: the three tasks reach the application state through the handle, after their
    // arguments.
    {"ia_status", IA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e] { return comandos::ia_status(*e); });
     }},
    {"ia_definir_ativa", IA_GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(auto ativa, l.args.booleano("ativa"));
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e, ativa] { return comandos::ia_definir_ativa(*e, ativa); });
     }},
    {"ia_conectar", PRINCIPAL,
     [](Leitura& l) -> Preparado {
       // No state argument: the registered state's tool when there is one, else the system's.
       std::shared_ptr<PortaIa> porta = l.estados.estado != nullptr && l.estados.estado->ia
                                            ? l.estados.estado->ia
                                            : porta_ia_do_sistema();
       return Corpo([porta = std::move(porta)] { return comandos::ia_conectar(*porta); });
     }},
    {"pesquisar_preco", IA_GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(auto produto, l.args.texto("produto"));
       ZELVO_TENTAR(auto detalhes, l.args.texto("detalhes"));
       ZELVO_TENTAR(auto monitor_id, l.args.i64_ou_nulo("monitorId"));
       ZELVO_TENTAR(Estado * e, l.estado());
       return Corpo([e, produto = std::move(produto), detalhes = std::move(detalhes), monitor_id] {
         return comandos::pesquisar_preco(*e, produto, detalhes, monitor_id);
       });
     }},
    {"pesquisas", LE,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto monitor_id, l.args.i64_ou_nulo("monitorId"));
       return Corpo([e, monitor_id] { return comandos::pesquisas(*e, monitor_id); });
     }},
    {"aplicar_pesquisa", GRAVA,
     [](Leitura& l) -> Preparado {
       ZELVO_TENTAR(Estado * e, l.estado());
       ZELVO_TENTAR(auto pesquisa_id, l.args.i64("pesquisaId"));
       ZELVO_TENTAR(auto monitor_id, l.args.i64("monitorId"));
       return Corpo([e, pesquisa_id, monitor_id] {
         return comandos::aplicar_pesquisa(*e, pesquisa_id, monitor_id);
       });
     }},
}};

// ---------------------------------------------------------------------------------------------
// Selection: the table's indices grouped by name length, so that a name is compared only with
// the names of its own length.

constexpr std::size_t MAIOR_NOME = 22;

struct IndicePorTamanho {
  std::array<std::uint8_t, TABELA.size()> ordem{};
  std::array<std::uint8_t, MAIOR_NOME + 2> inicio{};  // names of length n: [inicio[n], inicio[n+1])
};

constexpr IndicePorTamanho indexar() {
  IndicePorTamanho x;
  std::size_t k = 0;
  for (std::size_t n = 0; n <= MAIOR_NOME; ++n) {
    x.inicio[n] = static_cast<std::uint8_t>(k);
    for (std::size_t i = 0; i < TABELA.size(); ++i) {
      if (TABELA[i].nome.size() == n) x.ordem[k++] = static_cast<std::uint8_t>(i);
    }
  }
  x.inicio[MAIOR_NOME + 1] = static_cast<std::uint8_t>(k);
  return x;
}

constexpr IndicePorTamanho INDICE = indexar();
static_assert(INDICE.inicio[MAIOR_NOME + 1] == TABELA.size(), "a name is longer than 22 bytes");

const EntradaComando* selecionar(std::string_view nome) {
  if (nome.size() > MAIOR_NOME) return nullptr;
  for (std::size_t k = INDICE.inicio[nome.size()]; k < INDICE.inicio[nome.size() + 1]; ++k) {
    const EntradaComando& e = TABELA[INDICE.ordem[k]];
    if (e.nome == nome) return &e;
  }
  return nullptr;
}

std::string erro_interno(std::string_view causa) { return fmt::format("erro interno: {}", causa); }

// Answers once. A write that went through first clears the tray's database failure (its locks are
// released by then), so that the page, told of the success, finds the tray saying the same.
void responder(const EntradaComando& entrada, Aplicacao* aplicacao, Respondedor& respondedor,
               ResultadoComando resultado) {
  if (entrada.via.grava && resultado.has_value() && aplicacao != nullptr) {
    try {
      limpar_falha_banco(*aplicacao);
    } catch (...) {  // cosmetic: the title is set right by the next write or cycle
    }
  }
  try {
    respondedor.responder(std::move(resultado));
  } catch (...) {  // a shell that fails to deliver cannot be told; the caller must not fail
  }
}

void seguir(const EntradaComando& entrada, std::move_only_function<Desfecho()> passo,
            std::shared_ptr<Aplicacao> aplicacao, Respondedor respondedor);

// Queues the step on its lane, with the answer still owed.
void lancar_passo(const EntradaComando& entrada, Raia raia,
                  std::move_only_function<Desfecho()> passo, std::shared_ptr<Aplicacao> aplicacao,
                  Respondedor respondedor) {
  comandos::lancar_tarefa(
      raia, [&entrada, passo = std::move(passo), aplicacao = std::move(aplicacao),
             respondedor = std::move(respondedor)]() mutable {
        seguir(entrada, std::move(passo), std::move(aplicacao), std::move(respondedor));
      });
}

// Runs one step of a call and answers, or queues the step that follows. A step that throws
// answers with its cause; the locks it held are poisoned by their guards on the way out.
void seguir(const EntradaComando& entrada, std::move_only_function<Desfecho()> passo,
            std::shared_ptr<Aplicacao> aplicacao, Respondedor respondedor) {
  Desfecho desfecho;
  try {
    desfecho = passo();
    passo = nullptr;
  } catch (const std::exception& e) {
    desfecho = ResultadoComando(std::unexpected(erro_interno(e.what())));
  } catch (...) {
    desfecho = ResultadoComando(std::unexpected(erro_interno("exceção desconhecida")));
  }
  if (auto* etapa = std::get_if<Etapa>(&desfecho)) {
    lancar_passo(entrada, etapa->raia, std::move(etapa->passo), std::move(aplicacao),
                 std::move(respondedor));
    return;
  }
  responder(entrada, aplicacao.get(), respondedor, std::move(std::get<ResultadoComando>(desfecho)));
}

}  // namespace

bool tratar_comando(ChamadaComando chamada, std::shared_ptr<Aplicacao> aplicacao,
                    EstadosRegistrados estados, Respondedor&& respondedor) {
  const EntradaComando* entrada = selecionar(chamada.nome);
  // Taken by reference so that an unknown name leaves it unanswered: destroyed here, it would
  // answer with its own text before the shell's.
  if (entrada == nullptr) return false;
  // The first step reads the arguments, then runs the body.
  std::move_only_function<Desfecho()> primeiro = [entrada, chamada = std::move(chamada), aplicacao,
                                                  estados]() -> Desfecho {
    Leitura leitura{entrada->nome,
                    ArgumentosComando(entrada->nome, chamada.argumentos, chamada.bruta), aplicacao,
                    estados};
    auto corpo = entrada->preparar(leitura);
    if (!corpo) return ResultadoComando(std::unexpected(std::move(corpo.error())));
    return (*corpo)();
  };
  if (entrada->via.raia) {
    lancar_passo(*entrada, *entrada->via.raia, std::move(primeiro), std::move(aplicacao),
                 std::move(respondedor));
  } else {
    seguir(*entrada, std::move(primeiro), std::move(aplicacao), std::move(respondedor));
  }
  return true;
}

std::expected<void, std::string> ler_argumentos_comando(std::string_view nome,
                                                        std::string_view argumentos, bool bruta) {
  const EntradaComando* entrada = selecionar(nome);
  if (entrada == nullptr) return std::unexpected(texto_comando_inexistente(nome));
  Leitura leitura{
      entrada->nome, ArgumentosComando(entrada->nome, argumentos, bruta), nullptr, {}, true};
  ZELVO_TENTAR_VOID(entrada->preparar(leitura));
  return {};
}

}  // namespace zelvo
