#pragma once
// The settings table `config`: text values under text keys. What each key means, its encoding,
// default and bounds belong to the application's settings (zelvo/app/ajustes.hpp); the store
// only keeps the text.

#include <optional>
#include <string>
#include <string_view>

#include "zelvo/store/banco.hpp"
#include "zelvo/store/transacao.hpp"

namespace zelvo {

// None for a key that was never written.
[[nodiscard]] ResultadoBanco<std::optional<std::string>> ler_config(Banco& banco,
                                                                    std::string_view chave);
// Inserts the key or replaces its value.
[[nodiscard]] ResultadoBanco<void> gravar_config(Transacao& transacao, std::string_view chave,
                                                 std::string_view valor);

}  // namespace zelvo
