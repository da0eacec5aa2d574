/*
 * Finds out whether the `claude` tool is there and logged in, and opens a terminal for its login.
 * The status path locates the tool, runs it under a time limit and reads the record it prints;
 * failures there end up in the returned `SituacaoIa`, not in an error. The login path starts a
 * terminal and returns at once, so its outcome shows only in a later status query.
 */
#include "zelvo/ia/status.hpp"

#include <array>
#include <vector>

#include "texto_ia.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/ia/claude.hpp"
#include "zelvo/ia/processo.hpp"

namespace zelvo {

namespace {

using json::guardar_em;
using json::Leitor;
using json::opcional_de;
using json::Presenca;
using json::Resultado;

struct AuthStatus {
  bool logged_in = false;
  std::optional<std::string> auth_method;
  std::optional<std::string> subscription_type;
  std::optional<std::string> email;
};

// Ties each JSON key to a member and to the reader for its type. The keys must match what the tool
// prints; the member names are free.
constexpr json::CampoDe<AuthStatus> CAMPOS_AUTH[] = {
    {"loggedIn", Presenca::com_padrao, guardar_em<&AuthStatus::logged_in, &Leitor::booleano>},
    {"authMethod", Presenca::opcional,
     guardar_em<&AuthStatus::auth_method, opcional_de<&Leitor::texto>>},
    {"subscriptionType", Presenca::opcional,
     guardar_em<&AuthStatus::subscription_type, opcional_de<&Leitor::texto>>},
    {"email", Presenca::opcional, guardar_em<&AuthStatus::email, opcional_de<&Leitor::texto>>},
};
constexpr auto AUTH = json::tabela("AuthStatus", CAMPOS_AUTH);

Resultado<AuthStatus> ler_registro_auth(Leitor& l) { return json::ler_registro(l, AUTH); }

struct Terminal {
  std::string_view nome;
  std::vector<std::string> antes_do_comando;  // what comes between the terminal and the command
};

// Each with the form it takes a command in: every element of the command its own argument.
const std::array<Terminal, 5>& terminais() {
  // The order is the preference: `iniciar_login` takes the first one it finds.
  static const std::array<Terminal, 5> lista = {{
      {"x-terminal-emulator", {"-e"}},
      {"gnome-terminal", {"--"}},
      {"konsole", {"-e"}},
      {"xfce4-terminal", {"-x"}},
      {"xterm", {"-e"}},
  }};
  return lista;
}

}  // namespace

SituacaoIa ler_auth_status(std::string_view saida_bruta) {
  const std::string saida = reparar_utf8(saida_bruta);
  const std::string_view aparado = aparar(saida);
  // Only a starting value; both branches below replace it.
  Resultado<AuthStatus> auth = std::unexpected(json::Erro{});
  if (auto lista = interno::lista_em_vez_de_objeto(aparado, AUTH.nome)) {
    auth = std::unexpected(std::move(*lista));
  } else {
    auth = json::ler_texto(aparado, ler_registro_auth);
  }
  if (!auth) {
    // The parse error only selects this branch. The user is shown the start of what the tool
    // printed, not the parser's message.
    SituacaoIa s;
    s.instalado = true;
    s.erro = "resposta inesperada de `claude auth status`: " +
             std::string(interno::primeiros(saida, 200));
    return s;
  }
  SituacaoIa s;
  s.instalado = true;
  s.logado = auth->logged_in;
  // When logged out, the account fields stay unset even if the record carried them.
  if (s.logado) {
    s.metodo = std::move(auth->auth_method);
    s.plano = std::move(auth->subscription_type);
    s.conta = std::move(auth->email);
  }
  return s;
}

SituacaoIa consultar_status(const Ambiente& amb) {
  const auto comando = localizar_claude(amb);
  // The reason for the failed lookup is dropped here; `iniciar_login` does report it.
  if (!comando) return SituacaoIa{};
  std::vector<std::string> args = comando->args;
  args.insert(args.end(), {"auth", "status", "--json"});
  // With no input given, the tool's stdin is the null device, so it cannot wait for typing.
  const auto saida = rodar_com_limite(comando->programa, args, std::nullopt, LIMITE_STATUS, amb);
  if (!saida) {
    SituacaoIa s;
    s.instalado = true;
    s.erro = saida.error().mensagem();
    return s;
  }
  // The exit code is not looked at: a record on stdout is read even if the tool ended with a
  // failure code.
  return ler_auth_status(saida->stdout);
}

std::expected<void, ErroIa> iniciar_login(const Ambiente& amb) {
  ZELVO_TENTAR(const ComandoClaude comando, localizar_claude(amb));
  ErroIa::SemTerminal sem_terminal;
  for (const auto& terminal : terminais()) {
    const auto caminho = procurar_no_path(terminal.nome, amb);
    if (!caminho) {
      sem_terminal.tentados.emplace_back(terminal.nome);
      continue;
    }
    // For konsole this builds `-e`, the program, its own arguments, then `auth login --claudeai`.
    std::vector<std::string> args = terminal.antes_do_comando;
    args.push_back(comando.programa);
    args.insert(args.end(), comando.args.begin(), comando.args.end());
    args.insert(args.end(), {"auth", "login", "--claudeai"});
    // A terminal that is found but fails to start ends the search with that error; the next in the
    // list is not tried.
    ZELVO_TENTAR_VOID(iniciar_destacado(*caminho, args));
    return {};
  }
  // The tool itself was found: the user must learn that it is a terminal that is missing.
  return std::unexpected(ErroIa{std::move(sem_terminal)});
}

SituacaoIa tarefa_situacao_ia(const Ambiente& amb) { return consultar_status(amb); }

}  // namespace zelvo
