#include "zelvo/app/desfecho_ciclo.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zelvo {

namespace {

using Falha = std::pair<std::string, std::string>;

void juntar_sem_repetir(std::vector<Falha>& lista, Falha falha) {
  if (std::ranges::find(lista, falha) == lista.end()) lista.push_back(std::move(falha));
}

}  // namespace

std::vector<const Relatorio*> relatorios(const FasesCiclo& fases) {
  std::vector<const Relatorio*> r;
  if (fases.telegram) r.push_back(&*fases.telegram);
  if (fases.pelando) r.push_back(&*fases.pelando);
  return r;
}

DesfechoCiclo desfecho_do_ciclo(const FasesCiclo& fases) {
  DesfechoCiclo d;
  d.canais_ok = fases.telegram ? fases.telegram->lidos.size() : 0;
  std::vector<std::string> linhas;
  for (const Relatorio* r : relatorios(fases)) {
    d.falhas.insert(d.falhas.end(), r->falhas.begin(), r->falhas.end());
    linhas.push_back(linha_resumo(*r));
  }
  // While the database fails nothing is stored or announced, so such a cycle must not read as a
  // quiet one: its error counts as a failure of the status line too, once however many phases
  // met it.
  std::vector<Falha> do_banco;
  for (const std::string& erro : fases.erros_banco) {
    linhas.push_back(fmt::format("erro no banco: {}", erro));
    juntar_sem_repetir(do_banco, {"banco", erro});
  }
  d.falhas.insert(d.falhas.end(), do_banco.begin(), do_banco.end());
  d.falha_banco = !fases.erros_banco.empty();
  // A monitor left out of the phases would just never alert, and a term that could not be read
  // decides nothing: both are failures of the cycle that the user must see, counted in the status
  // line and spelled out in its summary, once however many posts or phases noted them.
  const auto anotar = [&](std::vector<Falha> Relatorio::*notas_do_relatorio) {
    std::vector<Falha> notas;
    for (const Relatorio* r : relatorios(fases)) {
      for (const Falha& nota : r->*notas_do_relatorio) juntar_sem_repetir(notas, nota);
    }
    for (const auto& [monitor, mensagem] : notas) {
      linhas.push_back(fmt::format("{}: {}", monitor, mensagem));
    }
    d.falhas.insert(d.falhas.end(), notas.begin(), notas.end());
  };
  anotar(&Relatorio::monitores_ignorados);
  anotar(&Relatorio::termos_indecididos);
  if (!fases.telegram_rodou && !fases.busca_rodou && fases.erros_banco.empty()) {
    linhas.emplace_back("nenhum canal cadastrado");
  }
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if (i > 0) d.resumo += " || ";
    d.resumo += linhas[i];
  }
  return d;
}

}  // namespace zelvo
