# Sourced by the scripts that run the desktop program: the sanitizer options its uninstrumented
# desktop libraries need (see the suppression files here). Appended once to whatever the caller
# set, so a script that runs itself again does not repeat them; the engine's own processes are
# not instrumented and ignore them.
supressoes_ubsan="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/ubsan.supp"
case ":${UBSAN_OPTIONS:-}:" in
  *":suppressions=$supressoes_ubsan:"*) ;;
  *) export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}suppressions=$supressoes_ubsan" ;;
esac
unset supressoes_ubsan
