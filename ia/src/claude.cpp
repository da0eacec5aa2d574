#include "zelvo/ia/claude.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace zelvo {

namespace fs = std::filesystem;

namespace {

// A path that names a file (links followed); a folder never counts.
bool arquivo_existe(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// The part of the file name after its last dot, unless that dot opens the name.
std::string_view extensao(std::string_view caminho) {
  const auto barra = caminho.rfind('/');
  const std::string_view nome =
      barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
  const auto ponto = nome.rfind('.');
  if (ponto == std::string_view::npos || ponto == 0) return {};
  return nome.substr(ponto + 1);
}

std::optional<std::string> procurar_node(const Ambiente& amb) {
  if (auto node = procurar_no_path("node.exe", amb)) return node;
  return procurar_no_path("node", amb);
}

// What a shell would run: a file (links followed) that we may execute. A file without the right
// to run it earlier on the search path must not hide a working one further on.
bool executavel(const fs::path& p) {
  return arquivo_existe(p) && ::faccessat(AT_FDCWD, p.c_str(), X_OK, AT_EACCESS) == 0;
}

ErroIa nao_encontrado() { return ErroIa{ErroIa::NaoEncontrado{}}; }

}  // namespace

std::optional<std::string> procurar_no_path(std::string_view nome, const Ambiente& amb) {
  const auto path = amb.variavel("PATH");
  if (!path) return std::nullopt;
  // Search-path rules: a separator between double quotes belongs to the entry and the quotes
  // themselves are no part of a folder's name.
  std::string entrada;
  bool entre_aspas = false;
  for (std::size_t i = 0; i <= path->size(); ++i) {
    const bool fim = i == path->size();
    const char c = fim ? ':' : (*path)[i];
    if (c == '"') {
      entre_aspas = !entre_aspas;
      continue;
    }
    if (c != ':' || (entre_aspas && !fim)) {
      entrada += c;
      continue;
    }
    // An empty entry is a relative path: the name alone.
    const fs::path candidato = fs::path(entrada) / fs::path(nome);
    if (executavel(candidato)) return candidato.string();
    entrada.clear();
  }
  return std::nullopt;
}

std::expected<ComandoClaude, ErroIa> localizar_claude(const Ambiente& amb) {
  // 1. An explicit choice is final: a wrong value is not silently replaced by another tool.
  if (const auto explicito = amb.variavel("ZELVO_CLAUDE")) {
    if (!arquivo_existe(*explicito)) return std::unexpected(nao_encontrado());
    if (extensao(*explicito) == "js") {
      const auto node = procurar_node(amb);
      if (!node) return std::unexpected(nao_encontrado());
      return ComandoClaude{*node, {*explicito}};
    }
    return ComandoClaude{*explicito, {}};
  }

  // 2.
  if (auto exe = procurar_no_path("claude.exe", amb)) return ComandoClaude{std::move(*exe), {}};

  // 3. The npm shim is never run itself: its script is run by node.
  if (const auto cmd = procurar_no_path("claude.cmd", amb)) {
    const fs::path pasta = fs::path(*cmd).parent_path();
    const fs::path script = pasta / "node_modules" / "@anthropic-ai" / "claude-code" / "cli.js";
    if (arquivo_existe(script)) {
      std::optional<std::string> node;
      if (const fs::path vizinho = pasta / "node.exe"; arquivo_existe(vizinho)) {
        node = vizinho.string();
      } else {
        node = procurar_node(amb);
      }
      if (node) return ComandoClaude{std::move(*node), {script.string()}};
    }
  }

  // 4. Per-user installs, held to the search path's test: a leftover file there that cannot run
  // must not hide a working tool on the search path.
  auto casa = amb.variavel("USERPROFILE");
  if (!casa) casa = amb.variavel("HOME");
  if (casa) {
    for (const char* resto : {".local/bin/claude.exe", ".claude/local/claude.exe"}) {
      const fs::path candidato = fs::path(*casa) / resto;
      if (executavel(candidato)) return ComandoClaude{candidato.string(), {}};
    }
    for (const char* resto : {"/.local/bin/claude", "/.claude/local/claude"}) {
      const std::string candidato = *casa + resto;
      if (executavel(candidato)) return ComandoClaude{candidato, {}};
    }
  }

  // 5.
  if (auto nome = procurar_no_path("claude", amb)) return ComandoClaude{std::move(*nome), {}};

  return std::unexpected(nao_encontrado());
}

}  // namespace zelvo
