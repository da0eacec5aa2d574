#pragma once
// The user's settings, each with one owner: its key in the settings table, the text it is stored
// as, its default and its bounds, and how it is read and written. The watcher, the commands, the
// tray and the shell's start-up all go through here; the store keeps only text.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zelvo/store/banco.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

// Stored as "1" or "0"; any other text, a missing key and a read failure give the default.
struct AjusteBooleano {
  std::string_view chave;
  bool padrao;
};

inline constexpr AjusteBooleano PAUSADO{"pausado", false};
inline constexpr AjusteBooleano BUSCA_LOJAS{"busca_lojas", true};
inline constexpr AjusteBooleano IA_ATIVA{"ia_ativa", false};

// Whole minutes in decimal digits. Written only within the bounds; read clamped into them, and
// the default for a text that is not a number (ler_decimal_sem_sinal), a missing key or a read
// failure.
struct AjusteMinutos {
  std::string_view chave;
  std::string_view nome;  // as the refusal of a value out of bounds names it
  std::uint64_t padrao;
  std::uint64_t minimo;
  std::uint64_t maximo;
};

inline constexpr AjusteMinutos INTERVALO{"intervalo_min", "intervalo", 2, 1, 60};
inline constexpr AjusteMinutos INTERVALO_BUSCA{"busca_intervalo_min", "intervalo da busca", 30, 15,
                                               1440};

// The alert sound: one of these names, "nenhum" being silence.
inline constexpr std::string_view CHAVE_SOM_ALERTA = "som_alerta";
inline constexpr std::array<std::string_view, 3> SONS_ALERTA = {"plim", "sino", "nenhum"};
inline constexpr std::string_view SOM_PADRAO = "plim";
inline constexpr std::string_view SOM_SILENCIO = "nenhum";

// The AI tool's model, as the user's tool names it; none: the tool's own default.
inline constexpr std::string_view CHAVE_MODELO_IA = "ia_modelo";

// An optional "+" and one or more digits 0-9, nothing else, fitting in 64 bits.
std::optional<std::uint64_t> ler_decimal_sem_sinal(std::string_view texto);

bool ler(Banco& banco, const AjusteBooleano& ajuste);
[[nodiscard]] ResultadoBanco<void> gravar(Transacao& transacao, const AjusteBooleano& ajuste,
                                          bool valor);

std::uint64_t ler(Banco& banco, const AjusteMinutos& ajuste);
// "{nome}: use de {minimo} a {maximo} minutos" for a value out of bounds.
[[nodiscard]] std::expected<void, std::string> conferir(const AjusteMinutos& ajuste,
                                                        std::uint64_t minutos);
// Writes the value as given: a caller checks it first (conferir), before it takes any lock, so
// that a refusal never waits on the database.
[[nodiscard]] ResultadoBanco<void> gravar(Transacao& transacao, const AjusteMinutos& ajuste,
                                          std::uint64_t minutos);

// `busca_intervalo_min` clamped to 15..1440; 30 without a usable value.
std::uint64_t ler_intervalo_busca(Banco& banco);

// "plim" or "sino"; none for "nenhum" (silence); "plim" for anything else or a read failure.
std::optional<std::string> ler_som_alerta(Banco& banco);
// "som desconhecido: {som}" for a name outside SONS_ALERTA (letter case counts).
[[nodiscard]] std::expected<void, std::string> conferir_som(std::string_view som);
// Writes the name as given, checked first as the minutes are (conferir_som).
[[nodiscard]] ResultadoBanco<void> gravar_som_alerta(Transacao& transacao, std::string_view som);

[[nodiscard]] ResultadoBanco<std::optional<std::string>> ler_modelo_ia(Banco& banco);

// The monitoring settings of one turn of the watcher, read once at its start.
struct ConfigTurno {
  bool pausado = PAUSADO.padrao;
  std::chrono::seconds intervalo = std::chrono::minutes(INTERVALO.padrao);
  bool busca_ativa = BUSCA_LOJAS.padrao;
  std::uint64_t busca_intervalo_min = INTERVALO_BUSCA.padrao;

  bool operator==(const ConfigTurno&) const = default;
};

// Each setting read on its own; a missing key or a database error gives its default.
ConfigTurno ler_config_turno(Banco& banco);

}  // namespace zelvo
