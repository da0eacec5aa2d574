/*
 * Keeps the settings as text in the configuration store and turns them into typed values when
 * read. The boolean, minute and sound readers never report an error: what is missing, unreadable
 * or malformed gives the default. The model reader passes the error on instead. The writers store
 * what they are given inside the caller's transaction, so the range and name checks have to run
 * before them.
 */
#include "zelvo/app/ajustes.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zelvo/store/config.hpp"

namespace zelvo {

namespace {

std::optional<std::string> texto(Banco& banco, std::string_view chave) {
  auto valor = ler_config(banco, chave);
  if (!valor) return std::nullopt;  // a read error counts as no value
  return std::move(*valor);
}

}  // namespace

// Takes one optional "+" and then only ASCII digits: "+15" gives 15, while "", "+", "-1" and "1 "
// give none.
std::optional<std::uint64_t> ler_decimal_sem_sinal(std::string_view texto) {
  if (!texto.empty() && texto.front() == '+') texto.remove_prefix(1);
  if (texto.empty()) return std::nullopt;
  std::uint64_t valor = 0;
  for (char c : texto) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digito = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so the value cannot wrap: at 1844674407370955161 a further digit
    // 5 still fits, giving UINT64_MAX, and a 6 is refused.
    if (valor > (UINT64_MAX - digito) / 10) return std::nullopt;
    valor = valor * 10 + digito;
  }
  return valor;
}

bool ler(Banco& banco, const AjusteBooleano& ajuste) {
  const auto valor = texto(banco, ajuste.chave);
  // Only the exact texts "1" and "0" count; "true" or no value gives the default.
  if (valor == "1") return true;
  if (valor == "0") return false;
  return ajuste.padrao;
}

ResultadoBanco<void> gravar(Transacao& transacao, const AjusteBooleano& ajuste, bool valor) {
  return gravar_config(transacao, ajuste.chave, valor ? "1" : "0");
}

std::uint64_t ler(Banco& banco, const AjusteMinutos& ajuste) {
  const auto valor = texto(banco, ajuste.chave);
  const auto minutos = valor ? ler_decimal_sem_sinal(*valor) : std::nullopt;
  if (!minutos) return ajuste.padrao;
  // A number out of range moves to the nearest limit; only text that is no number gives the
  // default.
  return std::clamp(*minutos, ajuste.minimo, ajuste.maximo);
}

std::expected<void, std::string> conferir(const AjusteMinutos& ajuste, std::uint64_t minutos) {
  if (minutos < ajuste.minimo || minutos > ajuste.maximo) {
    return std::unexpected(
        fmt::format("{}: use de {} a {} minutos", ajuste.nome, ajuste.minimo, ajuste.maximo));
  }
  return {};
}

ResultadoBanco<void> gravar(Transacao& transacao, const AjusteMinutos& ajuste,
                            std::uint64_t minutos) {
  return gravar_config(transacao, ajuste.chave, std::to_string(minutos));
}

std::uint64_t ler_intervalo_busca(Banco& banco) { return ler(banco, INTERVALO_BUSCA); }

std::optional<std::string> ler_som_alerta(Banco& banco) {
  const auto som = texto(banco, CHAVE_SOM_ALERTA);
  // None means silence here, so an unknown name or a read error must not return it: both end in
  // the default sound.
  if (som == SOM_SILENCIO) return std::nullopt;
  if (som && std::ranges::find(SONS_ALERTA, *som) != SONS_ALERTA.end()) return som;
  return std::string(SOM_PADRAO);
}

std::expected<void, std::string> conferir_som(std::string_view som) {
  if (std::ranges::find(SONS_ALERTA, som) == SONS_ALERTA.end()) {
    return std::unexpected("som desconhecido: " + std::string(som));
  }
  return {};
}

ResultadoBanco<void> gravar_som_alerta(Transacao& transacao, std::string_view som) {
  return gravar_config(transacao, CHAVE_SOM_ALERTA, som);
}

ResultadoBanco<std::optional<std::string>> ler_modelo_ia(Banco& banco) {
  return ler_config(banco, CHAVE_MODELO_IA);
}

ConfigTurno ler_config_turno(Banco& banco) {
  ConfigTurno c;
  c.pausado = ler(banco, PAUSADO);
  c.intervalo = std::chrono::minutes(ler(banco, INTERVALO));
  c.busca_ativa = ler(banco, BUSCA_LOJAS);
  c.busca_intervalo_min = ler(banco, INTERVALO_BUSCA);
  return c;
}

}  // namespace zelvo
