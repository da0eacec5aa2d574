#pragma once
// The Telegram channels with their read bookkeeping.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/store/banco.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

struct Canal {
  std::string nome;  // spelling of its first insertion
  bool ativo = true;
  std::optional<std::int64_t> ultimo_post;
  std::optional<Instante> ultima_leitura;
  std::optional<std::string> ultimo_erro;
  std::optional<Instante> descanso_ate;

  bool operator==(const Canal&) const = default;
};

// The public channels every new store receives, once.
inline constexpr std::array<std::string_view, 10> CANAIS_PADRAO = {
    "focandoeletro", "ofertasthautec", "xetdaspromocoes", "urubupromo", "promo_imperdivel",
    "escolhasegura", "EconoMister",    "pelandobr",       "pechinchou", "cuponomia",
};

// Ordered by name without regard to ASCII letter case.
[[nodiscard]] ResultadoBanco<std::vector<Canal>> ler_canais(Banco& banco);
// True when a new row was inserted; an existing name (any letter case) is switched on instead.
[[nodiscard]] ResultadoBanco<bool> inserir_canal(Transacao& transacao, std::string_view nome);
[[nodiscard]] ResultadoBanco<bool> excluir_canal(Transacao& transacao, std::string_view nome);
// True when a channel of that name exists.
[[nodiscard]] ResultadoBanco<bool> definir_canal_ativo(Transacao& transacao, std::string_view nome,
                                                       bool ativo);
[[nodiscard]] ResultadoBanco<void> registrar_falha_canal(Transacao& transacao,
                                                         std::string_view nome,
                                                         std::string_view erro,
                                                         std::optional<Instante> descanso_ate,
                                                         Instante agora);
[[nodiscard]] ResultadoBanco<void> registrar_leitura_canal(Transacao& transacao,
                                                           std::string_view nome,
                                                           std::int64_t ultimo_post,
                                                           Instante agora);
// Puts CANAIS_PADRAO in once per store (marker `canais_semeados`); returns how many were new. A
// store that has the marker is only read: the transaction takes no lock.
[[nodiscard]] ResultadoBanco<std::size_t> semear_canais(Transacao& transacao);

}  // namespace zelvo
