#pragma once
// The deal-post corpus (tests/fixtures/posts_corpus.txt) and a mixed set of monitors, shared by
// the concurrency test and the analysis benchmark; and one line that describes an analysis or an
// alert, for the files of what the corpus must give (posts_corpus_analises.txt, one line per
// post, and posts_corpus_alertas.txt, one line per alert of the corpus against monitores(1000)).

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "zelvo/core/analise.hpp"
#include "zelvo/core/avaliacao.hpp"
#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/monitor.hpp"

namespace zelvo::corpus {

struct Post {
  std::string texto;
  std::vector<std::string> links;  // the links the post carries, in order
};

inline std::vector<std::string> links_do_texto(const std::string& texto) {
  std::vector<std::string> links;
  std::istringstream in(texto);
  std::string palavra;
  while (in >> palavra) {
    if (palavra.starts_with("https://") || palavra.starts_with("http://")) links.push_back(palavra);
  }
  return links;
}

// Empty when the file cannot be read; callers assert on the size.
inline std::vector<Post> ler_posts(const std::string& caminho) {
  std::ifstream in(caminho);
  std::vector<Post> posts;
  std::string linha, atual;
  bool dentro = false;
  auto fechar = [&] {
    if (!dentro) return;
    if (!atual.empty() && atual.back() == '\n') atual.pop_back();
    posts.push_back({atual, links_do_texto(atual)});
    atual.clear();
  };
  while (std::getline(in, linha)) {
    if (linha == "====") {
      fechar();
      dentro = true;
      continue;
    }
    if (dentro) atual += linha + "\n";
  }
  fechar();
  return posts;
}

// `n` monitors cycling through product and coupon shapes, some with "re:" terms and store lists.
inline std::vector<MonitorCfg> monitores(int n) {
  struct Modelo {
    TipoMonitor tipo;
    CasamentoCfg casamento;
    std::vector<Loja> lojas;
  };
  const std::vector<Modelo> modelos = {
      {TipoMonitor::produto, {{"fone", "headset"}, {}, {"usado"}}, {}},
      {TipoMonitor::produto, {{}, {"smart tv"}, {}}, {Loja::amazon, Loja::magalu}},
      {TipoMonitor::cupom, {}, {}},
      {TipoMonitor::produto, {{"re:iphone\\s*1[45]", "galaxy s2"}, {}, {"capinha"}}, {}},
      {TipoMonitor::produto, {{"air fryer", "fritadeira"}, {}, {}}, {}},
      {TipoMonitor::cupom, {{"shopee", "magalu"}, {}, {}}, {}},
      {TipoMonitor::produto, {{"notebook!", "ssd"}, {}, {"re:recondicionad[oa]"}}, {}},
      {TipoMonitor::produto, {{"re:(rtx|rx)\\s*\\d{4}"}, {"placa"}, {}}, {Loja::kabum}},
      {
          TipoMonitor::cupom,
          {},
          {},
      },
      {TipoMonitor::produto, {{"tenis", "camiseta"}, {}, {}}, {Loja::nike, Loja::netshoes}},
  };
  std::vector<MonitorCfg> saida;
  for (int i = 0; i < n; ++i) {
    const Modelo& m = modelos[i % modelos.size()];
    MonitorCfg c;
    c.id = i + 1;
    c.nome = "monitor " + std::to_string(i + 1);
    c.tipo = m.tipo;
    c.casamento = m.casamento;
    c.lojas = m.lojas;
    if (m.tipo == TipoMonitor::produto) {
      if (i % 3 == 0) c.preco_max = 50000 + 10000 * (i % 50);
      if (i % 3 != 0) c.desconto_min_pct = static_cast<std::uint8_t>(5 + i % 40);
      if (i % 3 == 2) c.preco_max = 400000;
    } else {
      if (i % 4 == 1) c.cupom_min_pct = 10;
      if (i % 4 == 2) c.cupom_min_reais = 2000;
      c.avisar_horario_marcado = i % 2 == 0;
    }
    saida.push_back(std::move(c));
  }
  return saida;
}

// The lines of a text file, empty when it cannot be read; callers assert on the size.
inline std::vector<std::string> ler_linhas(const std::string& caminho) {
  std::ifstream in(caminho);
  std::vector<std::string> linhas;
  std::string linha;
  while (std::getline(in, linha)) linhas.push_back(linha);
  return linhas;
}

namespace interno {
inline void campo(std::string& s, const char* nome, const std::optional<std::int64_t>& v) {
  s += nome;
  s += v ? std::to_string(*v) : std::string("-");
}
inline void campo(std::string& s, const char* nome, std::string_view v) {
  s += nome;
  json::escrever_string(s, v);
}
inline void campo(std::string& s, const char* nome, const std::vector<std::string>& v) {
  s += nome;
  s += '[';
  for (const std::string& x : v) {
    if (s.back() != '[') s += ',';
    json::escrever_string(s, x);
  }
  s += ']';
}
inline void campo(std::string& s, const char* nome, const std::optional<Loja>& loja) {
  s += nome;
  s += loja ? std::string(chave_da_loja(*loja)) : std::string("-");
}
}  // namespace interno

// Every field of `a`, in the order of its declaration.
inline std::string descrever(const Analise& a) {
  using interno::campo;
  std::string s;
  campo(s, "preco=", a.preco);
  campo(s, " de=", a.de);
  campo(s, " valor=", a.cupom.valor);
  campo(s, " minimo=", a.cupom.minimo);
  campo(s, " limite=", a.cupom.limite);
  campo(s, " codigos=", a.cupom.codigos);
  s += " cartao=";
  if (a.cupom.cartao) {
    json::escrever_string(s, *a.cupom.cartao);
  } else {
    s += '-';
  }
  campo(s, " pct=", a.cupom.pct ? std::optional<std::int64_t>(*a.cupom.pct) : std::nullopt);
  s += a.cupom.menciona_cupom ? " menciona" : " nao_menciona";
  s += a.cupom.horario_marcado ? " horario" : " sem_horario";
  campo(s, " titulo=", a.titulo);
  campo(s, " ids=", a.ids);
  campo(s, " loja=", a.loja);
  return s;
}

// Every field of `a` but the monitor, which the line names by its place.
inline std::string descrever(const AlertaCandidato& a) {
  using interno::campo;
  std::string s;
  campo(s, "preco=", a.preco);
  campo(s, " chave=", a.chave);
  campo(s, " titulo=", a.titulo);
  campo(s, " motivo=", a.motivo);
  campo(s, " loja=", a.loja);
  return s;
}

}  // namespace zelvo::corpus
