/*
 * Adds notes to a Relatorio while a phase runs and condenses the finished report into one line of
 * text. The note functions only append, and linha_resumo only reads, so the summary reflects
 * whatever had been gathered when it was called.
 */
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
    // Many posts can raise the same note in one cycle, so it is added only if the same name and
    // message are not there yet; two monitors of equal name and message share one.
    if (std::ranges::find(relatorio.termos_indecididos, nota) ==
        relatorio.termos_indecididos.end()) {
      relatorio.termos_indecididos.push_back(std::move(nota));
    }
  }
}

void anotar_ignorados(Relatorio& relatorio, const std::vector<MonitorIgnorado>& ignorados) {
  for (const MonitorIgnorado& m : ignorados) {
    std::string nome = m.nome ? fmt::format("monitor {}", inicio_para_citar(aparar(*m.nome)))
                              : fmt::format("monitor #{}", m.id);
    std::string motivo;
    // The two monitor errors are unwrapped to their inner cause, since the name beside the note
    // already says which monitor it is; other errors keep their full message.
    if (const auto* e = std::get_if<ErroBanco::Monitor>(&m.erro.erro)) {
      motivo = e->erro.mensagem();
    } else if (const auto* c = std::get_if<ErroBanco::MonitorCorrompido>(&m.erro.erro)) {
      motivo = fmt::format("gravado com JSON inválido: {}", c->erro);
    } else {
      motivo = m.erro.mensagem();
    }
    relatorio.monitores_ignorados.emplace_back(std::move(nome),
                                               fmt::format("fica fora dos ciclos: {}", motivo));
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
  // Failed and resting channels count in the total: 3 read, 1 failed and 1 resting give "canais ok
  // 3/5". Five finds with two repeats give "achados 5 (novos 3)".
  return fmt::format(
      "canais ok {}/{} | falhas {} | descansando {} | posts novos {} | achados {} (novos {})",
      r.lidos.size(), r.lidos.size() + r.falhas.size() + r.descansando.size(), falhas, descansando,
      r.posts_novos, r.achados.size(), novos);
}

}  // namespace zelvo
