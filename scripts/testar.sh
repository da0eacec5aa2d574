#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/testar.sh              normal build in build/, then the format and naming checks
#   scripts/testar.sh --sanitizers AddressSanitizer + UndefinedBehaviorSanitizer build in build-san/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh

dir=build
opcoes=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitizers" ]; then
  dir=build-san
  opcoes=(-DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON -DZELVO_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
jobs=$(nproc)
cmake -S . -B "$dir" "${opcoes[@]}"
cmake --build "$dir" -j "$jobs"
if [ "$dir" = build ]; then
  bash scripts/verificar-estilo.sh "$dir"
fi
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
