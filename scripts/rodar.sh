#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
if [ -x build/app/zelvo ]; then
  exec build/app/zelvo "$@"
fi
echo "O programa de área de trabalho ainda não existe; as bibliotecas e os testes foram compilados." >&2
