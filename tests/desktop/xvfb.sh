# Sourced by the scripts that run the desktop program: a private Xvfb for the run.

# iniciar_xvfb PASTA: starts Xvfb on a display of its own choosing, with its log in PASTA; sets
# DISPLAY and `xvfb` (its process). Fails, with the log on standard error, when no display came up
# within ten seconds.
iniciar_xvfb() {
  local pasta=$1
  exec 3>"$pasta/display"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$pasta/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$pasta/display" ] && break; sleep 0.1; done
  exec 3>&-
  if [ ! -s "$pasta/display" ]; then
    echo "Xvfb não iniciou" >&2
    cat "$pasta/xvfb.log" >&2
    kill "$xvfb" 2>/dev/null
    return 1
  fi
  export DISPLAY=":$(head -1 "$pasta/display")"
}

parar_xvfb() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
}
