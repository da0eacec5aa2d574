#pragma once
// A stand-in for the desktop shell that records every call the watcher and the commands make, in
// order, with the calling thread and whether the watcher's Status lock and the command layer's
// database lock were free at that moment.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zelvo/app/aplicacao.hpp"
#include "zelvo/app/status.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/trava_envenenavel.hpp"
#include "zelvo/store/banco.hpp"

namespace zelvo::testes {

struct Chamada {
  std::string tipo;   // the event's name, or "popup", "som", "contador", "falha_banco"
  std::string carga;  // the event's JSON, the sound's name or the count
  std::vector<ItemPopup> itens;
  std::thread::id thread;
  bool status_livre = true;
  bool conexao_livre = true;  // the command layer's database lock, when one is observed
  std::string janela;         // for an event sent to one window only

  // For a "status" event: one field of its payload.
  json::Valor campo(std::string_view nome) const {
    auto v = json::analisar(carga);
    if (!v) return {};
    const json::Valor* m = v->membro(nome);
    return m ? *m : json::Valor{};
  }
  bool rodando() const { return campo("rodando").como_booleano().value_or(false); }
  std::string texto(std::string_view nome) const {
    const json::Valor v = campo(nome);
    return v.como_texto() ? *v.como_texto() : std::string("null");
  }
};

inline Chamada chamada(std::string tipo, std::string carga = {}, std::vector<ItemPopup> itens = {},
                       std::string janela = {}) {
  Chamada c;
  c.tipo = std::move(tipo);
  c.carga = std::move(carga);
  c.itens = std::move(itens);
  c.janela = std::move(janela);
  return c;
}

class AplicacaoGravadora final : public Aplicacao {
 public:
  explicit AplicacaoGravadora(const StatusVigia* status = nullptr,
                              const Envenenavel<Banco>* conexao = nullptr)
      : status_(status), conexao_(conexao) {}

  // The database lock whose state every later call records.
  void observar_conexao(const Envenenavel<Banco>* conexao) { conexao_.store(conexao); }

  // Called after each call is recorded, on the caller's thread, with no lock held.
  std::function<void(const Chamada&)> ao_chamar;

  // Set before the calls: the error text the matching shell operation then answers with.
  std::optional<std::string> falha_posicionar;
  std::optional<std::string> falha_abrir_link;
  std::optional<std::string> falha_inicio_sistema;  // enable, disable and the query
  std::atomic<bool> com_bandeja{true};              // what bandeja_presente answers

  void emitir(std::string_view evento, std::string carga_json) override {
    gravar(chamada(std::string(evento), std::move(carga_json)));
  }
  void mostrar_no_popup(std::vector<ItemPopup> itens) override {
    gravar(chamada("popup", "", std::move(itens)));
  }
  void emitir_para(std::string_view janela, std::string_view evento,
                   std::string carga_json) override {
    gravar(chamada(std::string(evento), std::move(carga_json), {}, std::string(janela)));
  }
  void fechar_janela_popup() override { gravar(chamada("fechar_popup", "")); }
  std::expected<void, std::string> posicionar_janela_popup(double altura) override {
    gravar(chamada("posicionar_popup", std::to_string(altura)));
    if (falha_posicionar) return std::unexpected(*falha_posicionar);
    return {};
  }
  void mostrar_janela_principal() override { gravar(chamada("mostrar_principal", "")); }
  void marcar_item_pausa(bool marcado) override {
    gravar(chamada("item_pausa", marcado ? "1" : "0"));
  }
  std::expected<void, std::string> abrir_link(std::string_view link) override {
    gravar(chamada("abrir_link", std::string(link)));
    if (falha_abrir_link) return std::unexpected(*falha_abrir_link);
    return {};
  }
  std::expected<void, std::string> ativar_inicio_sistema() override {
    gravar(chamada("inicio_ativar", ""));
    if (falha_inicio_sistema) return std::unexpected(*falha_inicio_sistema);
    inicio_sistema_ = true;
    return {};
  }
  std::expected<void, std::string> desativar_inicio_sistema() override {
    gravar(chamada("inicio_desativar", ""));
    if (falha_inicio_sistema) return std::unexpected(*falha_inicio_sistema);
    inicio_sistema_ = false;
    return {};
  }
  std::expected<bool, std::string> inicio_sistema_ativo() override {
    gravar(chamada("inicio_consultar", ""));
    if (falha_inicio_sistema) return std::unexpected(*falha_inicio_sistema);
    return inicio_sistema_.load();
  }
  bool bandeja_presente() override {
    gravar(chamada("bandeja_consultar", ""));
    return com_bandeja.load();
  }

  void tocar_som(std::string_view nome) override { gravar(chamada("som", std::string(nome))); }
  void atualizar_contador(std::uint64_t nao_vistos) override {
    gravar(chamada("contador", std::to_string(nao_vistos)));
  }
  void marcar_falha_banco(bool com_falha) override {
    falha_banco_ = com_falha;
    gravar(chamada("falha_banco", com_falha ? "1" : "0"));
  }
  bool falha_banco_marcada() override { return falha_banco_.load(); }

  std::vector<Chamada> chamadas() const {
    std::lock_guard t(m_);
    return chamadas_;
  }

  std::size_t contar(std::string_view tipo) const {
    std::lock_guard t(m_);
    std::size_t n = 0;
    for (const Chamada& c : chamadas_) n += c.tipo == tipo;
    return n;
  }

  // The status each cycle ended with: the first "status" after each "contador".
  std::vector<Chamada> fins_de_ciclo() const {
    std::lock_guard t(m_);
    std::vector<Chamada> fins;
    bool depois_do_contador = false;
    for (const Chamada& c : chamadas_) {
      if (c.tipo == "contador") depois_do_contador = true;
      if (c.tipo == "status" && depois_do_contador) {
        fins.push_back(c);
        depois_do_contador = false;
      }
    }
    return fins;
  }

  // Waits (real time, bounded) until `n` calls of `tipo` were recorded.
  bool aguardar(std::string_view tipo, std::size_t n,
                std::chrono::milliseconds limite = std::chrono::seconds(20)) {
    std::unique_lock t(m_);
    return cv_.wait_for(t, limite, [&] {
      std::size_t k = 0;
      for (const Chamada& c : chamadas_) k += c.tipo == tipo;
      return k >= n;
    });
  }

 private:
  void gravar(Chamada c) {
    c.thread = std::this_thread::get_id();
    c.status_livre = status_ == nullptr || !status_->ocupada();
    const Envenenavel<Banco>* conexao = conexao_.load();
    c.conexao_livre = conexao == nullptr || !conexao->ocupada();
    {
      std::lock_guard t(m_);
      chamadas_.push_back(c);
    }
    cv_.notify_all();
    if (ao_chamar) ao_chamar(c);
  }

  const StatusVigia* status_;
  std::atomic<const Envenenavel<Banco>*> conexao_;
  std::atomic<bool> inicio_sistema_{false};
  std::atomic<bool> falha_banco_{false};
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Chamada> chamadas_;
};

}  // namespace zelvo::testes
