#include "zelvo/ia/envelope.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "texto_ia.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"

namespace zelvo {

namespace {

using json::Campo;
using json::Leitor;
using json::Presenca;
using json::Registro;
using json::Resultado;

struct Envelope {
  bool is_error = false;
  std::string subtype;
  std::optional<std::string> result;
  std::optional<json::Valor> structured_output;
  std::optional<double> total_cost_usd;
};

constexpr std::array CAMPOS_ENVELOPE = {
    Campo{"is_error", Presenca::com_padrao},     Campo{"subtype", Presenca::com_padrao},
    Campo{"result", Presenca::opcional},         Campo{"structured_output", Presenca::opcional},
    Campo{"total_cost_usd", Presenca::opcional},
};
constexpr Registro REGISTRO_ENVELOPE{"Envelope", CAMPOS_ENVELOPE};

constexpr std::array CAMPOS_BRUTA = {
    Campo{"produto", Presenca::obrigatorio},        Campo{"preco_alvo", Presenca::obrigatorio},
    Campo{"menor_preco_visto", Presenca::opcional}, Campo{"preco_tipico", Presenca::opcional},
    Campo{"confianca", Presenca::obrigatorio},      Campo{"justificativa", Presenca::obrigatorio},
    Campo{"fontes", Presenca::com_padrao},
};
constexpr Registro REGISTRO_BRUTA{"PesquisaBruta", CAMPOS_BRUTA};

constexpr std::array CAMPOS_FONTE = {
    Campo{"url", Presenca::obrigatorio},
    Campo{"descricao", Presenca::com_padrao},
    Campo{"preco", Presenca::opcional},
    Campo{"quando", Presenca::opcional},
};
constexpr Registro REGISTRO_FONTE{"FonteBruta", CAMPOS_FONTE};

constexpr std::array<std::string_view, 3> NOMES_CONFIANCA = {"baixa", "media", "alta"};

Resultado<std::string> texto(Leitor& l) { return l.texto(); }
Resultado<double> real(Leitor& l) { return l.f64(); }
Resultado<json::Valor> valor(Leitor& l) { return l.valor(); }

Resultado<Envelope> ler_registro_envelope(Leitor& l) {
  Envelope e;
  auto r = l.registro(REGISTRO_ENVELOPE, [&](std::size_t i, Leitor& c) -> Resultado<void> {
    switch (i) {
      case 0:
        return json::guardar(e.is_error, c.booleano());
      case 1:
        return json::guardar(e.subtype, c.texto());
      case 2:
        return json::guardar(e.result, json::opcional(c, texto));
      case 3:
        return json::guardar(e.structured_output, json::opcional(c, valor));
      default:
        return json::guardar(e.total_cost_usd, json::opcional(c, real));
    }
  });
  ZELVO_TENTAR_VOID(r);
  return e;
}

Resultado<FonteBruta> ler_fonte(Leitor& l) {
  FonteBruta f;
  auto r = l.registro(REGISTRO_FONTE, [&](std::size_t i, Leitor& c) -> Resultado<void> {
    switch (i) {
      case 0:
        return json::guardar(f.url, c.texto());
      case 1:
        return json::guardar(f.descricao, c.texto());
      case 2:
        return json::guardar(f.preco, json::opcional(c, real));
      default:
        return json::guardar(f.quando, json::opcional(c, texto));
    }
  });
  ZELVO_TENTAR_VOID(r);
  return f;
}

// Each source is an object; the reader's array form of a record is not taken.
Resultado<FonteBruta> ler_fonte_objeto(Leitor& l) {
  ZELVO_TENTAR(const json::Valor v, l.valor());
  if (v.como_objeto() == nullptr) {
    return json::falha(fmt::format("invalid type: {}, expected struct {}", json::descrever(v),
                                   REGISTRO_FONTE.nome));
  }
  return json::ler_valor(v, ler_fonte);
}

// Only the JSON text of one of the names; the reader's other enumeration form is not taken.
Resultado<Confianca> ler_confianca(Leitor& l) {
  ZELVO_TENTAR(const std::string t, l.texto());
  for (std::size_t i = 0; i < NOMES_CONFIANCA.size(); ++i) {
    if (t == NOMES_CONFIANCA[i]) return static_cast<Confianca>(i);
  }
  return json::falha(
      fmt::format("unknown variant `{}`, expected one of `baixa`, `media`, `alta`", t));
}

Resultado<PesquisaBruta> ler_bruta(Leitor& l) {
  PesquisaBruta p;
  auto r = l.registro(REGISTRO_BRUTA, [&](std::size_t i, Leitor& c) -> Resultado<void> {
    switch (i) {
      case 0:
        return json::guardar(p.produto, c.texto());
      case 1:
        return json::guardar(p.preco_alvo, c.f64());
      case 2:
        return json::guardar(p.menor_preco_visto, json::opcional(c, real));
      case 3:
        return json::guardar(p.preco_tipico, json::opcional(c, real));
      case 4:
        return json::guardar(p.confianca, ler_confianca(c));
      case 5:
        return json::guardar(p.justificativa, c.texto());
      default:
        return json::guardar(p.fontes, json::vetor(c, ler_fonte_objeto));
    }
  });
  ZELVO_TENTAR_VOID(r);
  return p;
}

ErroIa formato(std::string detalhe) { return ErroIa{ErroIa::FormatoInvalido{std::move(detalhe)}}; }

// The first line that starts with "{" once its leading white space is skipped; else everything.
std::string_view escolher_texto(std::string_view saida) {
  std::string_view resto = saida;
  for (;;) {
    const auto fim = resto.find('\n');
    std::string_view linha = resto.substr(0, fim);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    if (aparar_inicio(linha).starts_with('{')) return linha;
    if (fim == std::string_view::npos) return saida;
    resto.remove_prefix(fim + 1);
  }
}

bool fala_de_login(std::string_view texto) {
  const std::string minusculo = minusculas(texto);
  for (std::string_view marca : {"authenticat", "/login", "oauth", "not logged in"}) {
    if (minusculo.find(marca) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::expected<RespostaEnvelope, ErroIa> ler_envelope(std::string_view saida_bruta) {
  const std::string saida = interno::valido(saida_bruta);
  const std::string_view escolhido = aparar(escolher_texto(saida));
  Resultado<Envelope> envelope = std::unexpected(json::Erro{});
  if (auto lista = interno::lista_em_vez_de_objeto(escolhido, REGISTRO_ENVELOPE.nome)) {
    envelope = std::unexpected(std::move(*lista));
  } else {
    envelope = json::ler_texto(escolhido, ler_registro_envelope);
  }
  if (!envelope) {
    return std::unexpected(
        formato("envelope do claude ilegível (" + envelope.error().mensagem() + ")"));
  }
  const std::string t = envelope->result.value_or("");

  const bool sucesso = !envelope->is_error && !envelope->subtype.starts_with("error");
  if (!sucesso) {
    if (fala_de_login(t)) return std::unexpected(ErroIa{ErroIa::NaoLogado{}});
    const std::string_view mensagem = t.empty() ? std::string_view(envelope->subtype) : t;
    return std::unexpected(
        ErroIa{ErroIa::ErroDaFerramenta{std::string(interno::primeiros(mensagem, 500))}});
  }

  if (envelope->structured_output && envelope->structured_output->como_objeto() != nullptr) {
    return RespostaEnvelope{std::move(*envelope->structured_output), envelope->total_cost_usd};
  }
  const auto abre = t.find('{');
  const auto fecha = t.rfind('}');
  if (abre == std::string::npos || fecha == std::string::npos || fecha < abre) {
    return std::unexpected(formato("a resposta não trouxe JSON"));
  }
  auto resposta = json::analisar(std::string_view(t).substr(abre, fecha - abre + 1));
  if (!resposta) return std::unexpected(formato(resposta.error().mensagem()));
  return RespostaEnvelope{std::move(*resposta), envelope->total_cost_usd};
}

json::Resultado<PesquisaBruta> ler_pesquisa_bruta(const json::Valor& resposta) {
  if (resposta.como_lista() != nullptr) {
    return json::falha(
        fmt::format("invalid type: sequence, expected struct {}", REGISTRO_BRUTA.nome));
  }
  return json::ler_valor(resposta, ler_bruta);
}

}  // namespace zelvo
