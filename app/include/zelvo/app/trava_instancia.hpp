#pragma once
// The single-instance lock: held for the whole run, so that a second process is kept out even
// where no session bus can tell it about the first one.

#include <expected>
#include <string>

#include "zelvo/core/descritor.hpp"
#include "zelvo/core/pasta_privada.hpp"

namespace zelvo {

inline constexpr const char* ARQUIVO_TRAVA = "instancia.lock";

struct FalhaTrava {
  bool ocupada = false;  // another process holds it: the start is refused with `texto`
  std::string texto;     // else why no lock could be had at all
};

// ARQUIVO_TRAVA in `pasta` (opened on the folder's descriptor, never through a link, a regular
// file of this user's) locked without waiting; the descriptor holds the lock while it is open.
[[nodiscard]] std::expected<Descritor, FalhaTrava> tomar_trava_instancia(const PastaPrivada& pasta);

}  // namespace zelvo
