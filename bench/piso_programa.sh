#!/usr/bin/env bash
# The desktop program against its floor (piso_webkit: GTK and WebKitGTK alone with the program's
# settings), under Xvfb and a private session bus, each run from a fresh user:
#   - start to first paint with no alert, and start to the first paint with 200 unread alerts
#     (the list drawn), each as a ratio to the floor's first paint of a small page of its own;
#   - private dirty memory of the process tree with 200 alerts shown, as a ratio to the floor
#     serving the same pages (that tree's ui/) through a stand-in bridge holding the same alerts;
#   - as a check of the second, the time at which the screen first showed an unread card
#     (bench/ver_lista.py), against the same floor paint.
# Both first paints are timed as the test program times its own: the load finished, then two
# animation frames.
#
# Usage: piso_programa.sh RAIZ [RAIZ_ANTES [RODADAS]]
#   RAIZ, RAIZ_ANTES: source trees, each built in RAIZ/build (app/zelvo_teste); the floor is this
#   script's own build's (bench/piso_webkit, of the first tree). Each round runs every measure
#   once for each tree, the trees' order alternating; the medians (and minimums) of RODADAS
#   rounds (15 by default) are printed.
set -uo pipefail

raiz_script=$(cd "$(dirname "$0")/.." && pwd)
depois=$(realpath "${1:?raiz}")
antes=${2:+$(realpath "$2")}
rodadas=${3:-15}
piso=$depois/build/bench/piso_webkit
py=/usr/bin/python3
desktop=$raiz_script/tests/desktop
. "$desktop/sessao.sh"
. "$raiz_script/bench/apoio_programa.sh"

if [ -z "${ZELVO_MEDIR_DENTRO:-}" ]; then
  for r in "$depois" ${antes:+"$antes"}; do
    [ -x "$r/build/app/zelvo_teste" ] || { echo "sem $r/build/app/zelvo_teste" >&2; exit 2; }
  done
  [ -x "$piso" ] || { echo "sem $piso" >&2; exit 2; }
fi
em_sessao_de_medida zelvo-piso "$0" "$@"
# Private dirty pages (heaps, relocated library data) are the tree's own whatever else runs on
# the machine, unlike PSS; in KiB.
suja_kib() {
  local total=0 p
  for p in $(arvore "$1"); do
    total=$((total + $(awk '/^Private_Dirty:/{print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)))
  done
  echo "$total"
}

# A tray, as on a desktop: with none the program starts minimised.
"$py" "$desktop/bandeja.py" vigia "$tmp/itens" >"$tmp/vigia.log" 2>&1 &
vigia=$!
esperar 10 grep -q pronto "$tmp/vigia.log" || { echo "a bandeja de teste não subiu" >&2; exit 1; }

# The databases: one seeded by a first start with every channel and the store search off
# (nothing reaches the network), and a copy of it with 200 unread alerts of a real post's length.
semear_banco "$depois/build/app/zelvo_teste"
cp "$ZELVO_DB" "$tmp/vazio.db"
semear_200_alertas "$ZELVO_DB"
cp "$ZELVO_DB" "$tmp/cheio.db"

# The floor's stand-in bridge: the same 200 alerts, newest first, as the program's command gives
# them; an idle status and no store.
sqlite3 -json "$tmp/cheio.db" "SELECT id, monitor_id, titulo, preco, motivo, 'KaBuM!' AS loja, link,
  origem, texto, criado_em, visto FROM alertas ORDER BY id DESC LIMIT 200" |
  "$py" -c '
import json, sys
alertas = json.load(sys.stdin)
for a in alertas:
    a["visto"] = a["visto"] != 0
respostas = {"alertas": alertas, "lojas": [], "status": {"rodando": False, "pausado": False},
             "ia_status": {"instalado": False, "logado": False, "metodo": None, "plano": None,
                           "conta": None, "ativa": False}}
print("const RESPOSTAS_PISO = " + json.dumps(respostas, ensure_ascii=False) + ";")' \
  >"$tmp/ponte.js"
cat "$raiz_script/bench/piso_ponte.js" >>"$tmp/ponte.js"

# rodar NAME DATABASE MEMORY COMMAND...: one start; "PAINT_MS DIRTY_KIB LIST_MS" (the memory read
# 4 s after the paint, once the list is drawn and the start's garbage collected, or 0 when MEMORY
# is 0; the list's time as the screen showed it, with MEMORY only, 0 when no unread card showed).
rodar() {
  local nome=$1 banco=$2 memoria=$3
  shift 3
  novo_usuario "$nome"
  cp "$banco" "$ZELVO_DB"
  local t0 t1 suja=0 lista=0 olho=
  # A column through the middle of the program's window, which opens centred on the screen.
  [ "$memoria" -ne 0 ] && { "$py" "$raiz_script/bench/ver_lista.py" 640 30 >"$u/lista" & olho=$!; }
  t0=$(date +%s%3N)
  "$@" >"$u/out" 2>"$u/err" &
  pid=$!
  if ! esperar 30 grep -q ': pintada ' "$u/err"; then
    echo "sem pintura ($nome)" >&2
    kill -TERM "$pid"
    wait "$pid"
    return 1
  fi
  t1=$(sed -n 's/^[a-z]*: pintada //p' "$u/err" | head -1)
  if [ "$memoria" -ne 0 ]; then
    sleep 4
    suja=$(suja_kib "$pid")
    kill "$olho" 2>/dev/null
    wait "$olho" 2>/dev/null && lista=$(($(cat "$u/lista") - t0))
  fi
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null
  # The tree's helpers end with it; the next start must not meet them.
  sleep 0.5
  echo "$((t1 - t0)) $suja $lista"
}

# One round of one tree:
# "FLOOR_PAINT PAINT_0 PAINT_200 DIRTY_200 FLOOR_PAGE_DIRTY LIST_SEEN_200".
rodada() {
  local raiz=$1 nome=$2 a b c d c1 c2 c3 d2
  a=$(rodar "$nome-piso" "" 0 "$piso") || return 1
  b=$(rodar "$nome-0" "$tmp/vazio.db" 0 "$raiz/build/app/zelvo_teste") || return 1
  c=$(rodar "$nome-200" "$tmp/cheio.db" 1 "$raiz/build/app/zelvo_teste") || return 1
  d=$(rodar "$nome-pagina" "" 1 "$piso" "$raiz/ui" index.html "$tmp/ponte.js") || return 1
  read -r a _ _ <<<"$a"
  read -r b _ _ <<<"$b"
  read -r c1 c2 c3 <<<"$c"
  read -r _ d2 _ <<<"$d"
  echo "$a $b $c1 $c2 $d2 $c3"
}

: >"$tmp/depois.txt"
: >"$tmp/antes.txt"
for r in $(seq "$rodadas"); do
  if [ -n "$antes" ] && [ $((r % 2)) -eq 0 ]; then
    rodada "$antes" "antes$r" >>"$tmp/antes.txt" || exit 1
  fi
  rodada "$depois" "depois$r" >>"$tmp/depois.txt" || exit 1
  if [ -n "$antes" ] && [ $((r % 2)) -eq 1 ]; then
    rodada "$antes" "antes$r" >>"$tmp/antes.txt" || exit 1
  fi
done
kill "$vigia" 2>/dev/null

# estatistica FILE COLUMN: "MINIMUM MEDIAN"
estatistica() {
  awk -v c="$2" '{print $c}' "$1" | sort -n |
    awk '{v[NR] = $1} END {printf "%s %s\n", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
# relatar FILE LABEL COLUMN FLOOR_COLUMN UNIT DIVISOR: minimum and median of each, their ratios,
# and the median of the ratios within each round (the floor ran in the same round, under the same
# load).
relatar() {
  local m p q
  m=$(estatistica "$1" "$3")
  p=$(estatistica "$1" "$4")
  q=$(awk -v c="$3" -v f="$4" '{printf "%.4f\n", $c / $f}' "$1" | sort -n |
    awk '{v[NR] = $1} END {printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}')
  awk -v m="$m" -v p="$p" -v r="$2" -v u="$5" -v d="$6" -v q="$q" 'BEGIN {
    split(m, a, " "); split(p, b, " ");
    printf "  %-40s %7.1f / %7.1f %s   piso %7.1f / %7.1f %s   razão %.2f / %.2f   por rodada %s\n",
      r, a[1] / d, a[2] / d, u, b[1] / d, b[2] / d, u, a[1] / b[1], a[2] / b[2], q }'
}
resumo() {
  echo "$1 (mínimo / mediana de $rodadas rodadas):"
  relatar "$2" "início até a primeira pintura, 0 alertas" 2 1 ms 1
  relatar "$2" "início até a lista pintada, 200 alertas" 3 1 ms 1
  relatar "$2" "privada suja da árvore, 200 alertas" 4 5 MiB 1024
  relatar "$2" "início até a lista vista na tela, 200" 6 1 ms 1
}
echo "cada rodada: pintura do piso, pintura com 0 e com 200 alertas (ms), privada suja com 200"
echo "alertas e a do piso servindo as mesmas páginas (KiB), lista vista na tela com 200 (ms)"
echo "  depois: $(paste -sd'|' "$tmp/depois.txt")"
[ -n "$antes" ] && echo "  antes:  $(paste -sd'|' "$tmp/antes.txt")"
[ -n "$antes" ] && resumo "antes ($antes)" "$tmp/antes.txt"
resumo "depois ($depois)" "$tmp/depois.txt"
