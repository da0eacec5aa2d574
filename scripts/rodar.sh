#!/usr/bin/env bash
# Installs what building and running need (none of the test tools), builds the program and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/instalar-dependencias.sh --programa
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target zelvo
exec build/app/zelvo "$@"
