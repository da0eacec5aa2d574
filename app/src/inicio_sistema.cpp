/*
 * Turns the program's start with the desktop session on and off through an XDG autostart entry,
 * and tells whether it is on. The three functions at the end work out the entry's path from the
 * process environment and hand it to the ones that take a path. Nothing is remembered in memory:
 * the file itself is the setting, read again at each question. An entry counts as on when it
 * exists and does not hide itself.
 */
#include "zelvo/app/inicio_sistema.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "zelvo/app/manifesto.hpp"
#include "zelvo/core/pasta_privada.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {

// First of the two layers of an Exec value: inside double quotes these four characters stay
// special and need a backslash. The result still has to pass through escapar_valor_desktop.
std::string citar_argumento_exec(std::string_view argumento) {
  std::string r = "\"";
  for (char c : argumento) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') r += '\\';
    r += c;
  }
  r += '"';
  return r;
}

// Second layer, the escapes of string values in a desktop file. A raw line break would otherwise
// end the key and start another line of the entry.
std::string escapar_valor_desktop(std::string_view valor) {
  std::string r;
  for (char c : valor) {
    switch (c) {
      case '\\':
        r += "\\\\";
        break;
      case '\n':
        r += "\\n";
        break;
      case '\t':
        r += "\\t";
        break;
      case '\r':
        r += "\\r";
        break;
      default:
        r += c;
    }
  }
  return r;
}

// Quoting runs first and string escaping second, because a reader undoes them in the reverse
// order. A path /opt/a$b becomes "/opt/a\$b" and then "/opt/a\\$b"; a single backslash in the path
// ends up as four. ARG_MINIMIZADO is added outside the quotes with no escaping, so it must need
// none.
std::string valor_exec(const std::filesystem::path& programa) {
  std::string r;
  for (char c : escapar_valor_desktop(citar_argumento_exec(programa.string()))) {
    // A lone '%' would be read as a field code.
    if (c == '%') r += '%';
    r += c;
  }
  r += ' ';
  r += ARG_MINIMIZADO;
  return r;
}

// Only the Exec value is escaped. The name, comment and icon go in as they stand, so they must
// hold no line break or backslash.
std::string texto_entrada_autostart(const std::filesystem::path& programa) {
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Comment={}\n"
      "Icon={}\n"
      "Exec={}\n"
      "Terminal=false\n",
      NOME_PRODUTO, DESCRICAO_PACOTE, ID_APLICACAO, valor_exec(programa));
}

// XDG_CONFIG_HOME wins over HOME. An unset, empty or relative value falls through to the next
// choice, since an empty path is not absolute either.
std::expected<std::filesystem::path, std::string> arquivo_autostart(const LerVariavel& ler) {
  const std::string nome = std::string(ID_APLICACAO) + ".desktop";
  // A relative value is invalid by the base-directory rules and is ignored.
  if (auto xdg = ler("XDG_CONFIG_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
    return std::filesystem::path(*xdg) / "autostart" / nome;
  }
  if (auto home = ler("HOME"); home && std::filesystem::path(*home).is_absolute()) {
    return std::filesystem::path(*home) / ".config" / "autostart" / nome;
  }
  return std::unexpected(
      "não foi possível achar a pasta de configuração do usuário (HOME não definido)");
}

std::expected<void, std::string> ativar_entrada_autostart(const std::filesystem::path& arquivo,
                                                          const std::filesystem::path& programa) {
  // This check and the next come before the folder is opened, so a refused path leaves an entry
  // made earlier as it was.
  if (!utf8_valido(programa.string())) {
    return std::unexpected(
        "o caminho do programa não é texto UTF-8 válido e não cabe numa entrada de início "
        "automático");
  }
  // GLib expands no field code inside a quoted argument: it looks for a program named with "%%"
  // and, finding none, never starts the entry.
  if (programa.string().find('%') != std::string::npos) {
    return std::unexpected(fmt::format(
        "o caminho do programa {} tem o caractere %, que uma entrada de início automático não "
        "aceita: mova o Zelvo para uma pasta sem % no nome",
        programa.string()));
  }
  // The session starts whatever lies in this folder: it is the user's alone, and the entry is
  // made on the folder's descriptor.
  auto pasta = PastaPrivada::abrir(arquivo.parent_path());
  if (!pasta) {
    return std::unexpected(
        fmt::format("não foi possível ativar o início automático: {}", pasta.error()));
  }
  return pasta->gravar(arquivo.filename().string(), texto_entrada_autostart(programa),
                       "a entrada de início automático");
}

// Turning off what is already off succeeds, so callers need not ask first whether the entry
// exists.
std::expected<void, std::string> desativar_entrada_autostart(const std::filesystem::path& arquivo) {
  // Under a missing folder, or under a file, the entry is just as absent.
  if (::unlink(arquivo.c_str()) != 0 && errno != ENOENT && errno != ENOTDIR) {
    return std::unexpected(
        fmt::format("não foi possível remover a entrada de início automático {}: {}",
                    arquivo.string(), std::strerror(errno)));
  }
  return {};
}

namespace {

std::string_view aparado(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // A carriage return is dropped at the end only, so files with CRLF line ends compare the same as
  // others.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Hidden=true in the [Desktop Entry] group.
bool oculta(const std::string& texto) {
  // Keys ahead of the first group header belong to no group and are passed over.
  bool no_grupo = false;
  std::size_t inicio = 0;
  while (inicio <= texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string::npos) fim = texto.size();
    const std::string_view linha = aparado(std::string_view(texto).substr(inicio, fim - inicio));
    inicio = fim + 1;
    if (linha.starts_with('[')) {
      // Any other header closes the group, so a Hidden key in an action's group does not count.
      no_grupo = linha == "[Desktop Entry]";
      continue;
    }
    if (!no_grupo || linha.starts_with('#')) continue;
    const auto igual = linha.find('=');
    if (igual == std::string_view::npos) continue;
    // The first Hidden key of the group decides, and only the exact text "true" hides the entry;
    // "True" or "1" leaves it on.
    if (aparado(linha.substr(0, igual)) == "Hidden")
      return aparado(linha.substr(igual + 1)) == "true";
  }
  return false;
}

}  // namespace

std::expected<bool, std::string> entrada_autostart_ativa(const std::filesystem::path& arquivo) {
  std::error_code erro;
  const auto estado = std::filesystem::status(arquivo, erro);
  // Must come before the look at erro, which is set for a missing file too. A link whose target is
  // gone also ends here as not active.
  if (estado.type() == std::filesystem::file_type::not_found) return false;
  if (erro) {
    return std::unexpected(fmt::format("não foi possível ler a entrada de início automático {}: {}",
                                       arquivo.string(), erro.message()));
  }
  std::ifstream f(arquivo, std::ios::binary);
  // On Linux a directory can be opened as a stream, so the open succeeding is not enough to tell
  // that this is a file.
  if (!std::filesystem::is_regular_file(estado) || !f) {
    return std::unexpected(
        fmt::format("não foi possível ler a entrada de início automático {}", arquivo.string()));
  }
  const std::string texto{std::istreambuf_iterator<char>(f), {}};
  if (f.bad()) {
    return std::unexpected(
        fmt::format("não foi possível ler a entrada de início automático {}", arquivo.string()));
  }
  return !oculta(texto);
}

// Turns "/usr/bin/x (deleted)" into "/usr/bin/x" when nothing bears the longer name. The status is
// taken without following links, so even a broken link with that name counts as present; any
// failure other than not found also returns the path unchanged.
std::filesystem::path caminho_sem_marca_apagado(const std::filesystem::path& lido) {
  constexpr std::string_view MARCA = " (deleted)";
  const std::string texto = lido.string();
  std::error_code erro;
  // A file that really bears the suffix is left alone.
  if (!texto.ends_with(MARCA) ||
      std::filesystem::symlink_status(lido, erro).type() != std::filesystem::file_type::not_found) {
    return lido;
  }
  return texto.substr(0, texto.size() - MARCA.size());
}

std::expected<std::filesystem::path, std::string> caminho_programa() {
  std::error_code erro;
  auto caminho = std::filesystem::read_symlink("/proc/self/exe", erro);
  if (erro) {
    return std::unexpected(
        fmt::format("não foi possível achar o caminho do programa: {}", erro.message()));
  }
  // An upgrade of the installed package replaces the file under the running program, and the
  // kernel then names the old one "<path> (deleted)"; the entry must name the installed path,
  // where the new program is.
  return caminho_sem_marca_apagado(caminho);
}

// The entry records where the program is now. If it is moved later, this has to run again for the
// entry to point to the new place.
std::expected<void, std::string> ativar_inicio_sistema_usuario() {
  ZELVO_TENTAR(const auto arquivo, arquivo_autostart(variavel_do_processo));
  ZELVO_TENTAR(const auto programa, caminho_programa());
  return ativar_entrada_autostart(arquivo, programa);
}

// The program's own path is not looked up, so a failure to find it cannot keep the user from
// turning the start off.
std::expected<void, std::string> desativar_inicio_sistema_usuario() {
  ZELVO_TENTAR(const auto arquivo, arquivo_autostart(variavel_do_processo));
  return desativar_entrada_autostart(arquivo);
}

std::expected<bool, std::string> inicio_sistema_usuario_ativo() {
  ZELVO_TENTAR(const auto arquivo, arquivo_autostart(variavel_do_processo));
  return entrada_autostart_ativa(arquivo);
}

}  // namespace zelvo
