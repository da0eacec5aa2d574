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
#   scripts/testar.sh --release     the Release build in build-release/ of the program alone, its
#                                   .deb made and checked (the other tests already ran in the
#                                   builds above)
#   scripts/testar.sh FASE --so-construir  only that phase's build, no test
# Every build here treats warnings as errors. Each builds only what its tests run, and runs them
# as many at a time as there are cores.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -eq 0 ]; then
  bash scripts/instalar-dependencias.sh
  # The Release and fuzz builds wait on no test. Made from the start at the lowest priority, one
  # after the other, they take the cores only while the earlier phases leave them idle (a test
  # waiting on a window, a page or a server, a build's last links), and their phases then find
  # them built. Their output goes to a log: a failure shows again when the phase itself builds.
  mkdir -p build-release build-fuzz
  # In a process group of its own (set -m), so that a run stopped by a failing phase ends its
  # compilers too instead of leaving them behind.
  set -m
  nice -n 19 bash -c 'bash scripts/testar.sh --release --so-construir >build-release/antes.log 2>&1
                      bash scripts/fuzz.sh --so-construir >build-fuzz/antes.log 2>&1' &
  antes=$!
  set +m
  trap 'kill -- -"$antes" 2>/dev/null; wait' EXIT
  bash scripts/testar.sh --normal
  bash scripts/testar.sh --sanitizers
  bash scripts/testar.sh --tsan
  wait "$antes" || true
  trap - EXIT
  bash scripts/testar.sh --release
  bash scripts/fuzz.sh
  exit 0
fi

bash scripts/instalar-dependencias.sh
alvo=
so_construir=0
[ "${2:-}" = --so-construir ] && so_construir=1
case "$1" in
  --normal)
    dir=build
    # Nothing here reads more debug information than the line tables a backtrace names lines
    # with, and full information costs a quarter of the build.
    opcoes=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
    ;;
  --sanitizers)
    dir=build-san
    opcoes=(-DCMAKE_BUILD_TYPE=Debug -DZELVO_SANITIZE=ON -DZELVO_BENCH=OFF)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ;;
  --tsan)
    dir=build-tsan
    # A report names functions and lines, which the line tables hold; full debug information
    # costs a quarter of this build.
    opcoes=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" -DZELVO_TSAN=ON -DZELVO_BENCH=OFF)
    alvo=testes_threads
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/sanitizadores/tsan.supp"
    ;;
  --release)
    dir=build-release
    # The package's check needs the program and the test program; no other test runs here.
    opcoes=(-DCMAKE_BUILD_TYPE=Release -DZELVO_TESTES=OFF -DZELVO_BENCH=OFF)
    ;;
  *)
    echo "uso: scripts/testar.sh [--normal | --sanitizers | --tsan | --release] [--so-construir]" >&2
    exit 2
    ;;
esac
jobs=$(nproc)
cmake -S . -B "$dir" "${opcoes[@]}" -DZELVO_WERROR=ON
estilo=
if [ "$dir" = build ]; then
  # The style check needs only the compile commands. At the lowest priority it takes the cores
  # only while the build and the tests leave them idle, waiting on a window or a page.
  nice -n 19 bash scripts/verificar-estilo.sh "$dir" >"$dir/estilo.log" 2>&1 &
  estilo=$!
fi
falhou=0
cmake --build "$dir" -j "$jobs" ${alvo:+--target "$alvo"} || falhou=1
if [ "$so_construir" -eq 1 ]; then
  exit "$falhou"
fi
if [ "$falhou" -eq 0 ]; then
  if [ "$dir" = build-release ]; then
    ctest --test-dir "$dir" --output-on-failure -R '^pacote$' || falhou=1
  else
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || falhou=1
  fi
fi
if [ -n "$estilo" ]; then
  wait "$estilo" || falhou=1
  cat "$dir/estilo.log"
fi
exit "$falhou"
