#include "zelvo/store/verificacao.hpp"

#include <fmt/format.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "causa.hpp"
#include "comum.hpp"
#include "dano.hpp"

namespace zelvo {

namespace {

// The tables the schema's batches make, every one of them read or written by the program.
constexpr std::string_view TABELAS[] = {"monitores", "canais", "alertas", "config",
                                        "pesquisas_preco"};

std::string identificador(std::string_view nome) {
  std::string citado = "\"";
  for (const char c : nome) {
    if (c == '"') citado += '"';
    citado += c;
  }
  return citado + '"';
}

// One statement per tree of the file that walks all of its pages: a table in its own order, an
// index through INDEXED BY (the library counts rows on the smallest tree it likes otherwise). A
// partial index (the unread alerts) cannot be named so without its condition: it is left out,
// being only a few pages.
ResultadoBanco<std::vector<std::string>> leituras_das_arvores(sql::Conexao& c) {
  ZELVO_TENTAR(auto cmd,
               sql::Comando::preparar(
                   c,
                   "SELECT s.type, s.name, s.tbl_name FROM sqlite_schema s WHERE s.rootpage > 0 "
                   "AND (s.type = 'table' OR (s.type = 'index' AND NOT EXISTS (SELECT 1 FROM "
                   "pragma_index_list(s.tbl_name) l WHERE l.name = s.name AND l.partial)))"));
  std::vector<std::string> leituras;
  for (;;) {
    ZELVO_TENTAR(const bool linha, cmd.passo());
    if (!linha) break;
    ZELVO_TENTAR(const std::string tipo, cmd.texto(0));
    ZELVO_TENTAR(const std::string nome, cmd.texto(1));
    ZELVO_TENTAR(const std::string tabela, cmd.texto(2));
    leituras.push_back(tipo == "table"
                           ? fmt::format("SELECT count(*) FROM {} NOT INDEXED", identificador(nome))
                           : fmt::format("SELECT count(*) FROM {} INDEXED BY {}",
                                         identificador(tabela), identificador(nome)));
  }
  return leituras;
}

}  // namespace

ResultadoBanco<void> verificar_arquivo(Banco& banco) {
  sql::Conexao& c = banco.conexao();
  std::int64_t versao = 0;
  {
    ZELVO_TENTAR(auto cmd, sql::Comando::preparar(c, "PRAGMA user_version"));
    ZELVO_TENTAR(const bool linha, cmd.passo());
    if (linha) {
      ZELVO_TENTAR(versao, cmd.inteiro(0));
    }
  }
  // Without them the start would fail at its first read, in the library's English and without
  // the file's name.
  for (const std::string_view tabela : TABELAS) {
    auto lida = c.executar(fmt::format("SELECT 1 FROM {} LIMIT 0", tabela));
    if (lida) continue;
    sql::Erro erro = std::move(lida.error());
    if ((erro.codigo & 0xff) == SQLITE_ERROR) {
      erro.mensagem = fmt::format(
          "{} ({})", sql::causa_sem_as_tabelas(versao, static_cast<std::int64_t>(MIGRACOES.size())),
          erro.mensagem);
      erro.arquivo = caminho_aberto(banco).string();
    }
    return std::unexpected(sql::converter_erro(std::move(erro)));
  }

  ZELVO_TENTAR(const auto leituras, leituras_das_arvores(c));
  for (const std::string& leitura : leituras) {
    auto lida = c.executar(leitura);
    // A statement this build cannot form on a tree of a later version's is no damage.
    if (!lida && (lida.error().codigo & 0xff) != SQLITE_ERROR) {
      return std::unexpected(sql::converter_erro(std::move(lida.error())));
    }
  }
  return {};
}

bool arquivo_danificado(const ErroBanco& erro) {
  const auto* e = std::get_if<ErroBanco::Sqlite>(&erro.erro);
  return e != nullptr && interno::erro_de_dano(e->erro);
}

}  // namespace zelvo
