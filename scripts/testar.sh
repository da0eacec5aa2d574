#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/testar.sh               all of it: the normal build with the style check, the
#                                   sanitizer build, the ThreadSanitizer build, the Release build
#                                   with its package, then the fuzz targets
#   scripts/testar.sh --normal      normal build in build/, style check, every test
#   scripts/testar.sh --sanitizers  AddressSanitizer + UndefinedBehaviorSanitizer build in
#                                   build-san/, every test again
#   scripts/testar.sh --tsan        ThreadSanitizer build in build-tsan/ of the tests that run
#                                   threads (and of what they link), those tests again
#   scripts/testar.sh --release     the Release build in build-release/, its .deb made and
#                                   checked (the other tests already ran in the builds above)
# Every build here treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
  bash scripts/testar.sh --normal
  bash scripts/testar.sh --sanitizers
  bash scripts/testar.sh --tsan
  bash scripts/testar.sh --release
  bash scripts/fuzz.sh
  exit 0
fi

bash scripts/instalar-dependencias.sh
alvo=
case "$1" in
  --normal)
    dir=build
    opcoes=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    ;;
  --sanitizers)
    dir=build-san
    opcoes=(-DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON -DZELVO_BENCH=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  --tsan)
    dir=build-tsan
    opcoes=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVO_TSAN=ON -DZELVO_BENCH=OFF)
    alvo=testes_threads
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizadores/tsan.supp"
    ;;
  --release)
    dir=build-release
    opcoes=(-DCMAKE_BUILD_TYPE=Release)
    ;;
  *)
    echo "uso: scripts/testar.sh [--normal | --sanitizers | --tsan | --release]" >&2
    exit 2
    ;;
esac
jobs=$(nproc)
cmake -S . -B "$dir" "${opcoes[@]}" -DZELVO_WERROR=ON
cmake --build "$dir" -j "$jobs" ${alvo:+--target "$alvo"}
if [ "$dir" = build ]; then
  bash scripts/verificar-estilo.sh "$dir"
fi
if [ "$dir" = build-release ]; then
  ctest --test-dir "$dir" --output-on-failure -R '^pacote$'
else
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
fi
