#!/usr/bin/env bash
# The project's two style checks, as CI runs them; exits non-zero on any finding.
#   1. clang-format: every tracked C++ source is formatted as the root .clang-format says.
#   2. clang-tidy: the naming rules of the root .clang-tidy, over every project .cpp file, with
#      the compile commands of a configured build (build/ by default, or the first argument).
# clang-tidy 14 cannot compile all of libstdc++ 12 (std::expected needs newer concepts): its
# compile errors are left aside, and only naming findings count.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build}
if [ ! -f "$dir/compile_commands.json" ]; then
  echo "verificar-estilo: $dir/compile_commands.json não existe; configure o build antes" >&2
  exit 2
fi
jobs=$(nproc)
falhou=0

echo "== clang-format"
if ! git ls-files -z '*.cpp' '*.hpp' | xargs -0 clang-format --dry-run --Werror; then
  falhou=1
fi

echo "== clang-tidy (nomes)"
saida=$(mktemp)
trap 'rm -f "$saida"' EXIT
git ls-files -z '*.cpp' | xargs -0 -P "$jobs" -n 2 clang-tidy -p "$dir" --quiet \
  --extra-arg=-std=c++2b --extra-arg=-ferror-limit=0 \
  --extra-arg=-Wno-builtin-macro-redefined --extra-arg=-D__cpp_concepts=202002L \
  >"$saida" 2>/dev/null || true
if grep -q '\[readability-identifier-naming' "$saida"; then
  grep '\[readability-identifier-naming' "$saida" | sort -u
  falhou=1
fi

if [ "$falhou" -ne 0 ]; then
  echo "verificar-estilo: há achados" >&2
  exit 1
fi
echo "verificar-estilo: ok"
