#pragma once
// Start with the user's session: one per-user XDG autostart entry that launches this program
// with "--minimizado". Only the user's own folder is ever written, even when run as root.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "zelvo/core/ambiente.hpp"

namespace zelvo {

// One argument of an Exec line: in double quotes, with '"', '`', '$' and '\' escaped by a
// backslash (before the value's own escaping).
std::string citar_argumento_exec(std::string_view argumento);

// A value escaped as a desktop-file string: '\' doubled, line breaks, tabs and carriage returns
// as \n, \t, \r.
std::string escapar_valor_desktop(std::string_view valor);

// The Exec value as written in the file: the program's path quoted, escaped, every '%' written
// "%%", then " --minimizado".
std::string valor_exec(const std::filesystem::path& programa);

// The whole entry: the launcher's name, comment and icon, and the Exec line.
std::string texto_entrada_autostart(const std::filesystem::path& programa);

// "$XDG_CONFIG_HOME/autostart/<id>.desktop" (XDG_CONFIG_HOME only when absolute), else
// "$HOME/.config/autostart/<id>.desktop"; an error when neither is known.
[[nodiscard]] std::expected<std::filesystem::path, std::string> arquivo_autostart(
    const LerVariavel& ler);

// Writes the entry for `programa` into its folder made or narrowed as a private folder, the file
// replaced whole. A path that is not UTF-8 or holds '%' is refused: no session would start it.
[[nodiscard]] std::expected<void, std::string> ativar_entrada_autostart(
    const std::filesystem::path& arquivo, const std::filesystem::path& programa);
// Removes it; a missing entry is no error.
[[nodiscard]] std::expected<void, std::string> desativar_entrada_autostart(
    const std::filesystem::path& arquivo);
// The entry exists and does not say Hidden=true.
[[nodiscard]] std::expected<bool, std::string> entrada_autostart_ativa(
    const std::filesystem::path& arquivo);

// The same for this process: its environment and its own executable.
[[nodiscard]] std::expected<void, std::string> ativar_inicio_sistema_usuario();
[[nodiscard]] std::expected<void, std::string> desativar_inicio_sistema_usuario();
[[nodiscard]] std::expected<bool, std::string> inicio_sistema_usuario_ativo();

// This process's executable, from /proc/self/exe: the path it was started from, also after that
// file was replaced (a package upgrade) while it runs.
[[nodiscard]] std::expected<std::filesystem::path, std::string> caminho_programa();

// `lido` as /proc/self/exe gives it, without the kernel's " (deleted)" mark of a replaced or
// removed file; a path that really ends so and exists is kept.
std::filesystem::path caminho_sem_marca_apagado(const std::filesystem::path& lido);

}  // namespace zelvo
