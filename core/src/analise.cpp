/*
 * Turns the raw text of a post and its links into one Analise: store, product ids, title, prices
 * and coupon. Each public entry that takes outside text makes it valid UTF-8 first, and the
 * helpers decode with ler_cp_valido on that condition. The title comes from the first line that,
 * once cleaned, has enough letters and doesn't open like a price or a call to action.
 */
#include "zelvo/core/analise.hpp"

#include <array>
#include <string>
#include <string_view>

#include "texto_valido.hpp"
#include "zelvo/core/preco.hpp"
#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

constexpr std::size_t MAX_TITULO = 140;
constexpr std::string_view PONTUACAO_DO_TITULO = ",.-/+()%$:!|&'\"";

// Lines that open like these are prices or calls to action, not a product name.
constexpr std::array<std::string_view, 9> PREFIXOS_IGNORADOS = {
    "de r$", "por r$", "r$", "use o cupom", "compre", "link", "confira", "teste", "resgate",
};

bool pontuacao_do_titulo(char32_t cp) {
  // The range test must come first: the cast to char would cut U+012C down to 0x2C, a comma.
  return cp < 0x80 && PONTUACAO_DO_TITULO.find(static_cast<char>(cp)) != std::string_view::npos;
}

// White space collapsed to single spaces and trimmed.
std::string colapsar_espacos(std::string_view s) {
  std::string saida;
  saida.reserve(s.size());
  bool espaco = false;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t ini = i;
    const char32_t cp = ler_cp_valido(s, i);
    if (eh_espaco_branco(cp)) {
      // Nothing is written yet during a leading run, so the flag stays false, and a run at the end
      // is never flushed: both ends come out trimmed.
      espaco = !saida.empty();
      continue;
    }
    if (espaco) saida.push_back(' ');
    espaco = false;
    saida.append(s, ini, i - ini);
  }
  return saida;
}

std::string_view aparar_bordas(std::string_view s) {
  constexpr std::string_view BORDAS = "|-: ";
  const std::size_t a = s.find_first_not_of(BORDAS);
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(BORDAS);
  return s.substr(a, b - a + 1);
}

// The count stops at `basta`, so the result is capped and is only good for asking whether there
// are enough letters.
std::size_t contar_letras(std::string_view s, std::size_t basta) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size() && n < basta;) {
    if (eh_alfabetica(ler_cp_valido(s, i))) ++n;
  }
  return n;
}

bool prefixo_ignorado(std::string_view candidato) {
  // The longest prefix has 11 characters; a lower-cased head of the candidate is enough.
  std::string cabeca;
  std::size_t i = 0;
  for (std::size_t n = 0; n < 11 && i < candidato.size(); ++n) {
    anexar_minusculas(cabeca, ler_cp_valido(candidato, i));
  }
  for (const std::string_view p : PREFIXOS_IGNORADOS) {
    if (std::string_view(cabeca).starts_with(p)) return true;
  }
  return false;
}

std::string primeiros_caracteres(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  // Steps over whole characters, so the cut never falls inside a multi-byte sequence; a shorter
  // text is kept whole.
  for (std::size_t k = 0; k < n && i < s.size(); ++k) ler_cp_valido(s, i);
  return std::string(s.substr(0, i));
}

std::string extrair_titulo_valido(std::string_view texto) {
  std::string primeiro;
  bool tem_primeiro = false;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    const std::size_t nl = texto.find('\n', inicio);
    std::string_view linha =
        texto.substr(inicio, nl == std::string_view::npos ? std::string_view::npos : nl - inicio);
    inicio = nl == std::string_view::npos ? texto.size() : nl + 1;
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    if (linha.find("http") != std::string_view::npos) continue;
    // Collapsing comes after the cleaning, which can leave double spaces: "TV 🔥 LG" loses the
    // emoji and then becomes "TV LG".
    const std::string limpa = colapsar_espacos(interno::limpar_linha_de_valida(linha));
    // `candidato` views `limpa`, which lasts one turn of the loop, so whatever is kept must be
    // copied.
    const std::string_view candidato = aparar_bordas(limpa);
    if (candidato.empty() || contar_letras(candidato, 4) < 4) continue;
    if (!prefixo_ignorado(candidato)) return primeiros_caracteres(candidato, MAX_TITULO);
    // The first line with an ignored opening is kept as a fallback, used only when no later line
    // qualifies.
    if (!tem_primeiro) {
      primeiro = primeiros_caracteres(candidato, MAX_TITULO);
      tem_primeiro = true;
    }
  }
  return primeiro;
}

}  // namespace

std::string limpar_linha(std::string_view linha) {
  return interno::limpar_linha_de_valida(reparar_utf8(linha));
}

std::string interno::limpar_linha_de_valida(std::string_view t) {
  std::string saida;
  saida.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t ini = i;
    const char32_t cp = ler_cp_valido(t, i);
    if (eh_alfabetica(cp) || eh_numero(cp) || eh_espaco_branco(cp) || pontuacao_do_titulo(cp)) {
      saida.append(t.substr(ini, i - ini));
    }
  }
  return saida;
}

std::string extrair_titulo(std::string_view texto) {
  if (utf8_valido(texto)) return extrair_titulo_valido(texto);
  return extrair_titulo_valido(reparar_utf8(texto));
}

Analise analisar(std::string_view texto_bruto, std::span<const std::string> links) {
  // Posts come from outside; a broken byte must not cost the whole post. Repaired once here,
  // the text goes to every step below as it is.
  std::string reparado;
  std::string_view texto = texto_bruto;
  if (!utf8_valido(texto)) {
    reparado = reparar_utf8(texto);
    // From here `texto` points into `reparado`, which must stay unchanged until the return.
    texto = reparado;
  }

  Analise a;
  for (const std::string& link : links) {
    // The first link with a known store decides; the text is consulted only when no link gives
    // one.
    if ((a.loja = loja_da_url(link))) break;
  }
  if (!a.loja) a.loja = loja_do_texto(texto);
  for (const std::string& link : links) {
    std::optional<std::string> id = id_produto(link);
    // Only neighbours are compared: ids A, A, B, A are stored as A, B, A.
    if (id && (a.ids.empty() || a.ids.back() != *id)) a.ids.push_back(std::move(*id));
  }
  a.titulo = extrair_titulo_valido(texto);
  PrecoExtraido p = interno::extrair_preco_de_valido(texto);
  a.preco = p.preco;
  a.de = p.de;
  a.cupom = interno::extrair_cupom_de_valido(texto);
  return a;
}

}  // namespace zelvo
