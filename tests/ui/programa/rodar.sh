#!/usr/bin/env bash
# The program's own web engine needs a display and a session bus: a private Xvfb and a private
# bus for this run only, inside a network and mount namespace of its own with only the loopback,
# so that the program's watcher never reaches the real channels. In there, and only there, the
# real hosts of the sources name 127.0.0.1 and the one trusted authority is the tests' own
# certificate, so a test can answer as those sites over TLS to the program's ordinary fetch.
# Usage: rodar.sh PROGRAM
set -uo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
programa=$(readlink -f "${1:?programa}")
if [ -z "${ZELVO_SEM_REDE:-}" ]; then
  # The new mount namespace is private: the bind mounts below never reach the host.
  exec unshare -n -m env ZELVO_SEM_REDE=1 bash -c 'ip link set lo up && exec bash "$0" "$1"' "$0" "$programa"
fi
. "$aqui/../../sanitizadores/ambiente.sh"
. "$aqui/../../desktop/xvfb.sh"
tmp=$(mktemp -d /tmp/zelvo-ui-programa.XXXXXX)
printf '%s\n' '127.0.0.1 localhost t.me telegram.me www.pelando.com.br pelando.com.br' \
  '::1 localhost' >"$tmp/hosts"
# libcurl reads Debian's bundle and folder: both are replaced, so no public authority is trusted.
mkdir "$tmp/certs"
cp "$aqui/../../fixtures/tls/certificado.pem" "$tmp/certs/ca-certificates.crt"
if ! mount --bind "$tmp/hosts" /etc/hosts || ! mount --bind "$tmp/certs" /etc/ssl/certs; then
  echo "não foi possível montar os nomes e a autoridade de teste" >&2
  rm -rf "$tmp"
  exit 1
fi
iniciar_xvfb "$tmp" || exit 1
cd "$aqui/.."
# What the tests and the program leave in temporary folders goes with this run's own folder; so
# does the socket of the accessibility bus, which the bus's services (started with the session
# bus's environment) name by the display's number alone, in the runtime folder. The tests and the
# program keep the caller's runtime folder, or its absence.
export TMPDIR=$tmp
mkdir -m 700 "$tmp/run"
if [ -n "${XDG_RUNTIME_DIR+x}" ]; then proprio=(XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR"); else proprio=(-u XDG_RUNTIME_DIR); fi
ZELVO_PROGRAMA=$programa XDG_RUNTIME_DIR=$tmp/run dbus-run-session -- \
  env "${proprio[@]}" node --test --test-concurrency=1 programa/*.test.mjs
rc=$?
parar_xvfb
rm -rf "$tmp"
exit "$rc"
