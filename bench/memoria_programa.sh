#!/usr/bin/env bash
# The whole program's memory and its first paint, under Xvfb and a private session bus, with 200
# unread alerts: the proportional set size (PSS) summed over the program and every process under
# it (the web and network processes), with the main window shown and then closed to the tray,
# and the time from launch to the main page's first paint.
#
# Usage: memoria_programa.sh PROGRAMA [PROGRAMA_ANTES [RODADAS]]
#   PROGRAMA, PROGRAMA_ANTES: zelvo_teste binaries (the real pages; it prints the first paint),
#   for instance this build's and one of the previous commit's. Each round runs both, one after
#   the other, each from a fresh user over the same database; the medians are printed, and the
#   ratio of the new one to the old one.
set -uo pipefail

raiz=$(cd "$(dirname "$0")/.." && pwd)
depois=$(realpath "${1:?programa}")
antes=${2:+$(realpath "$2")}
rodadas=${3:-5}
py=/usr/bin/python3
desktop=$raiz/tests/desktop
. "$desktop/sessao.sh"
. "$raiz/bench/apoio_programa.sh"

em_sessao_de_medida zelvo-memoria "$0" "$@"
# PSS shares each shared page among every process that maps it, this machine's other programs
# included: where other WebKit programs run at the same time, the libraries' pages are split
# with them and the figure falls. The private dirty pages (heaps, relocated library data) are
# the tree's own whatever else runs. Both, in MiB.
memoria_mib() {
  local pss=0 suja=0 p linha
  for p in $(arvore "$1"); do
    linha=$(awk '/^Pss:/{p=$2} /^Private_Dirty:/{d=$2} END{print p+0, d+0}' \
      "/proc/$p/smaps_rollup" 2>/dev/null)
    pss=$((pss + ${linha% *}))
    suja=$((suja + ${linha#* }))
  done
  echo "$((pss / 1024)) $((suja / 1024))"
}
PRINCIPAL='monitor de promo'

# A tray, so that closing the window leaves the program in it.
"$py" "$desktop/bandeja.py" vigia "$tmp/itens" >"$tmp/vigia.log" 2>&1 &
vigia=$!
esperar 10 grep -q pronto "$tmp/vigia.log" || { echo "a bandeja de teste não subiu" >&2; exit 1; }

# The database: seeded by a first start, every channel and the store search off (nothing reaches
# the network), then 200 unread alerts with texts of a real post's length.
semear_banco "$depois"
semear_200_alertas "$ZELVO_DB"
cp "$ZELVO_DB" "$tmp/modelo.db"

# One run: "PAINT_MS PSS_SHOWN DIRTY_SHOWN PSS_TRAY DIRTY_TRAY" on standard output.
medir() {
  local prog=$1 nome=$2
  novo_usuario "$nome"
  local t0 t1
  t0=$(date +%s%3N)
  "$prog" >"$u/out" 2>"$u/err" &
  pid=$!
  esperar 30 grep -q 'zelvo: pintada' "$u/err" || { echo "sem pintura ($nome)" >&2; return 1; }
  t1=$(sed -n 's/^zelvo: pintada //p' "$u/err" | head -1)
  # Settled: the alert list drawn, the start's garbage collected.
  sleep 4
  local mostrada
  mostrada=$(memoria_mib "$pid")
  "$py" "$desktop/fechar.py" "$(janela "$PRINCIPAL")"
  esperar 5 invisivel "$PRINCIPAL"
  sleep 4
  local bandeja
  bandeja=$(memoria_mib "$pid")
  kill -TERM "$pid"
  wait "$pid"
  echo "$((t1 - t0)) $mostrada $bandeja"
}

mediana() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

: >"$tmp/depois.txt"
: >"$tmp/antes.txt"
# The order alternates, so that neither program always runs on the other's leftovers.
for r in $(seq "$rodadas"); do
  if [ -n "$antes" ] && [ $((r % 2)) -eq 0 ]; then
    medir "$antes" "antes$r" >>"$tmp/antes.txt" || exit 1
  fi
  medir "$depois" "depois$r" >>"$tmp/depois.txt" || exit 1
  if [ -n "$antes" ] && [ $((r % 2)) -eq 1 ]; then
    medir "$antes" "antes$r" >>"$tmp/antes.txt" || exit 1
  fi
done
kill "$vigia" 2>/dev/null

coluna() { awk -v c="$2" '{print $c}' "$1" | mediana; }
relatar() {  # relatar LABEL COLUMN UNIT
  local d a
  d=$(coluna "$tmp/depois.txt" "$2")
  if [ -n "$antes" ]; then
    a=$(coluna "$tmp/antes.txt" "$2")
    printf '%-46s antes %6s %s   depois %6s %s   depois/antes %s\n' "$1" "$a" "$3" "$d" "$3" \
      "$(awk -v d="$d" -v a="$a" 'BEGIN {printf "%.2f", d / a}')"
  else
    printf '%-46s %6s %s\n' "$1" "$d" "$3"
  fi
}
echo "cada rodada (pintura ms; PSS e privada suja em MiB com a janela mostrada; as duas na bandeja):"
echo "  depois: $(paste -sd'|' "$tmp/depois.txt")"
[ -n "$antes" ] && echo "  antes:  $(paste -sd'|' "$tmp/antes.txt")"
echo "200 alertas não lidos, mediana de $rodadas rodadas"
relatar "início até a página principal pintada" 1 ms
relatar "PSS da árvore de processos, janela mostrada" 2 MiB
relatar "privada suja da árvore, janela mostrada" 3 MiB
relatar "PSS da árvore de processos, na bandeja" 4 MiB
relatar "privada suja da árvore, na bandeja" 5 MiB
