# Sourced by the test scripts and the benchmark that run the desktop program: the private session
# every run gets, the fresh user of each case, and the checks and waits they share. Sets `tmp` to
# the run's temporary folder.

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

# novo_usuario NAME: a fresh user in $tmp/NAME, its folder in `u`: private runtime, config, data and
# cache folders, the database $tmp/modelo.db when there is one, the test program's order file,
# and a stand-in browser as the default https handler, which logs its arguments.
novo_usuario() {
  u=$tmp/$1
  rm -rf "$u"
  mkdir -p "$u/run" "$u/config" "$u/data/applications" "$u/cache"
  chmod 700 "$u/run"
  export HOME=$u XDG_RUNTIME_DIR=$u/run XDG_CONFIG_HOME=$u/config XDG_DATA_HOME=$u/data
  export XDG_CACHE_HOME=$u/cache ZELVO_DB=$u/zelvo.db ZELVO_TESTE_ORDENS=$u/ordens
  [ -f "$tmp/modelo.db" ] && cp "$tmp/modelo.db" "$ZELVO_DB"
  cat >"$u/navegador.sh" <<EOF
#!/bin/sh
printf '%s\n' "\$#" >"$u/navegador.args"
for a in "\$@"; do printf '%s\n' "\$a" >>"$u/navegador.args"; done
EOF
  chmod +x "$u/navegador.sh"
  cat >"$u/data/applications/navegador-teste.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Navegador de teste
Exec=$u/navegador.sh %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;
EOF
  cat >"$u/config/mimeapps.list" <<EOF
[Default Applications]
x-scheme-handler/https=navegador-teste.desktop
x-scheme-handler/http=navegador-teste.desktop
EOF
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
  parar_em "$d"
}
parar_em() {  # parar_em "description": the failure of a check the rest of the run needs
  falha "$1"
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
# verificar_em SECONDS "description" command...: waits for the command as esperar does, then
# reports as verificar does; exigir_em stops the run, as exigir does.
verificar_em() {
  local s=$1 d=$2
  shift 2
  if esperar "$s" "$@"; then ok "$d"; else falha "$d"; fi
}
exigir_em() {
  local s=$1 d=$2
  shift 2
  if esperar "$s" "$@"; then ok "$d"; else parar_em "$d"; fi
}
# condicao 'SHELL TEXT': for esperar, a check whose $(...) must run again at every try; written
# straight after esperar, such a substitution would be worked out once, before the wait began.
condicao() { eval "$1"; }
