#include "zelvo/store/documentos.hpp"

#include <array>
#include <cstddef>

#include "zelvo/core/json.hpp"
#include "zelvo/core/loja.hpp"
#include "zelvo/core/tentar.hpp"

namespace zelvo {
namespace {

using json::Campo;
using json::Leitor;
using json::Presenca;
using json::Registro;
using json::Resultado;

constexpr std::array<std::string_view, 2> TIPOS = {"produto", "cupom"};
constexpr std::array<std::string_view, 3> CONFIANCAS = {"baixa", "media", "alta"};

constexpr Campo CAMPOS_MONITOR[] = {
    {"id", Presenca::com_padrao},
    {"nome", Presenca::obrigatorio},
    {"tipo", Presenca::com_padrao},
    {"ativo", Presenca::com_padrao},
    {"casamento", Presenca::com_padrao},
    {"preco_max", Presenca::com_padrao},
    {"desconto_min_pct", Presenca::com_padrao},
    {"cupom_min_reais", Presenca::com_padrao},
    {"cupom_min_pct", Presenca::com_padrao},
    {"lojas", Presenca::com_padrao},
    {"avisar_horario_marcado", Presenca::com_padrao},
    {"nota", Presenca::com_padrao},
    {"buscar_lojas", Presenca::com_padrao},
    {"busca", Presenca::com_padrao},
};
constexpr Registro MONITOR{"MonitorCfg", CAMPOS_MONITOR};

constexpr Campo CAMPOS_CASAMENTO[] = {
    {"algum", Presenca::com_padrao},
    {"todos", Presenca::com_padrao},
    {"nenhum", Presenca::com_padrao},
};
constexpr Registro CASAMENTO{"CasamentoCfg", CAMPOS_CASAMENTO};

constexpr Campo CAMPOS_PESQUISA[] = {
    {"produto", Presenca::obrigatorio},   {"preco_alvo", Presenca::obrigatorio},
    {"menor_visto", Presenca::opcional},  {"preco_tipico", Presenca::opcional},
    {"confianca", Presenca::obrigatorio}, {"justificativa", Presenca::obrigatorio},
    {"fontes", Presenca::obrigatorio},
};
constexpr Registro PESQUISA{"PesquisaPreco", CAMPOS_PESQUISA};

constexpr Campo CAMPOS_FONTE[] = {
    {"url", Presenca::obrigatorio},
    {"descricao", Presenca::obrigatorio},
    {"preco", Presenca::opcional},
    {"quando", Presenca::opcional},
};
constexpr Registro FONTE{"Fonte", CAMPOS_FONTE};

// Writing

void escrever_textos(json::Escritor& e, const std::vector<std::string>& textos) {
  e.lista();
  for (const auto& t : textos) e.texto(t);
  e.fim_lista();
}

void escrever_i64(json::Escritor& e, const std::optional<std::int64_t>& v) {
  e.opcional(v, [](json::Escritor& w, std::int64_t n) { w.inteiro(n); });
}

void escrever_u8(json::Escritor& e, const std::optional<std::uint8_t>& v) {
  e.opcional(v, [](json::Escritor& w, std::uint8_t n) { w.natural(n); });
}

// Reading

Resultado<std::vector<std::string>> ler_textos(Leitor& l) {
  return json::vetor(l, [](Leitor& e) { return e.texto(); });
}

Resultado<std::optional<std::int64_t>> ler_i64_opcional(Leitor& l) {
  return json::opcional(l, [](Leitor& v) { return v.i64(); });
}

Resultado<std::optional<std::uint8_t>> ler_u8_opcional(Leitor& l) {
  return json::opcional(l, [](Leitor& v) { return v.u8(); });
}

Resultado<CasamentoCfg> ler_casamento(Leitor& l) {
  CasamentoCfg c;
  auto r = l.registro(CASAMENTO, [&](std::size_t k, Leitor& v) -> Resultado<void> {
    auto& destino = k == 0 ? c.algum : (k == 1 ? c.todos : c.nenhum);
    return json::guardar(destino, ler_textos(v));
  });
  ZELVO_TENTAR_VOID(r);
  return c;
}

Resultado<std::vector<Loja>> ler_lojas(Leitor& l) {
  return json::vetor(l, [](Leitor& e) -> Resultado<Loja> {
    ZELVO_TENTAR(const std::size_t k, e.variante(chaves_das_lojas()));
    return TODAS_AS_LOJAS[k];
  });
}

Resultado<MonitorCfg> ler_monitor(Leitor& l) {
  MonitorCfg m;
  auto r = l.registro(MONITOR, [&](std::size_t k, Leitor& v) -> Resultado<void> {
    switch (k) {
      case 0:
        return json::guardar(m.id, v.i64());
      case 1:
        return json::guardar(m.nome, v.texto());
      case 2: {
        ZELVO_TENTAR(const std::size_t t, v.variante(TIPOS));
        m.tipo = t == 0 ? TipoMonitor::produto : TipoMonitor::cupom;
        return {};
      }
      case 3:
        return json::guardar(m.ativo, v.booleano());
      case 4:
        return json::guardar(m.casamento, ler_casamento(v));
      case 5:
        return json::guardar(m.preco_max, ler_i64_opcional(v));
      case 6:
        return json::guardar(m.desconto_min_pct, ler_u8_opcional(v));
      case 7:
        return json::guardar(m.cupom_min_reais, ler_i64_opcional(v));
      case 8:
        return json::guardar(m.cupom_min_pct, ler_u8_opcional(v));
      case 9:
        return json::guardar(m.lojas, ler_lojas(v));
      case 10:
        return json::guardar(m.avisar_horario_marcado, v.booleano());
      case 11:
        return json::guardar(m.nota, v.texto());
      case 12:
        return json::guardar(m.buscar_lojas, v.booleano());
      default:
        return json::guardar(m.busca, v.texto());
    }
  });
  ZELVO_TENTAR_VOID(r);
  return m;
}

Resultado<Fonte> ler_fonte(Leitor& l) {
  Fonte f;
  auto r = l.registro(FONTE, [&](std::size_t k, Leitor& v) -> Resultado<void> {
    switch (k) {
      case 0:
        return json::guardar(f.url, v.texto());
      case 1:
        return json::guardar(f.descricao, v.texto());
      case 2:
        return json::guardar(f.preco, ler_i64_opcional(v));
      default:
        return json::guardar(f.quando, json::opcional(v, [](Leitor& t) { return t.texto(); }));
    }
  });
  ZELVO_TENTAR_VOID(r);
  return f;
}

Resultado<PesquisaPreco> ler_pesquisa(Leitor& l) {
  PesquisaPreco p;
  auto r = l.registro(PESQUISA, [&](std::size_t k, Leitor& v) -> Resultado<void> {
    switch (k) {
      case 0:
        return json::guardar(p.produto, v.texto());
      case 1:
        return json::guardar(p.preco_alvo, v.i64());
      case 2:
        return json::guardar(p.menor_visto, ler_i64_opcional(v));
      case 3:
        return json::guardar(p.preco_tipico, ler_i64_opcional(v));
      case 4: {
        ZELVO_TENTAR(const std::size_t c, v.variante(CONFIANCAS));
        p.confianca = static_cast<Confianca>(c);
        return {};
      }
      case 5:
        return json::guardar(p.justificativa, v.texto());
      default:
        return json::guardar(p.fontes, json::vetor(v, ler_fonte));
    }
  });
  ZELVO_TENTAR_VOID(r);
  return p;
}

template <class T>
std::expected<T, std::string> como_texto(json::Resultado<T>&& r) {
  if (!r) return std::unexpected(r.error().mensagem());
  return std::move(*r);
}

}  // namespace

std::string json_do_monitor(const MonitorCfg& cfg) {
  json::Escritor e;
  e.objeto();
  e.chave("id").inteiro(cfg.id);
  e.chave("nome").texto(cfg.nome);
  e.chave("tipo").texto(TIPOS[cfg.tipo == TipoMonitor::produto ? 0 : 1]);
  e.chave("ativo").booleano(cfg.ativo);
  e.chave("casamento").objeto();
  e.chave("algum");
  escrever_textos(e, cfg.casamento.algum);
  e.chave("todos");
  escrever_textos(e, cfg.casamento.todos);
  e.chave("nenhum");
  escrever_textos(e, cfg.casamento.nenhum);
  e.fim_objeto();
  e.chave("preco_max");
  escrever_i64(e, cfg.preco_max);
  e.chave("desconto_min_pct");
  escrever_u8(e, cfg.desconto_min_pct);
  e.chave("cupom_min_reais");
  escrever_i64(e, cfg.cupom_min_reais);
  e.chave("cupom_min_pct");
  escrever_u8(e, cfg.cupom_min_pct);
  e.chave("lojas").lista();
  for (Loja l : cfg.lojas) e.texto(chave_da_loja(l));
  e.fim_lista();
  e.chave("avisar_horario_marcado").booleano(cfg.avisar_horario_marcado);
  e.chave("nota").texto(cfg.nota);
  e.chave("buscar_lojas").booleano(cfg.buscar_lojas);
  e.chave("busca").texto(cfg.busca);
  e.fim_objeto();
  return std::move(e).resultado();
}

std::expected<MonitorCfg, std::string> monitor_do_json(std::string_view texto) {
  return como_texto(json::ler_texto(texto, ler_monitor));
}

std::string json_da_pesquisa(const PesquisaPreco& p) {
  json::Escritor e;
  e.objeto();
  e.chave("produto").texto(p.produto);
  e.chave("preco_alvo").inteiro(p.preco_alvo);
  e.chave("menor_visto");
  escrever_i64(e, p.menor_visto);
  e.chave("preco_tipico");
  escrever_i64(e, p.preco_tipico);
  e.chave("confianca").texto(CONFIANCAS[static_cast<std::size_t>(p.confianca)]);
  e.chave("justificativa").texto(p.justificativa);
  e.chave("fontes").lista();
  for (const Fonte& f : p.fontes) {
    e.objeto();
    e.chave("url").texto(f.url);
    e.chave("descricao").texto(f.descricao);
    e.chave("preco");
    escrever_i64(e, f.preco);
    e.chave("quando").opcional(f.quando,
                               [](json::Escritor& w, const std::string& q) { w.texto(q); });
    e.fim_objeto();
  }
  e.fim_lista();
  e.fim_objeto();
  return std::move(e).resultado();
}

std::expected<PesquisaPreco, std::string> pesquisa_do_json(std::string_view texto) {
  return como_texto(json::ler_texto(texto, ler_pesquisa));
}

}  // namespace zelvo
