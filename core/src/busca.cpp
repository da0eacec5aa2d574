/*
 * Builds the phrase with which stores are searched for an active product monitor that has store
 * search on. A filled `busca` wins, then the monitor's terms, then its name. Whatever the source,
 * the phrase is cleaned, its blanks are collapsed and it is cut at MAX_CARACTERES.
 */
#include "zelvo/core/busca.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "zelvo/core/unicode.hpp"
#include "zelvo/core/utf8.hpp"

namespace zelvo {
namespace {

constexpr std::size_t MAX_CARACTERES = 100;

bool so_espaco_branco(std::string_view s) { return aparar(s).empty(); }

}  // namespace

std::optional<std::string> termo_para_busca(std::string_view termo) {
  // A term marked "re:" holds a pattern, not words, so it gives no search text. Other terms lose
  // their trailing marks: "tv!!" gives "tv".
  if (termo.size() >= 3 && termo.starts_with("re:")) return std::nullopt;
  while (!termo.empty() && termo.back() == '!') termo.remove_suffix(1);
  return std::string(termo);
}

std::string limpar_busca(std::string_view texto) {
  const std::string t = reparar_utf8(texto);
  std::string saida;
  saida.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t ini = i;
    const char32_t cp = ler_cp_valido(t, i);
    if (cp == U'-' || eh_alfabetica(cp) || eh_numero(cp)) {
      saida.append(t, ini, i - ini);
    } else {
      // A space takes the place of each dropped character, so "a/b" becomes two words and not
      // "ab".
      saida.push_back(' ');
    }
  }
  return saida;
}

std::optional<std::string> consulta_busca(const MonitorCfg& cfg) {
  if (cfg.tipo != TipoMonitor::produto || !cfg.ativo || !cfg.buscar_lojas) return std::nullopt;

  std::string base;
  if (!so_espaco_branco(cfg.busca)) {
    base = cfg.busca;
  } else {
    std::vector<std::string> palavras;
    for (const std::string& t : cfg.casamento.todos) {
      if (auto p = termo_para_busca(t)) palavras.push_back(std::move(*p));
    }
    for (const std::string& t : cfg.casamento.algum) {
      if (auto p = termo_para_busca(t)) {
        palavras.push_back(std::move(*p));
        break;
      }
    }
    if (palavras.empty()) {
      base = cfg.nome;
    } else {
      for (std::size_t k = 0; k < palavras.size(); ++k) {
        if (k > 0) base.push_back(' ');
        base += palavras[k];
      }
    }
  }

  // After the clean-up only letters, numbers, "-" and spaces are left.
  const std::string limpo = limpar_busca(base);
  std::string saida;
  std::size_t caracteres = 0;
  bool espaco_pendente = false;
  for (std::size_t i = 0; i < limpo.size() && caracteres < MAX_CARACTERES;) {
    const std::size_t ini = i;
    const char32_t cp = ler_cp_valido(limpo, i);
    if (eh_espaco_branco(cp)) {
      espaco_pendente = !saida.empty();
      continue;
    }
    if (espaco_pendente) {
      saida.push_back(' ');
      espaco_pendente = false;
      // The separating space counts toward the limit as well, hence the second check before the
      // character is added.
      if (++caracteres == MAX_CARACTERES) break;
    }
    saida.append(limpo, ini, i - ini);
    ++caracteres;
  }
  // Text made only of symbols, such as "***", cleans down to nothing and gives no query.
  if (saida.empty()) return std::nullopt;
  return saida;
}

}  // namespace zelvo
