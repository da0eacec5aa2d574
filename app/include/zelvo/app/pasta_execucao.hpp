#pragma once
// The per-user private runtime folder: the tray's icon files, the single-instance lock and the
// name the session bus is pointed at where there is none.

#include <expected>
#include <filesystem>
#include <string>

#include "zelvo/core/ambiente.hpp"
#include "zelvo/core/pasta_privada.hpp"

namespace zelvo {

// "<id>" under the user's runtime folder (pasta_execucao_usuario: XDG_RUNTIME_DIR when it is this
// user's alone, else the user's cache folder), or "<temporária>/<id>-<uid>" when not even a home
// folder is known; made or narrowed as a private folder and held open.
[[nodiscard]] std::expected<PastaPrivada, std::string> pasta_privada_execucao(
    const LerVariavel& ler, const std::filesystem::path& temporaria = "/tmp");
[[nodiscard]] std::expected<PastaPrivada, std::string> pasta_privada_execucao();

}  // namespace zelvo
