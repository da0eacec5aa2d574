#include "zelvo/motor/relatorio.hpp"

#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>

#include "zelvo/core/utf8.hpp"

namespace zelvo {

namespace {

// Characters that would not show as themselves in a one-line text: controls, formatting
// characters, private use, unassigned code points, line and paragraph separators and every space
// other than the plain one.
bool invisivel(char32_t cp) {
  if (cp == U' ') return false;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string texto_na_lista(std::string_view bruto) {
  const std::string reparado = utf8_valido(bruto) ? std::string() : reparar_utf8(bruto);
  const std::string_view texto = reparado.empty() ? bruto : std::string_view(reparado);
  std::string saida = "\"";
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t inicio = i;
    const char32_t cp = proximo_cp(texto, i);
    switch (cp) {
      case U'"':
        saida += "\\\"";
        break;
      case U'\\':
        saida += "\\\\";
        break;
      case U'\n':
        saida += "\\n";
        break;
      case U'\r':
        saida += "\\r";
        break;
      case U'\t':
        saida += "\\t";
        break;
      case U'\0':
        saida += "\\0";
        break;
      default:
        if (invisivel(cp)) {
          saida += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else {
          saida.append(texto.substr(inicio, i - inicio));
        }
    }
  }
  saida += '"';
  return saida;
}

std::string linha_resumo(const Relatorio& r) {
  std::string falhas = "[";
  for (std::size_t i = 0; i < r.falhas.size(); ++i) {
    if (i > 0) falhas += ", ";
    falhas +=
        "(" + texto_na_lista(r.falhas[i].first) + ", " + texto_na_lista(r.falhas[i].second) + ")";
  }
  falhas += "]";
  std::string descansando = "[";
  for (std::size_t i = 0; i < r.descansando.size(); ++i) {
    if (i > 0) descansando += ", ";
    descansando += texto_na_lista(r.descansando[i]);
  }
  descansando += "]";
  const auto novos = std::count_if(r.achados.begin(), r.achados.end(),
                                   [](const Achado& a) { return !a.repetido; });
  return fmt::format(
      "canais ok {}/{} | falhas {} | descansando {} | posts novos {} | achados {} (novos {})",
      r.lidos.size(), r.lidos.size() + r.falhas.size() + r.descansando.size(), falhas, descansando,
      r.posts_novos, r.achados.size(), novos);
}

}  // namespace zelvo
