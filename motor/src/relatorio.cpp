#include "zelvo/motor/relatorio.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "zelvo/core/citacao.hpp"
#include "zelvo/core/unicode.hpp"

namespace zelvo {

std::string texto_na_lista(std::string_view bruto) { return texto_citado(bruto); }

void anotar_indecididos(Relatorio& relatorio, const MonitorCfg& monitor,
                        const std::vector<TermoIndecidido>& termos) {
  for (const TermoIndecidido& t : termos) {
    std::pair<std::string, std::string> nota{
        fmt::format("monitor {}", inicio_para_citar(aparar(monitor.nome))), t.mensagem()};
    if (std::ranges::find(relatorio.termos_indecididos, nota) ==
        relatorio.termos_indecididos.end()) {
      relatorio.termos_indecididos.push_back(std::move(nota));
    }
  }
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
