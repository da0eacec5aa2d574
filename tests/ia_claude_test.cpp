/*
 * Checks how the command for running claude is found from environment variables and files on disk.
 * One table drives localizar_claude through its order of search; two more tests drive
 * procurar_no_path, the lookup along PATH, whose answer localizar_claude must repeat when PATH is
 * the one variable set. Tables are written before their folder exists, so paths hold a mark that
 * trocar replaces with the real folder just before use. Entries of PATH are split by ":", as on
 * POSIX systems.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "zelvo/ia/claude.hpp"
#include "zelvo/ia/testes/ferramenta_falsa.hpp"

namespace zelvo {
namespace {

using testes::AmbienteFixo;
using testes::PastaDeTeste;

// "{d}" in every text stands for the test's folder.
struct CasoLocalizar {
  const char* nome;
  std::vector<std::string> arquivos;  // executable files; ending in "/": a folder
  std::vector<std::pair<std::string, std::string>> variaveis;
  std::optional<ComandoClaude> esperado;  // none: NaoEncontrado
  // The default lets a row leave this out; only the rows about missing permission fill it.
  std::vector<std::string> comuns = {};   // files without any execute bit
};

// Takes the text by value, so the table stays as written. With d = "/tmp/x", "{d}/a:{d}/b" becomes
// "/tmp/x/a:/tmp/x/b".
std::string trocar(std::string s, const std::string& d) {
  // The next search starts after the text just put in, so the loop ends even if the folder's own
  // path contains the mark.
  for (auto p = s.find("{d}"); p != std::string::npos; p = s.find("{d}", p + d.size())) {
    // 3 is the length of "{d}".
    s.replace(p, 3, d);
  }
  return s;
}

// The rows fix which source wins. ZELVO_CLAUDE, once set, decides alone: a folder or a missing
// file there ends in NaoEncontrado even with a good claude on PATH. Without it, claude.exe in a
// later PATH folder beats claude in an earlier one, and the user's folder beats plain claude on
// PATH, which comes last.
TEST(LocalizarClaude, SegueOsSeisPassosNaOrdem) {
  // A ".js" target is not run itself: node becomes the program and the script its first argument.
  // The extension is compared with its case and taken from the file name alone, so cli.JS, a file
  // named .js and v.js/claude run directly. With node in a/ and node.exe in b/, b/node.exe wins,
  // since the whole PATH is tried for one name before the next. claude.cmd only points to the
  // script beside it; a node.exe in the same folder goes before PATH, and without script or node
  // the search goes on.
  const std::vector<CasoLocalizar> casos = {
      {"ZELVO_CLAUDE num arquivo",
       {"bin/claude.exe", "outro/claude"},
       {{"ZELVO_CLAUDE", "{d}/outro/claude"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/outro/claude", {}}},
      {"ZELVO_CLAUDE numa pasta nao cai para o PATH",
       {"bin/claude.exe", "pasta/"},
       {{"ZELVO_CLAUDE", "{d}/pasta"}, {"PATH", "{d}/bin"}},
       std::nullopt},
      {"ZELVO_CLAUDE inexistente",
       {"bin/claude.exe"},
       {{"ZELVO_CLAUDE", "{d}/nada"}, {"PATH", "{d}/bin"}},
       std::nullopt},
      {"ZELVO_CLAUDE vazio tambem encerra a busca",
       {"bin/claude"},
       {{"ZELVO_CLAUDE", ""}, {"PATH", "{d}/bin"}},
       std::nullopt},
      {"script .js roda pelo node do PATH",
       {"js/cli.js", "bin/node"},
       {{"ZELVO_CLAUDE", "{d}/js/cli.js"}, {"PATH", "{d}/vazio:{d}/bin"}},
       ComandoClaude{"{d}/bin/node", {"{d}/js/cli.js"}}},
      {"node.exe em qualquer pasta vem antes de node",
       {"js/cli.js", "a/node", "b/node.exe"},
       {{"ZELVO_CLAUDE", "{d}/js/cli.js"}, {"PATH", "{d}/a:{d}/b"}},
       ComandoClaude{"{d}/b/node.exe", {"{d}/js/cli.js"}}},
      {"script .js sem node",
       {"js/cli.js", "bin/claude"},
       {{"ZELVO_CLAUDE", "{d}/js/cli.js"}, {"PATH", "{d}/bin"}},
       std::nullopt},
      {"extensao .JS em maiusculas roda direto",
       {"js/cli.JS", "bin/node"},
       {{"ZELVO_CLAUDE", "{d}/js/cli.JS"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/js/cli.JS", {}}},
      {"nome que so comeca com ponto nao tem extensao",
       {"js/.js", "bin/node"},
       {{"ZELVO_CLAUDE", "{d}/js/.js"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/js/.js", {}}},
      {"ponto na pasta nao e extensao",
       {"v.js/claude", "bin/node"},
       {{"ZELVO_CLAUDE", "{d}/v.js/claude"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/v.js/claude", {}}},
      {"claude.exe vence claude mesmo numa pasta posterior",
       {"a/claude", "b/claude.exe"},
       {{"PATH", "{d}/a:{d}/b"}},
       ComandoClaude{"{d}/b/claude.exe", {}}},
      {"claude.cmd com script e node.exe ao lado",
       {"npm/claude.cmd", "npm/node_modules/@anthropic-ai/claude-code/cli.js", "npm/node.exe",
        "bin/node.exe"},
       {{"PATH", "{d}/npm:{d}/bin"}},
       ComandoClaude{"{d}/npm/node.exe",
                     {"{d}/npm/node_modules/@anthropic-ai/claude-code/cli.js"}}},
      {"claude.cmd com script e node no PATH",
       {"npm/claude.cmd", "npm/node_modules/@anthropic-ai/claude-code/cli.js", "bin/node"},
       {{"PATH", "{d}/npm:{d}/bin"}},
       ComandoClaude{"{d}/bin/node", {"{d}/npm/node_modules/@anthropic-ai/claude-code/cli.js"}}},
      {"claude.cmd sem script passa para a pasta do usuario",
       {"npm/claude.cmd", "npm/node.exe", "casa/.local/bin/claude"},
       {{"PATH", "{d}/npm"}, {"HOME", "{d}/casa"}},
       ComandoClaude{"{d}/casa/.local/bin/claude", {}}},
      {"claude.cmd com script mas sem node segue adiante",
       {"npm/claude.cmd", "npm/node_modules/@anthropic-ai/claude-code/cli.js", "npm/claude"},
       {{"PATH", "{d}/npm"}},
       ComandoClaude{"{d}/npm/claude", {}}},
      {"USERPROFILE antes de HOME",
       {"perfil/.claude/local/claude.exe", "casa/.local/bin/claude.exe"},
       {{"USERPROFILE", "{d}/perfil"}, {"HOME", "{d}/casa"}},
       ComandoClaude{"{d}/perfil/.claude/local/claude.exe", {}}},
      {"nomes do Windows antes dos do Linux",
       {"casa/.claude/local/claude.exe", "casa/.local/bin/claude"},
       {{"HOME", "{d}/casa"}},
       ComandoClaude{"{d}/casa/.claude/local/claude.exe", {}}},
      {".local/bin antes de .claude/local",
       {"casa/.claude/local/claude", "casa/.local/bin/claude"},
       {{"HOME", "{d}/casa"}},
       ComandoClaude{"{d}/casa/.local/bin/claude", {}}},
      {"so .claude/local/claude",
       {"casa/.claude/local/claude", "bin/claude"},
       {{"HOME", "{d}/casa"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/casa/.claude/local/claude", {}}},
      {"pasta do usuario antes de claude no PATH",
       {"casa/.local/bin/claude.exe", "bin/claude"},
       {{"HOME", "{d}/casa"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/casa/.local/bin/claude.exe", {}}},
      {"sem casa, claude no PATH e a ultima chance",
       {"bin/claude"},
       {{"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/bin/claude", {}}},
      {"pasta chamada claude nao conta",
       {"a/claude/", "b/claude"},
       {{"PATH", "{d}/a:{d}/b"}},
       ComandoClaude{"{d}/b/claude", {}}},
      {"aspas em volta de uma entrada do PATH",
       {"com espaco/claude"},
       {{"PATH", "\"{d}/com espaco\""}},
       ComandoClaude{"{d}/com espaco/claude", {}}},
      {"separador entre aspas pertence a entrada",
       {"a:b/claude", "a/claude"},
       {{"PATH", "\"{d}/a:b\":{d}/c"}},
       ComandoClaude{"{d}/a:b/claude", {}}},
      // The per-user step takes only files that can run, as the search path does.
      {"claude sem permissao em .local/bin nao esconde o do PATH",
       {"bin/claude"},
       {{"HOME", "{d}/casa"}, {"PATH", "{d}/bin"}},
       ComandoClaude{"{d}/bin/claude", {}},
       {"casa/.local/bin/claude"}},
      {"claude.exe sem permissao passa ao seguinte da pasta do usuario",
       {"casa/.claude/local/claude"},
       {{"USERPROFILE", "{d}/casa"}},
       ComandoClaude{"{d}/casa/.claude/local/claude", {}},
       {"casa/.local/bin/claude.exe", "casa/.claude/local/claude.exe", "casa/.local/bin/claude"}},
      {"so arquivos sem permissao na pasta do usuario",
       {},
       {{"HOME", "{d}/casa"}},
       std::nullopt,
       {"casa/.local/bin/claude.exe", "casa/.claude/local/claude"}},
      {"nada em lugar nenhum", {"bin/outro"}, {{"PATH", "{d}/bin"}, {"HOME", "{d}"}}, std::nullopt},
      {"sem PATH", {"bin/claude"}, {}, std::nullopt},
  };
  // Folder and environment are declared inside the loop so that no row leans on what an earlier
  // one set up.
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    PastaDeTeste pasta;
    const std::string d = pasta.caminho().string();
    for (const auto& a : caso.arquivos) {
      // Folders are made on purpose under names the search looks for, such as "a/claude/", to show
      // that a name alone is not enough.
      if (a.ends_with('/')) {
        std::filesystem::create_directories(pasta / a);
      } else {
        pasta.script(a, "");
      }
    }
    // The text is that of a working shell script, so what sets these files apart is the missing
    // execute bit and not their content.
    for (const auto& a : caso.comuns) pasta.arquivo(a, "#!/bin/sh\n");
    AmbienteFixo amb;
    // Values are expanded here because the search needs real paths; one PATH may hold the mark
    // several times.
    for (const auto& [k, v] : caso.variaveis) amb.variaveis[k] = trocar(v, d);
    const auto r = localizar_claude(amb);
    if (!caso.esperado) {
      // Must stop the test when there is a value, since reading error() would then be undefined.
      // The streamed r->programa is evaluated only in that failing case, where it is valid.
      ASSERT_FALSE(r.has_value()) << r->programa;
      // A bad ZELVO_CLAUDE, a script without node and a plain absence all give this same error.
      EXPECT_TRUE(r.error().e<ErroIa::NaoEncontrado>());
      EXPECT_EQ(r.error().mensagem(),
                "Claude Code não encontrado: instale (npm i -g @anthropic-ai/claude-code) ou "
                "defina ZELVO_CLAUDE");
      // The lines below dereference caso.esperado, which is empty here.
      continue;
    }
    // A failed ASSERT leaves the whole test, so later rows do not run; a failed EXPECT_EQ further
    // down lets the loop go on.
    ASSERT_TRUE(r.has_value());
    // Starts with no arguments and appends the expected ones in order, so a row with {} asks for a
    // program run without arguments.
    ComandoClaude esperado{trocar(caso.esperado->programa, d), {}};
    for (const auto& a : caso.esperado->args) esperado.args.push_back(trocar(a, d));
    EXPECT_EQ(*r, esperado);
  }
}

TEST(ProcurarNoPath, PrimeiraPastaComOArquivoEONomeExatamenteComoDado) {
  PastaDeTeste pasta;
  pasta.script("a/node", "");
  pasta.script("b/node", "");
  AmbienteFixo amb;
  const std::string d = pasta.caminho().string();
  // Before b come a folder that does not exist, an empty entry and one ending in a slash. The
  // first two must yield nothing without ending the search, and the third must join as "/a/node"
  // with a single slash.
  amb.variaveis["PATH"] = d + "/nada::" + d + "/a/:" + d + "/b";
  // b/node would fit as well, but its folder comes later.
  EXPECT_EQ(procurar_no_path("node", amb), d + "/a/node");
  EXPECT_EQ(procurar_no_path("node.exe", amb), std::nullopt);  // no extension is added
  // A name that is only the beginning of an existing file's name does not match.
  EXPECT_EQ(procurar_no_path("nod", amb), std::nullopt);
}

TEST(ProcurarNoPath, SoContaArquivoQuePodeSerExecutado) {
  // As a shell requires: a file without the right to run it does not hide a working one.
  struct Caso {
    const char* nome;
    std::vector<std::string> executaveis;
    std::vector<std::string> comuns;                         // written without any execute bit
    // The link is relative to the test's folder; the target is a full path once trocar has run.
    std::vector<std::pair<std::string, std::string>> links;  // link, target
    // For a link this is the path of the link itself, a/claude, not that of its target.
    std::optional<std::string> esperado;
  };
  // For links, the right to run is that of the target: the same a/claude is taken when alvo/claude
  // is executable and passed over for b/claude when it is not.
  const std::vector<Caso> casos = {
      {"claude sem permissao antes no PATH", {"b/claude"}, {"a/claude"}, {}, "{d}/b/claude"},
      {"so claude sem permissao", {}, {"a/claude", "b/claude"}, {}, std::nullopt},
      {"link para um executavel conta",
       {"alvo/claude"},
       {},
       {{"a/claude", "{d}/alvo/claude"}},
       "{d}/a/claude"},
      {"link para um arquivo comum nao conta",
       {"b/claude"},
       {"alvo/claude"},
       {{"a/claude", "{d}/alvo/claude"}},
       "{d}/b/claude"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    PastaDeTeste pasta;
    const std::string d = pasta.caminho().string();
    for (const auto& a : caso.executaveis) pasta.script(a, "");
    for (const auto& a : caso.comuns) pasta.arquivo(a, "#!/bin/sh\n");
    for (const auto& [link, alvo] : caso.links) {
      // create_symlink does not make missing folders, and in the link rows nothing else creates
      // a/.
      std::filesystem::create_directories((pasta / link).parent_path());
      std::filesystem::create_symlink(trocar(alvo, d), pasta / link);
    }
    AmbienteFixo amb;
    // Every row uses this order, so a file in a/ that cannot run would hide b/ if the search
    // stopped at the name.
    amb.variaveis["PATH"] = d + "/a:" + d + "/b";
    const auto achado = procurar_no_path("claude", amb);
    // trocar needs a string, so it is applied only when a path is expected.
    EXPECT_EQ(achado, caso.esperado ? std::optional(trocar(*caso.esperado, d)) : std::nullopt);
    // Without ZELVO_CLAUDE or a user folder, and with no claude.exe or claude.cmd on disk, just
    // the last step can match, so both functions must agree.
    const auto r = localizar_claude(amb);
    EXPECT_EQ(r.has_value(), caso.esperado.has_value());
    // Both are dereferenced below; a disagreement about presence has already been reported above.
    if (r && achado) {
      EXPECT_EQ(r->programa, *achado);
    }
  }
}

}  // namespace
}  // namespace zelvo
