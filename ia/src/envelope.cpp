/*
 * Turns the raw output of the AI tool into an answer or an ErroIa, and an answer into a
 * PesquisaBruta. ler_envelope repairs the bytes, picks the JSON line, reads it through a field
 * table, sorts failures into missing login and tool errors, and then takes the answer from the
 * structured output or from the braces inside the result text. ler_pesquisa_bruta is a separate
 * second step on that answer, with tables and readers of its own. Nothing is kept between calls.
 */
#include "zelvo/ia/envelope.hpp"

#include <fmt/format.h>

#include <array>
#include <string>

#include "texto_ia.hpp"
#include "zelvo/core/tentar.hpp"
#include "zelvo/core/unicode.hpp"

namespace zelvo {

namespace {

using json::guardar_em;
using json::Leitor;
using json::opcional_de;
using json::Presenca;
using json::Resultado;

struct Envelope {
  bool is_error = false;
  std::string subtype;
  std::optional<std::string> result;
  std::optional<json::Valor> structured_output;
  std::optional<double> total_cost_usd;
};

constexpr json::CampoDe<Envelope> CAMPOS_ENVELOPE[] = {
    {"is_error", Presenca::com_padrao, guardar_em<&Envelope::is_error, &Leitor::booleano>},
    {"subtype", Presenca::com_padrao, guardar_em<&Envelope::subtype, &Leitor::texto>},
    {"result", Presenca::opcional, guardar_em<&Envelope::result, opcional_de<&Leitor::texto>>},
    {"structured_output", Presenca::opcional,
     guardar_em<&Envelope::structured_output, opcional_de<&Leitor::valor>>},
    {"total_cost_usd", Presenca::opcional,
     guardar_em<&Envelope::total_cost_usd, opcional_de<&Leitor::f64>>},
};
constexpr auto ENVELOPE = json::tabela("Envelope", CAMPOS_ENVELOPE);

constexpr json::CampoDe<FonteBruta> CAMPOS_FONTE[] = {
    {"url", Presenca::obrigatorio, guardar_em<&FonteBruta::url, &Leitor::texto>},
    {"descricao", Presenca::com_padrao, guardar_em<&FonteBruta::descricao, &Leitor::texto>},
    {"preco", Presenca::opcional, guardar_em<&FonteBruta::preco, opcional_de<&Leitor::f64>>},
    {"quando", Presenca::opcional, guardar_em<&FonteBruta::quando, opcional_de<&Leitor::texto>>},
};
constexpr auto FONTE = json::tabela("FonteBruta", CAMPOS_FONTE);

Resultado<Envelope> ler_registro_envelope(Leitor& l) { return json::ler_registro(l, ENVELOPE); }

Resultado<FonteBruta> ler_fonte(Leitor& l) { return json::ler_registro(l, FONTE); }

// Each source is an object; the reader's array form of a record is not taken.
Resultado<FonteBruta> ler_fonte_objeto(Leitor& l) {
  // The value is read whole before its shape is tested, since ler_fonte alone would accept an
  // array; the error can then describe what was found instead of an object.
  ZELVO_TENTAR(const json::Valor v, l.valor());
  if (v.como_objeto() == nullptr) {
    return json::falha(
        fmt::format("invalid type: {}, expected struct {}", json::descrever(v), FONTE.nome));
  }
  return json::ler_valor(v, ler_fonte);
}

// Only the JSON text of one of the names; the reader's other enumeration form is not taken.
Resultado<Confianca> ler_confianca(Leitor& l) {
  ZELVO_TENTAR(const std::string t, l.texto());
  // The index becomes the enum value, so NOMES_CONFIANCA has to list the names in the order of
  // Confianca's values; the match is exact, case included.
  for (std::size_t i = 0; i < NOMES_CONFIANCA.size(); ++i) {
    if (t == NOMES_CONFIANCA[i]) return static_cast<Confianca>(i);
  }
  std::string esperados;
  for (std::string_view nome : NOMES_CONFIANCA) {
    esperados += fmt::format("{}`{}`", esperados.empty() ? "" : ", ", nome);
  }
  return json::falha(fmt::format("unknown variant `{}`, expected one of {}", t, esperados));
}

constexpr json::CampoDe<PesquisaBruta> CAMPOS_BRUTA[] = {
    {"produto", Presenca::obrigatorio, guardar_em<&PesquisaBruta::produto, &Leitor::texto>},
    {"preco_alvo", Presenca::obrigatorio, guardar_em<&PesquisaBruta::preco_alvo, &Leitor::f64>},
    {"menor_preco_visto", Presenca::opcional,
     guardar_em<&PesquisaBruta::menor_preco_visto, opcional_de<&Leitor::f64>>},
    {"preco_tipico", Presenca::opcional,
     guardar_em<&PesquisaBruta::preco_tipico, opcional_de<&Leitor::f64>>},
    {"confianca", Presenca::obrigatorio, guardar_em<&PesquisaBruta::confianca, ler_confianca>},
    {"justificativa", Presenca::obrigatorio,
     guardar_em<&PesquisaBruta::justificativa, &Leitor::texto>},
    {"fontes", Presenca::com_padrao,
     guardar_em<&PesquisaBruta::fontes, json::vetor_de<ler_fonte_objeto>>},
};
constexpr auto BRUTA = json::tabela("PesquisaBruta", CAMPOS_BRUTA);

Resultado<PesquisaBruta> ler_bruta(Leitor& l) { return json::ler_registro(l, BRUTA); }

ErroIa formato(std::string detalhe) { return ErroIa{ErroIa::FormatoInvalido{std::move(detalhe)}}; }

// The first line that starts with "{" once its leading white space is skipped; else everything.
std::string_view escolher_texto(std::string_view saida) {
  std::string_view resto = saida;
  for (;;) {
    // On the last line fim is npos and substr takes all that is left, so a line without a final
    // newline is still tested before the loop gives up.
    const auto fim = resto.find('\n');
    std::string_view linha = resto.substr(0, fim);
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    if (aparar_inicio(linha).starts_with('{')) return linha;
    if (fim == std::string_view::npos) return saida;
    resto.remove_prefix(fim + 1);
  }
}

// Looks for fragments in lower case: "authenticat" covers both "Authentication failed" and "not
// authenticated". Only the text of a failed envelope gets here, so an answer that merely mentions
// OAuth is not mistaken for a missing login.
bool fala_de_login(std::string_view texto) {
  const std::string minusculo = minusculas(texto);
  for (std::string_view marca : {"authenticat", "/login", "oauth", "not logged in"}) {
    if (minusculo.find(marca) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::expected<RespostaEnvelope, ErroIa> ler_envelope(std::string_view saida_bruta) {
  // escolhido is a view into this repaired copy, which therefore has to outlive the reading.
  const std::string saida = reparar_utf8(saida_bruta);
  const std::string_view escolhido = aparar(escolher_texto(saida));
  Resultado<Envelope> envelope = std::unexpected(json::Erro{});
  if (auto lista = interno::lista_em_vez_de_objeto(escolhido, ENVELOPE.nome)) {
    envelope = std::unexpected(std::move(*lista));
  } else {
    envelope = json::ler_texto(escolhido, ler_registro_envelope);
  }
  if (!envelope) {
    return std::unexpected(
        formato("envelope do claude ilegível (" + envelope.error().mensagem() + ")"));
  }
  const std::string t = envelope->result.value_or("");

  // Either sign is enough for a failure: is_error false with the subtype "error_x" still fails.
  const bool sucesso = !envelope->is_error && !envelope->subtype.starts_with("error");
  if (!sucesso) {
    if (fala_de_login(t)) return std::unexpected(ErroIa{ErroIa::NaoLogado{}});
    // With no result text the subtype stands in, so the user still sees some detail.
    const std::string_view mensagem = t.empty() ? std::string_view(envelope->subtype) : t;
    return std::unexpected(
        ErroIa{ErroIa::ErroDaFerramenta{std::string(interno::primeiros(mensagem, 500))}});
  }

  // Anything but an object here, a list for example, is passed over and the result text is
  // searched instead.
  if (envelope->structured_output && envelope->structured_output->como_objeto() != nullptr) {
    return RespostaEnvelope{std::move(*envelope->structured_output), envelope->total_cost_usd};
  }
  // Spans the first opening brace to the last closing one, which drops prose around the object: in
  // 'ok {"a":1} fim' abre is 3 and fecha is 9, so the 7 characters '{"a":1}' are parsed.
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
  // Refused ahead of the reader, which has an array form for records; other wrong types are left
  // to the reader's own error.
  if (resposta.como_lista() != nullptr) {
    return json::falha(fmt::format("invalid type: sequence, expected struct {}", BRUTA.nome));
  }
  return json::ler_valor(resposta, ler_bruta);
}

}  // namespace zelvo
