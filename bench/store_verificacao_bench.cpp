// The start's check of the file against the library's quick_check, on a store of 100,000 alerts
// of a real one's size (some 75 MB): each run on a connection just opened, as at the start, with
// the file in the system's cache ("quente") and with it dropped from there first ("frio").

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "apoio_banco.hpp"
#include "zelvo/store/testes/sqlite_cru.hpp"
#include "zelvo/store/verificacao.hpp"

namespace {

using namespace zelvo;
namespace fs = std::filesystem;

const fs::path& modelo() {
  static bench::Pasta pasta;
  static const fs::path arquivo = [] {
    fs::path a = pasta.caminho() / "grande.db";
    Banco banco = bench::abrir(a);
    if (!testes::encher_de_alertas(testes::nativo(banco), 100'000)) std::abort();
    return a;
  }();
  return arquivo;
}

// The file's pages out of the system's cache, as after a reboot.
void esfriar(const fs::path& arquivo) {
  const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

template <typename Verificar>
void medir(benchmark::State& state, bool frio, Verificar verificar) {
  const fs::path& arquivo = modelo();
  for (auto _ : state) {
    state.PauseTiming();
    if (frio) esfriar(arquivo);
    Banco banco = bench::abrir(arquivo);
    state.ResumeTiming();
    if (!verificar(banco)) {
      state.SkipWithError("a verificação falhou");
      break;
    }
  }
}

bool quick_check(Banco& banco) {
  return testes::linhas(testes::nativo(banco), "PRAGMA quick_check") ==
         std::vector<std::string>{"ok"};
}

bool verificar(Banco& banco) { return verificar_arquivo(banco).has_value(); }

void BM_QuickCheck_Quente(benchmark::State& s) { medir(s, false, quick_check); }
void BM_VerificarArquivo_Quente(benchmark::State& s) { medir(s, false, verificar); }
void BM_QuickCheck_Frio(benchmark::State& s) { medir(s, true, quick_check); }
void BM_VerificarArquivo_Frio(benchmark::State& s) { medir(s, true, verificar); }

BENCHMARK(BM_QuickCheck_Quente)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_VerificarArquivo_Quente)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_QuickCheck_Frio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_VerificarArquivo_Frio)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
