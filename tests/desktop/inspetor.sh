#!/usr/bin/env bash
# WebKit opens a remote inspector on the port its environment names, and anyone on the machine
# who reaches that port can run script in the program's pages. The installed program never
# opens one, whichever of the two variables asks; the test program keeps it, and its row shows
# that the check below sees a listening inspector. Usage: inspetor.sh BUILD_DIR
# Runs in a network namespace of its own with only the loopback (so that no other process holds
# the ports), under Xvfb and a private session bus started there.
set -uo pipefail

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?pasta de build}" && pwd)
aqui=$raiz/tests/desktop
py=/usr/bin/python3
if [ -z "${ZELVO_SEM_REDE:-}" ]; then
  exec unshare -n env ZELVO_SEM_REDE=1 bash -c 'ip link set lo up && exec bash "$0" "$1"' "$0" "$build"
fi
. "$raiz/tests/sanitizadores/ambiente.sh"
. "$aqui/sessao.sh"

em_sessao_privada zelvo-inspetor "$0" "$build"

PRINCIPAL='monitor de promo'

arvore() {  # the process and all its descendants
  echo "$1"
  local f
  for f in $(pgrep -P "$1"); do arvore "$f"; done
}
# The TCP ports on which a process of the tree of PID listens, one per line.
portas_escutadas() {
  local pids
  pids=$(arvore "$1" | paste -sd '|')
  ss -ltnpH | awk -v p="pid=($pids)," '$0 ~ p { sub(/.*:/, "", $4); print $4 }' | sort -u
}
recusada() {  # recusada PORT: a connect to 127.0.0.1:PORT is refused
  "$py" -c '
import socket, sys
s = socket.socket()
s.settimeout(5)
try:
    s.connect(("127.0.0.1", int(sys.argv[1])))
except ConnectionRefusedError:
    sys.exit(0)
sys.exit(1)' "$1"
}

# programa, variável, porta, escuta (sim/não)
casos=(
  "$build/app/zelvo WEBKIT_INSPECTOR_HTTP_SERVER 9312 não"
  "$build/app/zelvo WEBKIT_INSPECTOR_SERVER 9313 não"
  "$build/app/zelvo_teste WEBKIT_INSPECTOR_HTTP_SERVER 9314 sim"
)
n=0
for caso in "${casos[@]}"; do
  read -r prog variavel porta escuta <<<"$caso"
  n=$((n + 1))
  u=$tmp/u$n
  mkdir -p "$u/run" "$u/config" "$u/data" "$u/cache"
  chmod 700 "$u/run"
  nome="$(basename "$prog") com $variavel=127.0.0.1:$porta"
  HOME=$u XDG_RUNTIME_DIR=$u/run XDG_CONFIG_HOME=$u/config XDG_DATA_HOME=$u/data \
    XDG_CACHE_HOME=$u/cache ZELVO_DB=$u/zelvo.db env "$variavel=127.0.0.1:$porta" \
    "$prog" >"$u/out" 2>"$u/err" &
  pid=$!
  # The main window shows its page: the web context exists, and with it any inspector server.
  if ! esperar 60 visivel "$PRINCIPAL"; then
    falha "$nome: a janela principal não apareceu"
    tail -20 "$u/err"
  elif [ "$escuta" = não ]; then
    verificar "$nome: nenhuma porta escutada pelo programa ($(portas_escutadas "$pid" | xargs))" \
      test -z "$(portas_escutadas "$pid")"
    verificar "$nome: conexão à porta recusada" recusada "$porta"
  else
    verificar "$nome: o inspetor escuta na porta" esperar 30 condicao \
      'portas_escutadas "$pid" | grep -x "$porta"'
  fi
  kill -TERM "$pid"
  wait "$pid"
  esperar 30 invisivel "$PRINCIPAL"
done

echo "falhas: $falhas"
[ "$falhas" -eq 0 ]
