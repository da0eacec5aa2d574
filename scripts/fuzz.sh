#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for a bounded time, seeded from the project's fixtures. Fails on
# any crash, leak, sanitizer report, input slower than one second or run past the memory limit;
# the input that did it is kept in build-fuzz/achados/<alvo>/ and belongs, once understood, in
# tests/fixtures/fuzz/<alvo>/ and the layer's normal tests. A fuzzer uses one core: as many run at
# once as there are cores.
#   scripts/fuzz.sh            every target, about a minute each, all within ten minutes of one core
#   scripts/fuzz.sh ALVO...    only those targets
#   scripts/fuzz.sh --so-construir  only the build, no fuzzing
#   ZELVO_FUZZ_SEGUNDOS=N      N seconds per target instead
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh

# target: seed files (a .txt file holds one seed per block between lines "===="; any other
# file is one seed). Inputs that once failed, in tests/fixtures/fuzz/<alvo>/, run first.
ALVOS=(
  "core_analise_fuzz:tests/fixtures/posts_corpus.txt"
  "core_json_fuzz:tests/fixtures/fuzz/sementes/json.txt tests/fixtures/fuzz/sementes/documentos.txt"
  "core_instante_fuzz:tests/fixtures/fuzz/sementes/instantes.txt"
  "fontes_telegram_fuzz:tests/fixtures/fontes/telegram_previa.html tests/fixtures/fontes/telegram_sem_previa.html"
  "fontes_pelando_fuzz:tests/fixtures/fontes/pelando_busca.html"
  "fontes_canal_fuzz:tests/fixtures/fuzz/sementes/canais.txt"
  "store_documentos_fuzz:tests/fixtures/fuzz/sementes/documentos.txt"
  "app_argumentos_fuzz:tests/fixtures/fuzz/sementes/argumentos.txt"
)
# Pages need room to hold a few posts; the other inputs are short texts.
declare -A TAMANHO=([fontes_telegram_fuzz]=65536 [fontes_pelando_fuzz]=65536
                    [core_analise_fuzz]=16384)

dir=build-fuzz
# A finding's stack names functions and lines, which the line tables hold; nothing here reads the
# rest of the debug information, which every compile and link would write.
cmake -S . -B "$dir" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZELVO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" -DZELVO_WERROR=ON
cmake --build "$dir" -j "$(nproc)" --target zelvo_fuzz
[ "${1:-}" = --so-construir ] && exit 0

if [ $# -gt 0 ]; then
  escolhidos=()
  for entrada in "${ALVOS[@]}"; do
    for pedido in "$@"; do [ "${entrada%%:*}" = "$pedido" ] && escolhidos+=("$entrada"); done
  done
  ALVOS=("${escolhidos[@]}")
fi

total=540
segundos=${ZELVO_FUZZ_SEGUNDOS:-$((total / ${#ALVOS[@]} < 60 ? total / ${#ALVOS[@]} : 60))}
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Writes each seed of file $1 into folder $2.
semear() {
  local arquivo=$1 destino=$2 nome
  nome=$(basename "$arquivo")
  if [[ $arquivo == *.txt ]]; then
    awk -v pasta="$destino" -v base="$nome" '
      /^====$/ { if (n) close(f); n++; f = sprintf("%s/%s-%04d", pasta, base, n); printf "" > f; next }
      n { if (tem[n]++) printf "\n" >> f; printf "%s", $0 >> f }
    ' "$arquivo"
  else
    cp "$arquivo" "$destino/$nome"
  fi
}

# Fuzzes one target; its row of the table goes to $dir/relatorios/$alvo.linha, and the status is
# the fuzzer's.
rodar_alvo() {
  local entrada=$1 alvo sementes corpus achados log arquivo inicio rc=0 execucoes cobertura resultado
  alvo=${entrada%%:*}
  sementes="$dir/sementes/$alvo"
  corpus="$dir/corpus/$alvo"
  achados="$dir/achados/$alvo"
  rm -rf "$sementes" "$achados"
  mkdir -p "$sementes" "$corpus" "$achados" "$dir/relatorios"
  for arquivo in ${entrada#*:}; do semear "$arquivo" "$sementes"; done
  local anteriores=()
  [ -d "tests/fixtures/fuzz/$alvo" ] && anteriores=("tests/fixtures/fuzz/$alvo")
  log="$dir/relatorios/$alvo.log"
  inicio=$SECONDS
  # A report written while the time-out alarm fires can hang the fuzzer: it is killed then.
  timeout -k 10 $((segundos + 60)) "$dir/fuzz/$alvo" -max_total_time="$segundos" -timeout=1 -rss_limit_mb=2048 \
    -max_len="${TAMANHO[$alvo]:-4096}" -print_final_stats=1 -artifact_prefix="$achados/" \
    "$corpus" "$sementes" "${anteriores[@]}" > "$log" 2>&1 || rc=$?
  execucoes=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1 || true)
  cobertura=$( (grep -o 'cov: [0-9]*' "$log" || true) | tail -1 | cut -d' ' -f2)
  resultado=ok
  [ "$rc" -eq 0 ] || resultado="FALHOU ($( (ls "$achados" || true) | head -1)); veja $log"
  printf '%-24s %8s %12s %8s  %s\n' "$alvo" $((SECONDS - inicio)) "${execucoes:-?}" \
    "${cobertura:-?}" "$resultado" > "$dir/relatorios/$alvo.linha"
  return "$rc"
}

declare -A processo=()
falhas=()
esperar_um() {  # waits for any one running target and notes it when it failed
  local pid= rc=0
  wait -n -p pid || rc=$?
  [ "$rc" -eq 0 ] || falhas+=("${processo[$pid]}")
  unset "processo[$pid]"
}
for entrada in "${ALVOS[@]}"; do
  [ ${#processo[@]} -lt "$(nproc)" ] || esperar_um
  rodar_alvo "$entrada" &
  processo[$!]=${entrada%%:*}
done
while [ ${#processo[@]} -gt 0 ]; do esperar_um; done

printf '%-24s %8s %12s %8s  %s\n' alvo segundos execucoes cobertura resultado
for entrada in "${ALVOS[@]}"; do cat "$dir/relatorios/${entrada%%:*}.linha"; done

if [ ${#falhas[@]} -ne 0 ]; then
  echo "fuzz: falharam ${falhas[*]}" >&2
  exit 1
fi
