/*
 * Turns the raw result of a price search into a checked PesquisaPreco, or into an error that says
 * why it is refused. validar_pesquisa converts the prices to whole centavos, filters the sources,
 * corrects the claims they do not support, and only then compares the prices with each other. The
 * order matters because the comparisons use the corrected lowest price. Corrections that do not
 * refuse the search are told at the end of the justification.
 */
#include "zelvo/core/pesquisa.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zelvo/core/preco.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

constexpr std::size_t MAX_FONTES = 10;

// Reais to centavos, or none when the price cannot be a real price: not finite, negative,
// absurdly large, or below R$ 1,00 after rounding.
std::optional<std::int64_t> centavos(double reais) {
  if (!std::isfinite(reais) || reais < 0 || reais >= 1e13) return std::nullopt;
  const double c = std::round(reais * 100.0);  // half away from zero
  // Below 1e15, so the conversion cannot saturate; the range check above guarantees it.
  const auto v = static_cast<std::int64_t>(c);
  // Tested after rounding: 0.994 becomes 99 and is refused, 0.996 becomes 100 and passes.
  if (v <= 99) return std::nullopt;
  return v;
}

// The value as the tool sent it: shortest text that reads back to the same double, never with
// an exponent.
std::string texto_do_numero(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  char buf[400];  // fixed notation of the largest double has 309 digits
  // Tiny values run longer than the largest: 5e-324 is "0." and 324 digits. That still fits in the
  // buffer, so r.ec needs no test.
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::unexpected<ErroPesquisa> preco_invalido(std::string_view campo, double valor) {
  return std::unexpected(ErroPesquisa{
      ErroPesquisa::PrecoInvalido{fmt::format("{} = {}", campo, texto_do_numero(valor))}});
}

std::unexpected<ErroPesquisa> incoerente(std::string detalhe) {
  return std::unexpected(ErroPesquisa{ErroPesquisa::Incoerente{std::move(detalhe)}});
}

}  // namespace

std::string ErroPesquisa::mensagem() const {
  struct Visitante {
    std::string operator()(const PrecoInvalido& e) const {
      return fmt::format("preço-alvo inválido: {}", e.detalhe);
    }
    std::string operator()(const SemFonte&) const {
      return "a IA não citou nenhuma fonte com link: sem fonte, o alvo não é gravado";
    }
    std::string operator()(const Incoerente& e) const {
      return fmt::format("valores incoerentes: {}", e.detalhe);
    }
  };
  return std::visit(Visitante{}, erro);
}

std::string truncar(std::string_view texto, std::size_t n) {
  // Outside text may carry broken UTF-8; every walk below needs it valid.
  const std::string t = reparar_utf8(texto);
  std::string saida;
  // A code point takes at most 4 bytes in UTF-8, so 4 * n bytes hold any result.
  saida.reserve(t.size() < 4 * n ? t.size() : 4 * n);
  std::size_t i = 0, guardados = 0;
  while (i < t.size() && guardados < n) {
    const std::size_t ini = i;
    const char32_t cp = ler_cp_valido(t, i);
    // Dropped characters do not count towards `n`. The `continue` is possible because
    // ler_cp_valido has already moved `i` on.
    if (cp != U'\n' && eh_controle(cp)) continue;
    saida.append(t, ini, i - ini);
    ++guardados;
  }
  const std::string_view aparado = aparar(saida);
  return std::string(aparado);
}

bool url_valida(std::string_view url) {
  std::size_t resto;
  if (url.starts_with("https://")) {
    resto = 8;
  } else if (url.starts_with("http://")) {
    resto = 7;
  } else {
    return false;
  }
  // The UTF-8 test has to precede the loop, whose reader expects valid text.
  if (url.size() > 2000 || !utf8_valido(url)) return false;
  for (std::size_t i = 0; i < url.size();) {
    const char32_t cp = ler_cp_valido(url, i);
    if (eh_espaco_branco(cp) || eh_controle(cp)) return false;
  }
  std::string_view host = url.substr(resto);
  host = host.substr(0, std::min(host.find("://"), host.find('/')));
  return host.find('.') != std::string_view::npos;
}

std::vector<Fonte> filtrar_fontes(std::vector<FonteBruta> brutas) {
  std::vector<Fonte> fontes;
  for (FonteBruta& b : brutas) {
    // The limit counts accepted sources, so a refused URL takes no place.
    if (fontes.size() == MAX_FONTES) break;
    const std::string url = reparar_utf8(b.url);
    const std::string_view aparada = aparar(url);
    if (!url_valida(aparada)) continue;
    Fonte f;
    f.url = std::string(aparada);
    f.descricao = truncar(b.descricao, 200);
    // An impossible price here leaves only the field empty and the source stays, while in
    // validar_pesquisa it refuses the whole search.
    if (b.preco) f.preco = centavos(*b.preco);
    if (b.quando) {
      std::string q = truncar(*b.quando, 40);
      if (!q.empty()) f.quando = std::move(q);
    }
    fontes.push_back(std::move(f));
  }
  return fontes;
}

std::expected<PesquisaPreco, ErroPesquisa> validar_pesquisa(PesquisaBruta bruta) {
  const std::optional<std::int64_t> alvo = centavos(bruta.preco_alvo);
  if (!alvo) return preco_invalido("preco_alvo", bruta.preco_alvo);
  std::optional<std::int64_t> menor;
  if (bruta.menor_preco_visto) {
    // The price may be absent, but one that is present and impossible refuses the search instead
    // of being ignored.
    menor = centavos(*bruta.menor_preco_visto);
    if (!menor) return preco_invalido("menor_preco_visto", *bruta.menor_preco_visto);
  }
  std::optional<std::int64_t> tipico;
  if (bruta.preco_tipico) {
    tipico = centavos(*bruta.preco_tipico);
    if (!tipico) return preco_invalido("preco_tipico", *bruta.preco_tipico);
  }

  std::vector<Fonte> fontes = filtrar_fontes(std::move(bruta.fontes));
  if (fontes.empty()) return std::unexpected(ErroPesquisa{ErroPesquisa::SemFonte{}});

  std::vector<std::int64_t> precos;
  for (const Fonte& f : fontes) {
    if (f.preco) precos.push_back(*f.preco);
  }
  std::optional<std::int64_t> mais_baixo;
  for (const std::int64_t p : precos) {
    if (!mais_baixo || p < *mais_baixo) mais_baixo = p;
  }

  std::vector<std::string> avisos;
  std::optional<std::int64_t> menor_visto;
  if (menor) {
    bool com_fonte = false;
    for (const std::int64_t p : precos) {
      // A source supports the claim when it lies within 100 centavos, either way: for 19990, a
      // price of 20090 does and 20091 does not.
      if ((p > *menor ? p - *menor : *menor - p) <= 100) com_fonte = true;
    }
    if (com_fonte) {
      menor_visto = menor;
    } else {
      avisos.push_back(
          fmt::format("menor preço citado ({}) sem fonte foi descartado", Reais{*menor}));
      // The lowest sourced price replaces the dropped claim; it stays empty if no source has a
      // price.
      menor_visto = mais_baixo;
    }
  } else {
    menor_visto = mais_baixo;
  }
  Confianca confianca = bruta.confianca;
  if (confianca == Confianca::alta && precos.size() < 2) {
    confianca = Confianca::media;
    avisos.emplace_back("confiança reduzida: menos de duas fontes com preço");
  }

  // Each comparison is skipped when a value it needs is absent.
  if (menor_visto && tipico && *menor_visto > *tipico) {
    return incoerente(
        fmt::format("menor visto {} acima do típico {}", Reais{*menor_visto}, Reais{*tipico}));
  }
  if (tipico && *alvo > *tipico) {
    return incoerente(
        fmt::format("alvo {} acima do preço típico {}", Reais{*alvo}, Reais{*tipico}));
  }
  // Doubling the target avoids a fraction: with a lowest price of 10001, a target of 5000 is
  // refused and 5001 passes. Prices stay below 1e15, so the product cannot overflow.
  if (menor_visto && 2 * *alvo < *menor_visto) {
    return incoerente(fmt::format("alvo {} menos da metade do menor visto {}", Reais{*alvo},
                                  Reais{*menor_visto}));
  }

  PesquisaPreco p;
  p.produto = truncar(bruta.produto, 200);
  p.preco_alvo = *alvo;
  p.menor_visto = menor_visto;
  p.preco_tipico = tipico;
  p.confianca = confianca;
  p.justificativa = truncar(bruta.justificativa, 1500);
  if (!avisos.empty()) {
    // Added after truncar, so the notes are never cut off and the text may exceed 1500 characters.
    p.justificativa += fmt::format(" [verificação: {}]", fmt::join(avisos, "; "));
  }
  p.fontes = std::move(fontes);
  return p;
}

}  // namespace zelvo
