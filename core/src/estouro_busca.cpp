/*
 * Reports term searches that hit their limit, once per monitor and pattern until esquecer_relatos
 * clears the memory. While an EstourosDaAvaliacao is alive on the thread, anotar_estouro only
 * stores patterns in it, and relatar later reports them with the monitor's id. With no collector,
 * the report goes out at once without a monitor.
 */
#include "estouro_busca.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace zelvo::interno {
namespace {

// One pointer per thread, so evaluations running in parallel don't mix their patterns.
thread_local std::vector<std::string>* coletor = nullptr;

struct Relatos {
  std::mutex trava;
  std::set<std::pair<std::optional<std::int64_t>, std::string>> feitos;
  DestinoDeRelatos destino;
};

Relatos& relatos() {
  static Relatos r;
  return r;
}

void escrever_no_erro_padrao(std::string_view linha) {
  std::fwrite(linha.data(), 1, linha.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void relatar_uma_vez(std::optional<std::int64_t> monitor, std::string_view padrao) {
  Relatos& r = relatos();
  const std::string linha =
      monitor ? fmt::format(
                    "a busca do termo {} do monitor {} passou do limite num post e o post "
                    "foi lido como sem o termo",
                    padrao, *monitor)
              : fmt::format(
                    "a busca do termo {} passou do limite num post e o post foi lido como "
                    "sem o termo",
                    padrao);
  DestinoDeRelatos destino;
  {
    const std::lock_guard<std::mutex> g(r.trava);
    // A failed insertion means this pair was already reported.
    if (!r.feitos.emplace(monitor, std::string(padrao)).second) return;
    // Copied under the lock, since desviar_relatos may replace it while the report is being
    // written.
    destino = r.destino;
  }
  // Written outside the lock: a destination may take its time.
  if (destino) {
    destino(linha);
  } else {
    escrever_no_erro_padrao(linha);
  }
}

}  // namespace

void anotar_estouro(std::string_view padrao) {
  if (coletor != nullptr) {
    coletor->emplace_back(padrao);
  } else {
    relatar_uma_vez(std::nullopt, padrao);
  }
}

// The previous collector is kept and put back on destruction, so nested ones must end in reverse
// order on the same thread.
EstourosDaAvaliacao::EstourosDaAvaliacao() : anterior_(coletor) { coletor = &padroes_; }

EstourosDaAvaliacao::~EstourosDaAvaliacao() { coletor = anterior_; }

void EstourosDaAvaliacao::relatar(std::int64_t monitor_id) {
  for (const std::string& p : padroes_) relatar_uma_vez(monitor_id, p);
  // Patterns not reported before destruction are dropped.
  padroes_.clear();
}

DestinoDeRelatos desviar_relatos(DestinoDeRelatos destino) {
  Relatos& r = relatos();
  const std::lock_guard<std::mutex> g(r.trava);
  // Returns the former destination so that the caller can put it back.
  return std::exchange(r.destino, std::move(destino));
}

void esquecer_relatos() {
  Relatos& r = relatos();
  const std::lock_guard<std::mutex> g(r.trava);
  r.feitos.clear();
}

}  // namespace zelvo::interno
