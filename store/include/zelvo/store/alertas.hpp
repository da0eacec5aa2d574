#pragma once
// Stored alerts and the repeat rule: within its window a monitor alerts once per key, and again
// only for a price below every price already alerted for that key.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/avaliacao.hpp"
#include "zelvo/store/banco.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

struct AlertaGravado {
  std::int64_t id = 0;
  std::int64_t monitor_id = 0;
  std::string chave;
  std::optional<std::int64_t> preco;  // centavos
  std::string titulo;
  std::string motivo;
  std::optional<std::string> loja;  // the store key as stored
  std::string link;
  std::string origem;
  std::string texto;
  Instante criado_em{};
  bool visto = false;

  bool operator==(const AlertaGravado&) const = default;
};

// What the cycle hands over with each candidate. The texts are views of the caller's text, which
// must outlive the store call.
struct ContextoAlerta {
  std::string_view link;
  std::string_view origem;
  std::string_view texto;
  Instante criado_em{};  // the cycle's instant; also the reference of the repeat test
};

inline constexpr std::int64_t JANELA_COM_PRECO = 2'592'000;  // seconds: 30 days
inline constexpr std::int64_t JANELA_SEM_PRECO = 604'800;    // seconds: 7 days

// True when the candidate repeats an alert stored at or after `referencia` minus its window and
// no further ahead of `referencia` than that window.
[[nodiscard]] ResultadoBanco<bool> alerta_duplicado(Banco& banco, const AlertaCandidato& candidato,
                                                    Instante referencia);
// None when the candidate is a repeat (nothing written).
[[nodiscard]] ResultadoBanco<std::optional<AlertaGravado>> inserir_alerta(
    Transacao& transacao, const AlertaCandidato& candidato, const ContextoAlerta& contexto);
// Newest first, at most `limite`.
[[nodiscard]] ResultadoBanco<std::vector<AlertaGravado>> ler_alertas(Banco& banco,
                                                                     std::uint64_t limite);
// True when that alert was unread and is now seen.
[[nodiscard]] ResultadoBanco<bool> marcar_alerta_visto(Transacao& transacao, std::int64_t id);
[[nodiscard]] ResultadoBanco<std::uint64_t> marcar_todos_vistos(Transacao& transacao);
[[nodiscard]] ResultadoBanco<std::uint64_t> contar_nao_vistos(Banco& banco);

}  // namespace zelvo
