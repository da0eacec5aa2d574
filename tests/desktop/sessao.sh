# Sourced by the test scripts that run the desktop program: the private session every run gets,
# and the checks and waits they share. Sets `tmp` to the run's temporary folder.

. "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"
janelas_py="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/janelas.py"

# Windows by title, a regular expression: the first one's id; whether one is viewable.
janela() { /usr/bin/python3 "$janelas_py" achar "$1" 2>/dev/null | head -1; }
visivel() { /usr/bin/python3 "$janelas_py" achar "$1" --visiveis >/dev/null 2>&1; }
invisivel() { ! visivel "$1"; }

# em_sessao_privada PREFIXO SCRIPT ARGS...: outside the session, starts Xvfb and a private session
# bus, runs SCRIPT ARGS again inside them and exits with its status, printing what it printed;
# the temporary folder /tmp/PREFIXO.* goes when the run passed. Inside, only sets `tmp`.
em_sessao_privada() {
  local prefixo=$1 rc
  shift
  if [ -n "${ZELVO_TESTE_DENTRO:-}" ]; then
    tmp=$ZELVO_TMP
    return 0
  fi
  tmp=$(mktemp -d "/tmp/$prefixo.XXXXXX")
  iniciar_xvfb "$tmp" || exit 1
  ZELVO_TESTE_DENTRO=1 ZELVO_TMP=$tmp dbus-run-session -- bash "$@" >"$tmp/sessao.log" 2>&1
  rc=$?
  grep -v '^dbus-daemon\[' "$tmp/sessao.log" | grep -v SpiRegistry
  parar_xvfb
  [ "$rc" -eq 0 ] && rm -rf "$tmp"
  exit "$rc"
}

falhas=0
ok() { echo "ok    $*"; }
falha() {
  echo "FALHA $*"
  falhas=$((falhas + 1))
}
verificar() {  # verificar "description" command...
  local d=$1
  shift
  if "$@"; then ok "$d"; else falha "$d"; fi
}
exigir() {  # exigir "description" command...: as verificar, but the checks after it need it: stops
  local d=$1  # the run there, with the program's last words, rather than let each of them wait
  shift
  if "$@"; then
    ok "$d"
    return 0
  fi
  falha "$d"
  [ -n "${nome_prog:-}" ] && [ -f "${u:-}/$nome_prog.err" ] && tail -20 "$u/$nome_prog.err"
  echo "falhas: $falhas (parado aqui)"
  exit 1
}
esperar() {  # esperar SECONDS command...: true once the command succeeds
  local limite=$(($(date +%s%N) + $1 * 1000000000))
  shift
  while [ "$(date +%s%N)" -lt "$limite" ]; do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
# condicao 'SHELL TEXT': for esperar, a check whose $(...) must run again at every try; written
# straight after esperar, such a substitution would be worked out once, before the wait began.
condicao() { eval "$1"; }
