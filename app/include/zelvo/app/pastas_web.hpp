#pragma once
// The web engine's own files: its data (HSTS, storage) and its cache. Left to its defaults they
// follow GLib's folders, which take a relative HOME as it is and put them under the current
// folder, open to everybody.

#include <expected>
#include <filesystem>
#include <string>

#include "zelvo/core/ambiente.hpp"

namespace zelvo {

struct PastasWeb {
  std::filesystem::path dados;
  std::filesystem::path cache;
};

// "zelvo" under the user's data folder and under the user's cache folder, from the same home the
// store uses (dados_do_usuario, cache_do_usuario), each made 0700 with the folders it lacks
// (PastaPrivada::abrir). An error when no home is known or a folder cannot be made private: the
// engine then keeps its data in memory only.
[[nodiscard]] std::expected<PastasWeb, std::string> pastas_web(const LerVariavel& ler);
[[nodiscard]] std::expected<PastasWeb, std::string> pastas_web();

}  // namespace zelvo
