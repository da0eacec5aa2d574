#pragma once
// The per-user private runtime folder (the tray's icon files and the single-instance lock) and
// the program's own files written whole.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "zelvo/store/banco.hpp"

namespace zelvo {

// "<id>" under the user's runtime folder (pasta_execucao_usuario: XDG_RUNTIME_DIR, else the user's
// cache folder), or "<temporária>/<id>-<uid>" when not even a home folder is known. An existing
// one must be a real folder of this user closed to others. Created 0700 when missing, with the
// missing folders above it.
[[nodiscard]] std::expected<std::filesystem::path, std::string> pasta_privada_execucao(
    const LerAmbiente& ler_ambiente, const std::filesystem::path& temporaria = "/tmp");
[[nodiscard]] std::expected<std::filesystem::path, std::string> pasta_privada_execucao();

// Makes every missing folder of `pasta` with mode 0700, leaving existing ones as they are.
[[nodiscard]] std::expected<void, std::string> criar_pastas_0700(
    const std::filesystem::path& pasta);

// Makes `pasta` and its missing parents with mode 0700 and checks that the folder itself belongs
// to this user and is closed to everybody else.
[[nodiscard]] std::expected<void, std::string> criar_pasta_privada(
    const std::filesystem::path& pasta);

// Writes `conteudo` to a temporary file beside `destino` and renames it over `destino`, so that
// nobody reads half a file; `o_que` names the file in the error ("o ícone").
[[nodiscard]] std::expected<void, std::string> gravar_inteiro(const std::filesystem::path& destino,
                                                              std::string_view conteudo,
                                                              std::string_view o_que);

}  // namespace zelvo
