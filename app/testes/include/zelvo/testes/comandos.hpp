#pragma once
// What the command tests share: a fresh database file, the application state on a connection of
// its own, the watcher channel with its receiving side kept by the test, an empty pop-up queue,
// the recording shell (watching the database lock), and a call that waits for the one answer.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zelvo/app/comandos.hpp"
#include "zelvo/app/conexao_comandos.hpp"
#include "zelvo/app/estado.hpp"
#include "zelvo/app/popup.hpp"
#include "zelvo/core/fila_mensagens.hpp"
#include "zelvo/core/relogio.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/testes/aplicacao_gravadora.hpp"
#include "zelvo/testes/ciclo.hpp"

namespace zelvo::testes {

class AmbienteComandos {
 public:
  AmbienteComandos() {
    auto [emissor, receptor] = criar_fila<AvisoVigia>();
    receptor_ = std::move(receptor);
    Banco conexao = conexao_dos_comandos(tmp_.abrir()).value();
    const auto arquivo = conexao.identidade();
    estado_.reset(new Estado{std::move(emissor), std::make_shared<StatusVigia>(), tmp_.caminho(),
                             Envenenavel<Banco>(std::move(conexao))});
    estado_->arquivo_banco = arquivo;
    app_ = std::make_shared<AplicacaoGravadora>(estado_->status_vigia.get(), &estado_->conexao);
  }

  Estado& estado() { return *estado_; }
  FilaPopup& fila() { return fila_; }
  AplicacaoGravadora& app() { return *app_; }
  std::shared_ptr<AplicacaoGravadora> app_compartilhado() { return app_; }
  const std::filesystem::path& caminho() const { return tmp_.caminho(); }
  EstadosRegistrados estados() { return {estado_.get(), &fila_}; }

  // A second connection to the same file, to set data up or look into it beside the commands.
  Banco& lateral() {
    if (!lateral_) lateral_.emplace(tmp_.abrir());
    return *lateral_;
  }

  // Raw SQL on the side connection; every row of a query as its columns joined by "|" ("NULL"
  // for NULL).
  void executar_sql(const std::string& comando) {
    auto r = lateral().conexao().executar(comando);
    ASSERT_TRUE(r.has_value()) << comando << ": " << (r ? "" : r.error().mensagem);
  }
  std::vector<std::string> linhas(const std::string& consulta) {
    return testes::linhas(testes::nativo(lateral()), consulta);
  }

  // One answer as it came: which call, when it was made and when it was answered.
  struct Resposta {
    std::string comando;
    std::string argumentos;
    std::chrono::steady_clock::time_point chamada;
    std::chrono::steady_clock::time_point resposta;
    std::chrono::duration<double> demora() const { return resposta - chamada; }
  };
  // Every answer so far, in the order they came.
  std::vector<Resposta> respostas() const {
    std::lock_guard t(*m_respostas_);
    return *respostas_;
  }
  std::vector<std::string> ordem_das_respostas() const {
    std::vector<std::string> nomes;
    for (const Resposta& r : respostas()) nomes.push_back(r.comando);
    return nomes;
  }

  // Starts the call and hands back the future of its one answer; none when the name selected no
  // command. A second answer fails the test. `ao_responder` runs as the answer comes, on the
  // answering thread (before a lane's next task), with the answer.
  std::optional<std::future<ResultadoComando>> iniciar(
      std::string_view nome, std::string_view argumentos = "{}",
      std::optional<EstadosRegistrados> estados = {}, bool bruta = false,
      std::function<void(const ResultadoComando&)> ao_responder = {}) {
    auto promessa = std::make_shared<std::promise<ResultadoComando>>();
    auto respostas = std::make_shared<std::atomic<int>>(0);
    auto futuro = promessa->get_future();
    Resposta registro{
        std::string(nome), std::string(argumentos), std::chrono::steady_clock::now(), {}};
    Respondedor r([promessa, respostas, registro, m = m_respostas_, log = respostas_,
                   ao_responder = std::move(ao_responder)](ResultadoComando resultado) mutable {
      if (respostas->fetch_add(1) == 0) {
        registro.resposta = std::chrono::steady_clock::now();
        if (ao_responder) ao_responder(resultado);
        {
          std::lock_guard t(*m);
          log->push_back(registro);
        }
        promessa->set_value(std::move(resultado));
      } else {
        ADD_FAILURE() << "segunda resposta";
      }
    });
    const bool tratou =
        tratar_comando(ChamadaComando{std::string(nome), std::string(argumentos), bruta}, app_,
                       estados.value_or(this->estados()), std::move(r));
    if (!tratou) return std::nullopt;
    return futuro;
  }

  // Calls and waits (up to 30 s) for the answer; a name that is no command gives the shell's
  // text for it.
  ResultadoComando chamar(std::string_view nome, std::string_view argumentos = "{}",
                          std::optional<EstadosRegistrados> estados = {}, bool bruta = false) {
    auto futuro = iniciar(nome, argumentos, estados, bruta);
    if (!futuro) return std::unexpected(texto_comando_inexistente(nome));
    if (futuro->wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << nome << " sem resposta";
      return std::unexpected(std::string("<sem resposta>"));
    }
    return futuro->get();
  }

  // What was sent on the watcher channel so far, in order.
  std::vector<AvisoVigia> mensagens_vigia() {
    std::vector<AvisoVigia> saida;
    Relogio& relogio = relogio_real();
    while (auto m = receptor_.receber_ate(relogio.agora(), relogio)) {
      saida.push_back(*m);
    }
    return saida;
  }
  // The watcher is gone: later sends fail.
  void encerrar_vigia() { receptor_ = Receptor<AvisoVigia>(); }

  // A thread ends abnormally while holding each of the commands' two database locks.
  void envenenar_conexao() {
    std::thread([this] {
      try {
        auto guarda = estado_->conexao.travar();
        throw std::runtime_error("falha simulada");
      } catch (const std::runtime_error&) {
      }
      try {
        auto guarda = estado_->leitura.travar();
        throw std::runtime_error("falha simulada");
      } catch (const std::runtime_error&) {
      }
    }).join();
  }

 private:
  BancoTemporario tmp_;
  std::optional<Banco> lateral_;
  Receptor<AvisoVigia> receptor_;
  std::unique_ptr<Estado> estado_;
  FilaPopup fila_;
  std::shared_ptr<AplicacaoGravadora> app_;
  // Shared with the answers, which may come after the environment is gone.
  std::shared_ptr<std::mutex> m_respostas_ = std::make_shared<std::mutex>();
  std::shared_ptr<std::vector<Resposta>> respostas_ = std::make_shared<std::vector<Resposta>>();
};

}  // namespace zelvo::testes
