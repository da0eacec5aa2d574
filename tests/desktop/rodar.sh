#!/usr/bin/env bash
# The desktop program under Xvfb and a private session bus, with a fresh database and private XDG
# folders for every run. Usage: rodar.sh BUILD_DIR
# Starts Xvfb and dbus-run-session itself; needs nothing from the machine's own session.
set -uo pipefail

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?pasta de build}" && pwd)
aqui=$raiz/tests/desktop
prog=$build/app/zelvo
teste=$build/app/zelvo_teste
py=/usr/bin/python3
saida=$build/desktop
mkdir -p "$saida"
. "$raiz/tests/sanitizadores/ambiente.sh"
. "$aqui/sessao.sh"

em_sessao_privada zelvo-desktop "$0" "$build"

iniciar() {  # iniciar NAME program args...: PID in $pid, output in $u/NAME.out/.err
  local nome=$1
  shift
  "$@" >"$u/$nome.out" 2>"$u/$nome.err" &
  pid=$!
}

terminou() { ! kill -0 "$1" 2>/dev/null; }
minimo_720x480() { xprop -id "$1" WM_NORMAL_HINTS | grep -q 'minimum size: 720 by 480'; }
sem_decoracao() { xprop -id "$1" _MOTIF_WM_HINTS | grep -q '0x2, 0x0, 0x0'; }
geometria() {  # x,y,w,h of a window
  xwininfo -id "$1" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4}
    /Width:/{w=$2} /Height:/{h=$2} END{print x","y","w","h}'
}
arvore() {  # the process and all its descendants
  echo "$1"
  local f
  for f in $(pgrep -P "$1"); do arvore "$f"; done
}

ordenar() {  # ordenar PID lines...: the test program carries them out on SIGUSR2
  local p=$1
  shift
  printf '%s\n' "$@" >"$ZELVO_TESTE_ORDENS"
  : >>"$u/ordens.feitas"
  local antes
  antes=$(ordens_cumpridas)
  kill -USR2 "$p"
  esperar 5 condicao 'test "$(ordens_cumpridas)" -gt "$antes"'
}
ordens_cumpridas() { grep -c 'ordens cumpridas' "$u/$nome_prog.err"; }
# The test program NAME has started (its output in $u/NAME.err). A start on two loaded cores took
# up to 18 s to reach its page; the wait ends as soon as it is there.
esperar_pronto() { esperar 60 grep -q 'zelvo-teste: pronto' "$u/$1.err"; }

bandeja() { "$py" "$aqui/bandeja.py" "$@" "$u/itens"; }
ler_bandeja() { "$py" "$aqui/bandeja.py" ler "$u/itens"; }
clicar() { "$py" "$aqui/bandeja.py" clicar "$u/itens" "$1"; }
titulo_bandeja() { campo "$(ler_bandeja)" 'd["Title"]'; }
bandeja_diz() {  # the tray's latest state as the program reported it
  test "$(sed -n 's/^zelvo-teste: bandeja //p' "$u/$nome_prog.err" | tail -1)" = "$1"
}
# A stand-in tray on the bus for the current user, logging each item to $u/itens; false when it
# did not come up. Each start logs to a file of its own, so "pronto" is never an earlier one's.
vigias=0
iniciar_vigia() {  # iniciar_vigia [--sem-hospedeiro]
  vigias=$((vigias + 1))
  local log=$u/vigia.$vigias.log
  "$py" "$aqui/bandeja.py" vigia "$u/itens" "$@" >"$log" 2>&1 &
  vigia=$!
  esperar 10 grep -q pronto "$log"
}
# The next case must not find this watcher still on the bus.
parar_vigia() {
  kill "$vigia" 2>/dev/null
  wait "$vigia" 2>/dev/null
  esperar 10 "$py" "$aqui/bandeja.py" livre "$u/itens" || falha "a bandeja de teste não saiu do barramento"
}
campo() {  # campo JSON python-expression
  "$py" -c "import json,sys; d=json.loads(sys.argv[1]); print($2)" "$1"
}
config() { sqlite3 "$ZELVO_DB" "SELECT valor FROM config WHERE chave='$1'"; }
# Another program takes the store's write lock and keeps it until soltar_banco: sqlite3 reads its
# statements from a FIFO this script holds open. "preso" in $u/preso once it has the lock.
segurar_banco() {
  rm -f "$u/soltar"
  mkfifo "$u/soltar"
  sqlite3 -bail "$ZELVO_DB" <"$u/soltar" >"$u/preso" 2>&1 &
  preso=$!
  exec 7>"$u/soltar"
  printf '%s\n' '.timeout 10000' 'BEGIN IMMEDIATE;' "SELECT 'preso';" >&7
}
soltar_banco() {
  printf '%s\n' 'ROLLBACK;' >&7
  exec 7>&-
  wait "$preso"
}
# The start-up failure's dialog of process PID, once it is viewable: its id.
dialogo_de() {
  local j
  for j in $("$py" "$janelas_py" achar '^Zelvo$' --visiveis 2>/dev/null); do
    if xprop -id "$j" _NET_WM_PID 2>/dev/null | grep -q "= $1\$"; then
      echo "$j"
      return 0
    fi
  done
  return 1
}
dialogo_ou_fim() { dialogo_de "$1" >/dev/null || terminou "$1"; }
# fechar_dialogo PID: closes that process's failure dialog, as a window manager's close does, and
# waits for the process; its status in $rc. The dialog never came up when rc is "sem diálogo".
fechar_dialogo() {
  local d
  esperar 30 dialogo_ou_fim "$1"
  d=$(dialogo_de "$1")
  if [ -z "$d" ]; then
    kill -TERM "$1" 2>/dev/null
    wait "$1"
    rc="sem diálogo"
    return
  fi
  "$py" "$aqui/fechar.py" "$d"
  wait "$1"
  rc=$?
}

PRINCIPAL='monitor de promo'
POPUP='Zelvo — alerta'

canais_gravados() { sqlite3 "$ZELVO_DB" 'SELECT count(*) FROM canais' 2>/dev/null; }
ciclos_iniciados() { grep -c '"rodando":true' "$u/$nome_prog.err"; }
ciclo_terminado() {  # the watcher's latest status says no cycle is under way
  sed -n 's/^zelvo-teste: status //p' "$u/$nome_prog.err" | grep -vx null | tail -1 |
    grep -q '"rodando":false'
}
pixel_icone() {  # pixel_icone WINDOW X Y: the main window icon's pixel as #AARRGGBB
  xprop -id "$1" -notype -f _NET_WM_ICON 32c _NET_WM_ICON |
    "$py" -c "
import sys
v = [int(x) for x in sys.stdin.read().split('=', 1)[1].replace(',', ' ').split()]
w, h = v[0], v[1]
print('%08x' % v[2 + $3 * w + $2])"
}

# The stand-in window manager's states: minimised (WM_STATE Iconic), hidden (none).
estado_wm() { xprop -id "$1" WM_STATE 2>/dev/null | sed -n 's/.*window state: //p'; }
iconica() { test "$(estado_wm "$1")" = Iconic; }
retirada() { invisivel "$PRINCIPAL" && test -z "$(estado_wm "$1")"; }
principal_iconica() {
  local w
  w=$(janela "$PRINCIPAL")
  test -n "$w" && iconica "$w"
}
# The log of the stand-in window manager of the start cases, from a case's mark on: every state it
# gave a window, in the server's order.
marcar_log() { marca=$(($(wc -l <"$tmp/gerente.inicio.log") + 1)); }
nunca_no_estado() { ! tail -n +"$marca" "$tmp/gerente.inicio.log" | grep -q "^$1 [0-9]* .*$PRINCIPAL"; }
nunca_normal() { nunca_no_estado normal; }
principal_retirada() {  # hidden, not minimised; a window never made is hidden too
  local w
  w=$(janela "$PRINCIPAL")
  invisivel "$PRINCIPAL" && { test -z "$w" || test -z "$(estado_wm "$w")"; }
}
# trayer, an XEmbed tray: up once it holds the screen's tray selection.
com_xembed() { "$py" "$aqui/selecao.py" _NET_SYSTEM_TRAY_S0; }
sem_xembed() { ! com_xembed; }
iniciar_xembed() {
  trayer --edge top --align right --widthtype request --height 24 >"$u/trayer.log" 2>&1 &
  trayer=$!
  esperar 10 com_xembed
}
parar_xembed() {
  kill "$trayer" 2>/dev/null
  wait "$trayer" 2>/dev/null
  esperar 10 sem_xembed || falha "a bandeja XEmbed não largou a seleção"
}

# The pop-up's pointer cases: a point of it, from its right edge when X is negative.
apontar_popup() {  # apontar_popup X Y
  local x y w h
  IFS=, read -r x y w h <<<"$(geometria "$(janela "$POPUP")")"
  xdotool mousemove --sync $(($1 < 0 ? x + w + $1 : x + $1)) $((y + $2))
}
# Placed by its page after the first N placings of the run: the program reported where it put
# the pop-up, and the window is there, viewable and no longer shaped to nothing. The report comes
# as the program asks for the place; the server's window gets there a moment later.
popup_posto() {  # popup_posto N
  local w
  w=$(janela "$POPUP")
  mais_relatos posto "$1" && visivel "$POPUP" &&
    test "$(geometria "$w")" = "$(ultimo_relato posto)" &&
    xwininfo -shape -id "$w" | grep -q 'No window shape defined'
}
# Every place the pop-up had while mapped, from the server's notices, in $tmp/mapeadas.log.
iniciar_mapeadas() {
  "$py" "$aqui/mapeadas.py" "^$POPUP\$" >"$tmp/mapeadas.log" 2>&1 &
  mapeadas=$!
  esperar 10 grep -q pronto "$tmp/mapeadas.log"
}
parar_mapeadas() {
  kill "$mapeadas" 2>/dev/null
  wait "$mapeadas" 2>/dev/null
}

# The test pages' reports on standard error, by key: how many, the latest.
relatos() { grep -c "^zelvo-teste: $1 " "$u/$nome_prog.err"; }
ultimo_relato() { sed -n "s/^zelvo-teste: $1 //p" "$u/$nome_prog.err" | tail -1; }
mais_relatos() { test "$(relatos "$1")" -gt "$2"; }
popup_novo() { mais_relatos popup "$n" && popup_posto "$postos"; }
# The web processes under the program; whether one is there that is not $web.
processo_novo() {
  local agora
  agora=$(processos_web)
  test -n "$agora" && test "$agora" != "$web"
}
processos_web() {
  local p
  for p in $(arvore "$pid"); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = WebKitWebProces ] && echo "$p"
  done
}
propriedade_x() { xprop -id "$1" "$2" 2>/dev/null | sed -n 's/^[^=]*= "\(.*\)"$/\1/p'; }

# --- no display --------------------------------------------------------------------------------
novo_usuario sem_tela
env -u DISPLAY -u WAYLAND_DISPLAY "$prog" >"$u/out" 2>"$u/err"
rc=$?
verificar "sem tela: status diferente de 0 ($rc)" test "$rc" -ne 0
verificar "sem tela: uma linha no stderr" test "$(wc -l <"$u/err")" -eq 1
verificar "sem tela: a linha diz que falta a tela" grep -q 'tela' "$u/err"

# --- a relative HOME ---------------------------------------------------------------------------
# GLib takes such a HOME as it is, and the web engine's folders would be made under the current
# folder, open to all; the account's home stands in for it, as for the store. That home is a
# folder of the run's own here: in a mount namespace of the program's, the account database
# names it as this account's home. The real home stays where it is, and with it whatever lies
# under it, the build and the sources included.
novo_usuario casa_relativa
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null && getent passwd "$(id -u)" >/dev/null; then
  mkdir -p "$u/cwd" "$u/conta"
  # The first entry of the uid is the one a lookup finds.
  getent passwd "$(id -u)" | awk -F: -v OFS=: -v casa="$u/conta" '{ $6 = casa; print; exit }' \
    >"$u/passwd"
  cat /etc/passwd >>"$u/passwd"
  (cd "$u/cwd" && exec env -u XDG_DATA_HOME -u XDG_CACHE_HOME HOME=casa unshare -m \
    sh -c 'mount --bind "$1" /etc/passwd && exec "$2"' sh "$u/passwd" "$prog") \
    >"$u/casa_relativa.out" 2>"$u/casa_relativa.err" &
  pid=$!
  esperar 30 visivel "$PRINCIPAL"
  verificar_em 30 "HOME relativo: o motor web guarda seus arquivos sob a casa da conta" \
    test -e "$u/conta/.cache/zelvo/hsts-storage.sqlite"
  verificar "HOME relativo: nada aparece na pasta atual ($(ls -A "$u/cwd" | tr '\n' ' '))" \
    test -z "$(ls -A "$u/cwd")"
  verificar "HOME relativo: as pastas de dados e de cache do motor web são 0700" \
    test "$(stat -c %a "$u/conta/.local/share/zelvo" "$u/conta/.cache/zelvo" | sort -u)" = 700
  kill -TERM "$pid"
  wait "$pid"
else
  echo "pulado: HOME relativo (montar a casa da conta precisa de root)"
fi

# --- tray, menu, second launch, badge, link ---------------------------------------------------
# A first run seeds a database, stopped before its first cycle; SIGTERM must end it cleanly.
# Every later user starts from a copy with no active channel and no store search: the tests
# never reach the network.
novo_usuario semente
nome_prog=semente
iniciar semente "$teste" --minimizado
esperar 15 condicao 'test "$(canais_gravados)" -gt 0'
kill -TERM "$pid"
wait "$pid"
rc=$?
verificar "SIGTERM encerra com status 0 ($rc)" test "$rc" -eq 0
verificar "o banco novo fica onde ZELVO_DB manda, com os canais semeados" \
  test "$(sqlite3 "$ZELVO_DB" 'SELECT count(*) FROM canais')" -gt 0
sqlite3 "$ZELVO_DB" "UPDATE canais SET ativo=0;
  INSERT INTO config(chave, valor) VALUES('busca_lojas','0')
  ON CONFLICT(chave) DO UPDATE SET valor=excluded.valor;
  PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
cp "$ZELVO_DB" "$tmp/modelo.db"

novo_usuario bandeja
iniciar_vigia || falha "a bandeja de teste não subiu"

nome_prog=bandeja
iniciar bandeja "$teste" --minimizado --pagina-teste=escuta.html
exigir_em 15 "o ícone se registra na bandeja de teste" test -s "$u/itens"
exigir_em 60 "o programa de teste aceita ordens" grep -q 'zelvo-teste: pronto' "$u/bandeja.err"
j=$(ler_bandeja)
verificar "id do ícone: principal" test "$(campo "$j" 'd["Id"]')" = principal
verificar "título: Zelvo — monitorando" test "$(campo "$j" 'd["Title"]')" = "Zelvo — monitorando"
icone=$(campo "$j" 'd["IconThemePath"] + "/" + d["IconName"] + ".png"')
verificar "o ícone da bandeja é um arquivo PNG ($icone)" test -s "$icone"
verificar "ícones com selo escritos antes do indicador (11 arquivos)" \
  test "$(find "$(campo "$j" 'd["IconThemePath"]')" -name '*.png' | wc -l)" -eq 11
verificar "menu: Abrir / Escanear agora / Pausar monitoramento / separador / Sair" \
  test "$(campo "$j" '"|".join(e["rotulo"] or e["tipo"] for e in d["menu"])')" = \
  "Abrir|Escanear agora|Pausar monitoramento|separator|Sair"
verificar "Pausar é um item marcável, desmarcado" \
  test "$(campo "$j" '[ (e["marcavel"], e["marcado"]) for e in d["menu"] if e["rotulo"].startswith("Pausar")][0]')" = "('checkmark', 0)"
verificar "--minimizado não mostra janela" invisivel "$PRINCIPAL"
# The watcher's first turn may come before the hidden page listens, and the next one only
# minutes later: the page listens once an event sent to it comes back, and a scan asked from the
# tray then shows the watcher at work.
exigir_em 60 "com --minimizado a página escondida recebe eventos" \
  condicao 'ordenar "$pid" "emitir main status" && grep -qx "zelvo-teste: status null" "$u/bandeja.err"'
antes=$(ciclos_iniciados)
clicar "Escanear agora"
verificar_em 40 "com --minimizado o vigia roda (eventos de status chegam)" \
  condicao 'test "$(ciclos_iniciados)" -gt "$antes" && ciclo_terminado'

clicar "Pausar monitoramento"
verificar_em 5 "Pausar grava pausado=1" condicao 'test "$(config pausado)" = 1'
verificar "Pausar marca o item" test "$(campo "$(ler_bandeja)" '[e["marcado"] for e in d["menu"] if e["rotulo"].startswith("Pausar")][0]')" = 1
clicar "Pausar monitoramento"
esperar 5 condicao 'test "$(config pausado)" = 0'
verificar "Pausar de novo grava pausado=0 e desmarca" test "$(config pausado)$(campo "$(ler_bandeja)" '[e["marcado"] for e in d["menu"] if e["rotulo"].startswith("Pausar")][0]')" = 00
clicar "Pausar monitoramento"
esperar 5 condicao 'test "$(config pausado)" = 1'
# Another program holds the file past the store's wait: the click is refused, the tick keeps
# showing what is stored and the tray's title says the database failed. The file is held until
# the test has seen the refusal, however late the click reaches the program.
tique_pausa() { campo "$(ler_bandeja)" '[e["marcado"] for e in d["menu"] if e["rotulo"].startswith("Pausar")][0]'; }
segurar_banco
exigir_em 10 "outro programa prende o arquivo do banco" grep -q '^preso$' "$u/preso"
clicar "Pausar monitoramento"
verificar "Pausar com o arquivo preso: o item segue marcado" test "$(tique_pausa)" = 1
verificar_em 30 "Pausar com o arquivo preso: o título diz a falha" \
  condicao 'titulo_bandeja | grep -q "erro no banco"'
soltar_banco
verificar "Pausar com o arquivo preso: nada gravado, o item marcado" \
  test "$(config pausado)$(tique_pausa)" = 11

# Paused, no scheduled cycle runs: a cycle that starts now is the one the menu asked for.
sleep 6
antes=$(grep -c '"rodando":true' "$u/bandeja.err")
clicar "Escanear agora"
verificar_em 10 "Escanear agora inicia um ciclo, mesmo pausado" \
  condicao 'test "$(ciclos_iniciados)" -gt "$antes"'

clicar "Abrir"
verificar_em 10 "Abrir mostra a janela principal" visivel "$PRINCIPAL"
w=$(janela "$PRINCIPAL")
geo=$(xwininfo -id "$w")
verificar "janela principal 980×700" \
  test "$(echo "$geo" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}')" = 980x700
verificar "janela principal centrada" \
  test "$(echo "$geo" | awk '/Absolute upper-left X:/{x=$4} /Absolute upper-left Y:/{y=$4} END{print x","y}')" = 150,50
verificar "título da janela principal" \
  test "$(xprop -id "$w" _NET_WM_NAME | sed 's/.*= "//; s/"$//')" = "Zelvo — monitor de promoções"
verificar "tamanho mínimo 720×480" minimo_720x480 "$w"
"$py" "$aqui/fechar.py" "$w"
verificar_em 5 "fechar a janela principal só a esconde" invisivel "$PRINCIPAL"
verificar "o programa segue na bandeja depois de fechar a janela" kill -0 "$pid"
clicar "Abrir"
verificar_em 10 "Abrir mostra de novo a janela fechada" visivel "$PRINCIPAL"

ordenar "$pid" "contador 3"
esperar 5 condicao 'test "$(titulo_bandeja)" = "Zelvo — 3 alertas não lidos"'
j=$(ler_bandeja)
verificar "selo: título da bandeja com 3 não lidos" test "$(campo "$j" 'd["Title"]')" = "Zelvo — 3 alertas não lidos"
verificar "selo: ícone da bandeja com 3 ($(campo "$j" 'd["IconName"]'))" \
  test "$(campo "$j" 'd["IconName"]')" != "$(basename "$icone" .png)"
verificar "selo: arquivo do ícone com 3 existe" test -s "$(campo "$j" 'd["IconThemePath"] + "/" + d["IconName"] + ".png"')"
# The window badge is 16 px in the icon's lower-right corner; (2, 8) inside it is red disc.
verificar "selo: ícone da janela com o disco vermelho" test "$(pixel_icone "$w" 18 24)" = ffd92d20
ordenar "$pid" "contador 0"
esperar 5 condicao 'test "$(titulo_bandeja)" = "Zelvo — monitorando"'
verificar "contador 0: ícone simples na bandeja" test "$(campo "$(ler_bandeja)" 'd["IconName"]')" = "$(basename "$icone" .png)"
verificar "contador 0: ícone da janela sem selo" test "$(pixel_icone "$w" 18 24)" != ffd92d20

link='https://example.invalid/oferta?a=1;b=$(touch /tmp/zelvo-pwned)&c=`id`&d="aspas"&e='"'"'simples'"'"'&f=\x'
ordenar "$pid" "link $link"
esperar 10 test -s "$u/navegador.args"
verificar "link: o navegador recebe um só argumento" test "$(head -1 "$u/navegador.args" 2>/dev/null)" = 1
verificar "link: o endereço chega intacto" test "$(sed -n 2p "$u/navegador.args" 2>/dev/null)" = "$link"
verificar "link: nada foi executado" test ! -e /tmp/zelvo-pwned

# A second launch, with --minimizado too, brings the first one's window forward and exits 0.
xdotool windowunmap --sync "$w" 2>/dev/null
"$teste" --minimizado >"$u/segunda.out" 2>"$u/segunda.err"
rc=$?
verificar "segunda instância sai com 0 ($rc)" test "$rc" -eq 0
verificar_em 5 "segunda instância mostra a janela da primeira" visivel "$PRINCIPAL"
verificar "segunda instância não cria ícone próprio" test "$(wc -l <"$u/itens")" -eq 1

clicar "Sair"
wait "$pid"
rc=$?
verificar "Sair encerra com status 0 ($rc)" test "$rc" -eq 0

mkdir -p "$u/pasta.db"
: >"$u/itens"
ZELVO_DB=$u/pasta.db "$teste" --minimizado >"$u/banco.out" 2>"$u/banco.err" &
fechar_dialogo $!
verificar "banco que não abre: status diferente de 0 depois do diálogo ($rc)" test "$rc" != 0
verificar "banco que não abre: o erro do banco no stderr" grep -q 'falha ao iniciar' "$u/banco.err"
verificar "banco que não abre: nenhum ícone na bandeja" test ! -s "$u/itens"
parar_vigia

# The indicator finds the watcher before its own bus connection: it would never register.
novo_usuario corrida
iniciar_vigia || falha "a bandeja de teste não subiu"
nome_prog=corrida
iniciar corrida "$teste" --minimizado --indicador-perde-a-corrida
exigir_em 15 "corrida perdida: o ícone se registra mesmo assim" test -s "$u/itens"
verificar "corrida perdida: o programa refez o ícone" grep -q 'criando-o de novo' "$u/corrida.err"
verificar "corrida perdida: um só registro" test "$(wc -l <"$u/itens")" -eq 1
verificar "corrida perdida: título do ícone" test "$(campo "$(ler_bandeja)" 'd["Title"]')" = "Zelvo — monitorando"
verificar_em 10 "corrida perdida: o programa vê a bandeja" bandeja_diz presente
kill -TERM "$pid"
wait "$pid"
parar_vigia

# --- no tray: a window program until a tray shows the icon ------------------------------------
# A stand-in window manager tells a minimised window from a hidden one.
"$py" "$aqui/gerente.py" >"$tmp/gerente.log" 2>&1 &
gerente=$!
esperar 10 grep -q pronto "$tmp/gerente.log" || falha "o gerente de janelas de teste não subiu"

novo_usuario sem_vigia
nome_prog=sem_vigia
iniciar sem_vigia "$teste" --minimizado
verificar_em 20 "sem serviço de bandeja: --minimizado minimiza a janela" principal_iconica
verificar "sem serviço de bandeja: o programa sabe que não há bandeja" bandeja_diz ausente
"$teste" --minimizado >"$u/segunda.out" 2>"$u/segunda.err"
verificar_em 5 "sem serviço de bandeja: uma segunda abertura mostra a janela minimizada" \
  visivel "$PRINCIPAL"
esperar 30 grep -q 'zelvo: pintada' "$u/sem_vigia.err"
import -window root "$saida/sem_bandeja.png"
w=$(janela "$PRINCIPAL")
"$py" "$aqui/fechar.py" "$w"
verificar_em 5 "sem serviço de bandeja: fechar minimiza a janela" iconica "$w"
verificar "sem serviço de bandeja: o programa segue" kill -0 "$pid"
"$teste" --minimizado >"$u/segunda.out" 2>"$u/segunda.err"
verificar_em 5 "sem serviço de bandeja: uma segunda abertura traz a janela de volta" \
  visivel "$PRINCIPAL"
kill -TERM "$pid"
wait "$pid"

novo_usuario sem_hospedeiro
iniciar_vigia --sem-hospedeiro || falha "a bandeja de teste não subiu"
nome_prog=sem_hospedeiro
iniciar sem_hospedeiro "$teste" --minimizado
verificar_em 20 "serviço sem hospedeiro: --minimizado minimiza a janela" principal_iconica
verificar "serviço sem hospedeiro: o programa sabe que não há bandeja" bandeja_diz ausente
verificar "serviço sem hospedeiro: o ícone se registra mesmo assim" test -s "$u/itens"
bandeja meio
verificar_em 5 "serviço sem hospedeiro: o clique do meio mostra a janela minimizada" \
  visivel "$PRINCIPAL"
w=$(janela "$PRINCIPAL")
"$py" "$aqui/fechar.py" "$w"
verificar_em 5 "serviço sem hospedeiro: fechar minimiza a janela" iconica "$w"
bandeja meio
verificar_em 5 "clique do meio no ícone restaura a janela" visivel "$PRINCIPAL"
# A tray that starts after the program: the tray behaviour comes back.
bandeja hospedar
verificar_em 10 "hospedeiro que chega depois: o programa vê a bandeja" bandeja_diz presente
"$py" "$aqui/fechar.py" "$w"
verificar_em 5 "hospedeiro que chega depois: fechar só esconde a janela" retirada "$w"
verificar "hospedeiro que chega depois: o programa segue" kill -0 "$pid"
bandeja meio
verificar_em 5 "clique do meio no ícone mostra a janela escondida" visivel "$PRINCIPAL"
# The tray goes while the window is hidden in it: nothing else would reach the program. It comes
# back minimised, and goes back into the tray when one is there again.
"$py" "$aqui/fechar.py" "$w"
esperar 5 retirada "$w"
parar_vigia
esperar 10 bandeja_diz ausente
verificar_em 10 "bandeja que some: a janela escondida volta minimizada" iconica "$w"
iniciar_vigia || falha "a bandeja de teste não subiu de novo"
esperar 15 bandeja_diz presente
verificar_em 5 "bandeja que volta: a janela minimizada pela perda volta para a bandeja" \
  retirada "$w"
bandeja meio
verificar_em 5 "bandeja que volta: o clique do meio mostra a janela" visivel "$PRINCIPAL"
kill -TERM "$pid"
wait "$pid"
parar_vigia
kill "$gerente" 2>/dev/null
wait "$gerente" 2>/dev/null

# --- a start in the tray before the tray: minimised until a tray shows the icon ----------------
# At login the panel may come up before or after the program. The stand-in window manager logs
# every state it gives a window, in the server's order: a case reads its own lines of that log to
# know that the main window was never mapped other than minimised.
"$py" "$aqui/gerente.py" >"$tmp/gerente.inicio.log" 2>&1 &
gerente=$!
esperar 10 grep -q pronto "$tmp/gerente.inicio.log" || falha "o gerente de janelas de teste não subiu"
marca=1

novo_usuario xembed_antes
nome_prog=xembed_antes
iniciar_xembed || falha "a bandeja XEmbed não subiu"
marcar_log
iniciar xembed_antes "$teste" --minimizado
verificar_em 20 "bandeja XEmbed já de pé: o ícone entra nela" bandeja_diz presente
verificar_em 10 "bandeja XEmbed já de pé: a janela fica escondida na bandeja" principal_retirada
verificar "bandeja XEmbed já de pé: a janela nunca aparece sem estar minimizada" nunca_normal
# The icon docks a moment after the program asks: minimised meanwhile, the window would flash a
# taskbar button.
verificar "bandeja XEmbed já de pé: a janela nunca é minimizada" nunca_no_estado iconica
kill -TERM "$pid"
wait "$pid"
parar_xembed

novo_usuario xembed_depois
nome_prog=xembed_depois
marcar_log
iniciar xembed_depois "$teste" --minimizado
verificar_em 20 "bandeja XEmbed que chega depois: antes dela a janela fica minimizada" \
  principal_iconica
iniciar_xembed || falha "a bandeja XEmbed não subiu"
verificar_em 20 "bandeja XEmbed que chega depois: o ícone entra nela" bandeja_diz presente
verificar_em 10 "bandeja XEmbed que chega depois: a janela vai para a bandeja" principal_retirada
verificar "bandeja XEmbed que chega depois: a janela nunca aparece sem estar minimizada" nunca_normal
kill -TERM "$pid"
wait "$pid"
parar_xembed

novo_usuario vigia_depois
nome_prog=vigia_depois
marcar_log
iniciar vigia_depois "$teste" --minimizado
verificar_em 20 "serviço de bandeja que chega depois: antes dele a janela fica minimizada" \
  principal_iconica
iniciar_vigia || falha "a bandeja de teste não subiu"
verificar_em 20 "serviço de bandeja que chega depois: o ícone se registra" bandeja_diz presente
verificar_em 10 "serviço de bandeja que chega depois: a janela vai para a bandeja" \
  principal_retirada
verificar "serviço de bandeja que chega depois: a janela nunca aparece sem estar minimizada" nunca_normal
bandeja meio
verificar_em 5 "serviço de bandeja que chega depois: o clique do meio mostra a janela" \
  visivel "$PRINCIPAL"
kill -TERM "$pid"
wait "$pid"
parar_vigia

# Restored from the taskbar before the tray comes: the user has it, the tray does not take it.
novo_usuario restaurada
nome_prog=restaurada
iniciar restaurada "$teste" --minimizado
esperar 20 principal_iconica
w=$(janela "$PRINCIPAL")
xdotool windowmap "$w"
esperar 5 visivel "$PRINCIPAL"
iniciar_vigia || falha "a bandeja de teste não subiu"
esperar 20 bandeja_diz presente
# The window moves, if at all, where the program learns of the tray; the orders come after.
ordenar "$pid" "contador 0"
verificar "janela restaurada antes da bandeja: fica na tela" visivel "$PRINCIPAL"
kill -TERM "$pid"
wait "$pid"
parar_vigia
kill "$gerente" 2>/dev/null
wait "$gerente" 2>/dev/null

# --- the pop-up: corner, type and states, grows, shrinks, hides -------------------------------
# From here to the end of the web process's case, the pop-up is watched wherever it is mapped.
iniciar_mapeadas || falha "o vigia das janelas mapeadas não subiu"
novo_usuario popup
nome_prog=popup
iniciar popup "$teste" --minimizado --popup-teste=popup.html
esperar_pronto popup
verificar "sem alertas, não há pop-up" test -z "$(janela "$POPUP")"
ordenar "$pid" "popup 1"
esperar 15 condicao 'test "$(relatos popup)" -ge 1'
p=$(janela "$POPUP")
verificar_em 5 "pop-up: aparece, posto pela página" popup_posto 0
g=$(geometria "$p")
verificar "pop-up: 1 linha → 380×80 no canto (886,706): $g" test "$g" = 886,706,380,80
verificar "pop-up: a página tem viewport 380 de largura" \
  test "$(sed -n 's/^zelvo-teste: popup //p' "$u/popup.err" | head -1 | "$py" -c 'import json,sys; print(json.load(sys.stdin)["largura"])')" = 380
tipo=$(xprop -id "$p" _NET_WM_WINDOW_TYPE)
verificar "pop-up: tipo notificação" grep -q _NET_WM_WINDOW_TYPE_NOTIFICATION <<<"$tipo"
estados=$(xprop -id "$p" _NET_WM_STATE)
for e in ABOVE SKIP_TASKBAR SKIP_PAGER; do
  verificar "pop-up: estado $e" grep -q "_NET_WM_STATE_$e" <<<"$estados"
done
verificar "pop-up: sem decoração" sem_decoracao "$p"
verificar "pop-up: não toma o foco ao aparecer" test "$(xdotool getwindowfocus 2>/dev/null)" != "$p"
ordenar "$pid" "popup 2"
esperar 10 condicao 'test "$(relatos popup)" -ge 2'
verificar_em 5 "pop-up: 3 linhas → cresce para 380×144 em (886,642)" \
  condicao 'test "$(geometria "$p")" = 886,642,380,144'
import -window root "$saida/popup_teste.png"
ordenar "$pid" "fechar"
verificar_em 5 "pop-up: some ao fechar" invisivel "$POPUP"
ordenar "$pid" "popup 1"
esperar 10 condicao 'test "$(relatos popup)" -ge 3'
esperar 5 visivel "$POPUP"
verificar_em 5 "pop-up: volta com só a linha nova e encolhe para 380×80" \
  condicao 'test "$(geometria "$p")" = 886,706,380,80'
"$py" "$aqui/fechar.py" "$p"
verificar_em 5 "pop-up: o pedido de fechar só o esconde" invisivel "$POPUP"
kill -TERM "$pid"
wait "$pid"

# --- the real pop-up once the pointer has been on it --------------------------------------------
# Hidden under the pointer (✕, Abrir oferta) or redrawn under it, the pop-up must still close by
# itself once the pointer is elsewhere, and no sooner than its full time: 12 s after the later of
# the pointer's leaving and the new alert. The pointer goes into the program's own main window, or
# to the bare desktop.
novo_usuario ponteiro
nome_prog=ponteiro
iniciar ponteiro "$teste"
esperar 20 visivel "$PRINCIPAL"
esperar_pronto ponteiro
esperar 30 grep -q 'zelvo: pintada' "$u/ponteiro.err"
# Points of the pop-up, from its right edge when X is negative: its ✕, the first item's "Abrir
# oferta" and that item's title.
declare -A ponto_popup=([✕]="-25 23" [Abrir oferta]="-63 89" [repousa]="84 57")
declare -A ponto_tela=([principal]="400 300" [área de trabalho]="50 400")
declare -A linhas_popup=([1]="1 linha" [3]="3 linhas" [4]="3 linhas e +1")
# Alerts before the new one ("popup N": 4 shows 3 lines and "+1"), what the pointer does, where
# it goes.
casos_ponteiro=(
  "1|✕|principal"
  "3|Abrir oferta|principal"
  "4|✕|principal"
  "4|Abrir oferta|principal"
  "1|repousa|área de trabalho"
  "3|repousa|principal"
  "3|repousa|área de trabalho"
  "4|repousa|principal"
)
i=0
for caso in "${casos_ponteiro[@]}"; do
  IFS='|' read -r n acao destino <<<"$caso"
  i=$((i + 1))
  d="pop-up real (${linhas_popup[$n]}, $acao, $destino)"
  captura=
  xdotool mousemove --sync ${ponto_tela[área de trabalho]}
  ordenar "$pid" "fechar"
  esperar 5 invisivel "$POPUP"
  postos=$(relatos posto)
  ordenar "$pid" "popup $n"
  if ! esperar 15 popup_posto "$postos"; then
    falha "$d: o pop-up não foi posto pela página"
    continue
  fi
  apontar_popup ${ponto_popup[$acao]}
  if [ "$acao" = repousa ]; then
    # Drawn again under the pointer: placed again.
    postos=$(relatos posto)
    ordenar "$pid" "popup 1"
    verificar_em 15 "$d: o alerta novo redesenha o pop-up sob o ponteiro" popup_posto "$postos"
    import -window root "$saida/ponteiro.$i.antes.png"
    t0=$(date +%s%N)
    xdotool mousemove --sync ${ponto_tela[$destino]}
  else
    xdotool click 1
    verificar_em 5 "$d: o clique fecha o pop-up" invisivel "$POPUP"
    xdotool mousemove --sync ${ponto_tela[$destino]}
    t0=$(date +%s%N)
    ordenar "$pid" "popup 1"
    esperar 30 visivel "$POPUP"
    import -window root "$saida/ponteiro.$i.antes.png" &
    captura=$!
  fi
  # The clock was read before what starts the countdown, however late this script sees the
  # pop-up come and go: a sound pop-up is never gone in less than its full time.
  esperar 40 invisivel "$POPUP"
  ms=$((($(date +%s%N) - t0) / 1000000))
  verificar "$d: o pop-up some sozinho, não antes de 12 s ($ms ms)" \
    condicao 'invisivel "$POPUP" && test "$ms" -ge 12000'
  [ -n "$captura" ] && wait "$captura"
  import -window root "$saida/ponteiro.$i.depois.png"
done
kill -TERM "$pid"
wait "$pid"

# --- the web process ends: the pop-up hides, both pages load again ---------------------------
# The engine's one web process serves both pages. It is killed while a pop-up shows, twice in a
# row: each time the pop-up must go, with its queue emptied, the main page load again and answer,
# and the next alert bring a pop-up whose page answers too.
novo_usuario processo_web
nome_prog=processo_web
iniciar processo_web "$teste" --minimizado --pagina-teste=recarga.html --popup-teste=popup.html
esperar_pronto processo_web
exigir_em 15 "processo web: a página de teste carregou" \
  grep -q 'zelvo-teste: carregada' "$u/processo_web.err"
for volta in 1 2; do
  d="processo web ($volta)"
  n=$(relatos popup)
  postos=$(relatos posto)
  ordenar "$pid" "popup 1"
  exigir_em 20 "$d: o pop-up aparece" popup_novo
  web=$(processos_web)
  exigir "$d: o programa tem um processo web ($web)" test -n "$web"
  carregadas=$(relatos carregada)
  fins=$(grep -c 'processo web da janela main' "$u/processo_web.err")
  kill -KILL $web
  verificar_em 20 "$d: o pop-up some quando o processo web morre" invisivel "$POPUP"
  verificar "$d: o programa segue" kill -0 "$pid"
  verificar "$d: o motivo vai para o stderr" \
    test "$(grep -c 'processo web da janela main travou' "$u/processo_web.err")" -gt "$fins"
  verificar_em 20 "$d: a página principal carrega de novo" mais_relatos carregada "$carregadas"
  n=$(relatos resposta_status)
  ordenar "$pid" "emitir main teste-status"
  esperar 10 mais_relatos resposta_status "$n"
  verificar "$d: a página principal responde status de novo" \
    test "$(campo "$(ultimo_relato resposta_status)" 'd.get("banco")' 2>/dev/null)" = "$ZELVO_DB"
  verificar "$d: um processo web novo" processo_novo
  n=$(relatos popup)
  postos=$(relatos posto)
  ordenar "$pid" "popup 1"
  verificar_em 20 "$d: o alerta seguinte mostra o pop-up, e a página dele o desenha" popup_novo
  verificar "$d: só com a linha nova (a fila foi esvaziada)" \
    test "$(campo "$(ultimo_relato popup)" 'd.get("itens")' 2>/dev/null)" = 1
  verificar "$d: no canto, 380×80" test "$(geometria "$(janela "$POPUP")")" = 886,706,380,80
  ordenar "$pid" "emitir alerta teste-fechar"
  verificar_em 10 "$d: a página do pop-up responde (pede para fechar e ele some)" invisivel "$POPUP"
done
kill -TERM "$pid"
wait "$pid"
parar_mapeadas
verificar "pop-up: seguido em $(grep -c '^dentro' "$tmp/mapeadas.log") lugares enquanto mapeado" \
  grep -q '^dentro' "$tmp/mapeadas.log"
fora=$(grep -m1 '^fora' "$tmp/mapeadas.log")
verificar "pop-up: nunca mapeado fora da área de trabalho${fora:+ ($fora)}" test -z "$fora"

# --- the bridge through a test page -----------------------------------------------------------
novo_usuario ponte
nome_prog=ponte
t0=$(date +%s%3N)
iniciar ponte "$teste" --pagina-teste=ponte.html
# The page reports once it has tried the bridge; its start takes long on loaded cores.
esperar 60 grep -q 'zelvo-teste: navegacao' "$u/ponte.err"
r=$(sed -n 's/^zelvo-teste: ponte //p' "$u/ponte.err")
if [ -z "$r" ]; then
  falha "ponte: a página de teste não relatou"
else
  verificar "ponte: resposta de um comando, JSON intacto" \
    test "$(campo "$r" 'd["resposta"] == {"a": [1, "dois", {"tres": None}], "b": "é\"\\"}')" = True
  verificar "ponte: resposta dada de outra thread chega à página" \
    test "$(campo "$r" 'd["eco_de_outra_thread"]')" = "{'n': 7}"
  verificar "ponte: comando inexistente rejeitado com texto simples" \
    test "$(campo "$r" 'd["rejeicao"] + "|" + d["rejeicao_tipo"]')" = "Command nao_existe not found|string"
  verificar "ponte: rejeição com o texto exato do back end" \
    test "$(campo "$r" 'd["falha"] + "|" + d["falha_tipo"]')" = 'não foi: "x"|string'
  verificar "ponte: listen resolve numa função" test "$(campo "$r" 'd["desligar"]')" = function
  verificar "ponte: evento com carga hostil chega intacto" \
    test "$(campo "$r" 'str(d["evento_intacto"]) + d["evento_nome"]')" = Trueteste-evento
  verificar "ponte: a carga não virou código" test "$(campo "$r" 'd["injetado"]')" = nao
  verificar "ponte: script inline bloqueado" test "$(campo "$r" 'd["inline"]')" = bloqueado
  verificar "ponte: o comando lojas responde as 14 lojas" test "$(campo "$r" 'd["lojas"]')" = 14
  verificar "ponte: abrir_link recusa o que não é http(s), com o texto do comando" \
    test "$(campo "$r" 'd["link_recusado"]')" = "link recusado: javascript:alert(1)"
  verificar "ponte: abrir_link pela página chega ao navegador como um argumento intacto" \
    test "$(campo "$r" 'd["link"]')|$(head -1 "$u/navegador.args" 2>/dev/null)|$(sed -n 2p "$u/navegador.args" 2>/dev/null)" = \
    'aberto|1|https://example.invalid/o?a=1;b=$(touch${IFS}/tmp/zelvo-pwned)&c=`id`&d="aspas"&e='"'"'simples'"'"'&f=\x'
fi
verificar "ponte: navegação para fora recusada (a página continua)" \
  grep -q 'zelvo-teste: navegacao {"ainda_aqui":"zelvo://app/teste/ponte.html"}' "$u/ponte.err"
verificar "ponte: nenhuma janela nova" test "$("$py" "$janelas_py" achar . 2>/dev/null | xargs -r -n1 xprop _NET_WM_PID -id 2>/dev/null | grep -c "= $pid$")" -le 3
kill -TERM "$pid"
wait "$pid"

# --- automation: WebKitWebDriver drives the test program started with its flag -----------------
novo_usuario automacao
porta=$(( 20000 + RANDOM % 20000 ))
WebKitWebDriver --port="$porta" >"$u/driver.log" 2>&1 &
driver=$!
esperar 10 "$py" -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$porta/status', timeout=1)"
a=$(timeout 120 "$py" "$aqui/automacao.py" "$porta" "$teste" 2>"$u/automacao.err")
[ -n "$a" ] || a="{}"
verificar "automação: sessão aberta no programa, na página principal ($a)" \
  test "$(campo "$a" 'd.get("url")')" = "zelvo://app/index.html"
verificar "automação: a ponte responde pela página" test "$(campo "$a" 'd.get("lojas")')" = 14
verificar "automação: a sessão termina e o programa sai" test "$(campo "$a" 'd.get("fim")')" = True
kill "$driver" 2>/dev/null
wait "$driver" 2>/dev/null

# --- no session bus: the lock keeps a second process out --------------------------------------
novo_usuario sem_barramento
nome_prog=primeiro
env -u DBUS_SESSION_BUS_ADDRESS "$teste" --minimizado >"$u/primeiro.out" 2>"$u/primeiro.err" &
pid=$!
esperar_pronto primeiro
env -u DBUS_SESSION_BUS_ADDRESS "$teste" --minimizado >"$u/segundo.out" 2>"$u/segundo.err" &
fechar_dialogo $!
verificar "sem barramento: o segundo mostra um diálogo e sai com 0 depois dele ($rc)" test "$rc" = 0
textos=$(sed -n 's/^zelvo-teste: falha //p' "$u/segundo.err" | head -1)
verificar "sem barramento: o diálogo diz o que a linha diz (${textos:-nada})" \
  test "$(campo "${textos:-[]}" 'd[0] if d else ""')" = "$(sed -n 's/^zelvo: \(.*já está aberto.*\)/\1/p' "$u/segundo.err")"
verificar "sem barramento: o segundo diz uma linha no stderr" grep -q 'já está aberto' "$u/segundo.err"
verificar "sem barramento: o primeiro continua" kill -0 "$pid"
verificar "sem barramento: nenhum barramento próprio iniciado" test -z "$(pgrep -u "$(id -u)" -f 'dbus-daemon.*--autolaunch' 2>/dev/null)"
kill -TERM "$pid"
wait "$pid"

# --- a runtime folder that others may write: its bus is not the program's ----------------------
# Another account that may write the session's runtime folder can run a bus at its "bus" and, were
# the program to register there, quit it. The program says why it passes the folder over, keeps
# its lock and icons in a folder of its own and takes no bus but the session's.
novo_usuario execucao_aberta
chmod 1777 "$u/run"
dbus-daemon --session --address="unix:path=$u/run/bus" --nofork --nopidfile >"$u/bus.log" 2>&1 &
alheio=$!
esperar 10 test -S "$u/run/bus"
nome_prog=execucao_aberta
env -u DBUS_SESSION_BUS_ADDRESS "$teste" --minimizado >"$u/execucao_aberta.out" 2>"$u/execucao_aberta.err" &
pid=$!
esperar_pronto execucao_aberta
verificar "pasta de execução aberta: o programa diz por que não a usa" grep -qF \
  "zelvo: a pasta de execução $u/run (XDG_RUNTIME_DIR) não é só deste usuário: tem o modo 1777, e não 0700; os arquivos de execução ficam em $u/cache/br.com.zelvo" \
  "$u/execucao_aberta.err"
dono=$(gdbus call --address "unix:path=$u/run/bus" --dest org.freedesktop.DBus \
  --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner br.com.zelvo 2>&1)
verificar "pasta de execução aberta: o programa não está no barramento de lá ($dono)" test "$dono" = "(false,)"
verificar "pasta de execução aberta: trava e ícones na pasta própria" \
  test -f "$u/cache/br.com.zelvo/instancia.lock" -a -f "$u/cache/br.com.zelvo/icones/zelvo-bandeja-0.png"
verificar "pasta de execução aberta: nada do programa na pasta de lá" test ! -e "$u/run/br.com.zelvo"
kill -TERM "$pid"
wait "$pid"
kill "$alheio"
wait "$alheio" 2>/dev/null

# --- a start that fails: the error in a dialog and on stderr --------------------------------------
# Started from a launcher or at login nobody reads standard error. The database's folder lies
# under a regular file, which no user, root included, can make a folder in.
novo_usuario falha_inicio
: >"$u/arquivo"
export ZELVO_DB=$u/arquivo/dados/zelvo.db
nome_prog=falha_inicio
iniciar falha_inicio "$teste"
esperar 30 dialogo_ou_fim "$pid"
verificar "falha no início: o diálogo Zelvo aparece e o programa espera por ele" test -n "$(dialogo_de "$pid")"
esperar 5 grep -q '^zelvo-teste: falha ' "$u/falha_inicio.err"
linha=$(sed -n 's/^zelvo: \(falha ao iniciar: .*\)/\1/p' "$u/falha_inicio.err")
textos=$(sed -n 's/^zelvo-teste: falha //p' "$u/falha_inicio.err" | head -1)
verificar "falha no início: uma linha no stderr com o erro do banco ($linha)" \
  test "$(grep -c '^zelvo: ' "$u/falha_inicio.err")" -eq 1 -a -n "$linha"
verificar "falha no início: o diálogo mostra o mesmo texto (${textos:-nada})" \
  test "$(campo "${textos:-[]}" 'd[0] if d else ""')" = "$linha"
fechar_dialogo "$pid"
verificar "falha no início: fechado o diálogo, o programa sai com 1 ($rc)" test "$rc" = 1

# --- a store damaged inside: the start's dialog names the file and says so -----------------------
# 8 KiB overwritten in the middle of a store with alerts. The file still opens, and would take new
# alerts while the list showed none of the old ones.
novo_usuario danificado
sqlite3 "$ZELVO_DB" "
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, texto, criado_em)
SELECT 1, 'produto:' || i, 19990, 'Fone ' || i, 'motivo', 'amazon', 'https://t.me/promocoes/' || i,
       '@promocoes', printf('Fone de ouvido por R\$ 199,90 %0360d', i), '2026-03-01T12:00:00Z'
FROM n;
PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
"$py" -c "
import os, sys
with open(sys.argv[1], 'r+b') as f:
    f.seek(os.path.getsize(sys.argv[1]) // 2)
    f.write(bytes(range(256)) * 32)" "$ZELVO_DB"
nome_prog=danificado
iniciar danificado "$teste"
esperar 30 dialogo_ou_fim "$pid"
esperar 5 grep -q '^zelvo-teste: falha ' "$u/danificado.err"
textos=$(sed -n 's/^zelvo-teste: falha //p' "$u/danificado.err" | head -1)
verificar "banco danificado: o diálogo nomeia o arquivo e diz que está danificado (${textos:-nada})" \
  test "$(campo "${textos:-[]}" 'd[0] if d else ""')" = "falha ao iniciar: banco: $ZELVO_DB: o arquivo do banco está danificado (database disk image is malformed)"
fechar_dialogo "$pid"
verificar "banco danificado: fechado o diálogo, o programa sai com 1 ($rc)" test "$rc" = 1

# --- quitting without a tray: the application's quit action and Ctrl+Q ----------------------------
# GNOME's dash and overview quit a program through its exported app.quit, found through the
# window's properties; elsewhere Ctrl+Q in the main window, even while the page has the keyboard.
novo_usuario sair
nome_prog=sair
iniciar sair "$teste"
esperar 20 visivel "$PRINCIPAL"
esperar 10 bandeja_diz ausente
w=$(janela "$PRINCIPAL")
nome_bus=$(propriedade_x "$w" _GTK_UNIQUE_BUS_NAME)
objeto=$(propriedade_x "$w" _GTK_APPLICATION_OBJECT_PATH)
verificar "sair: a janela leva o nome único do programa no barramento ($nome_bus)" grep -q '^:[0-9.]*$' <<<"$nome_bus"
verificar "sair: a janela leva o caminho do aplicativo ($objeto)" test "$objeto" = /br/com/zelvo
gdbus call --session --dest "$nome_bus" --object-path "$objeto" \
  --method org.gtk.Actions.Activate quit '[]' '{}' >"$u/gdbus.out" 2>&1
verificar_em 10 "sair: org.gtk.Actions.Activate(quit) encerra o programa" terminou "$pid"
terminou "$pid" || kill -TERM "$pid"
wait "$pid"
rc=$?
verificar "sair: pela ação quit, status 0 ($rc)" test "$rc" -eq 0

novo_usuario ctrl_q
nome_prog=ctrl_q
iniciar ctrl_q "$teste" --pagina-teste=teclado.html
esperar 20 visivel "$PRINCIPAL"
esperar 30 grep -q 'zelvo: pintada' "$u/ctrl_q.err"
w=$(janela "$PRINCIPAL")
xdotool windowfocus --sync "$w"
xdotool key a
verificar_em 10 "Ctrl+Q: a página tem o teclado (a tecla a chega a ela)" \
  grep -q 'zelvo-teste: tecla "a"' "$u/ctrl_q.err"
xdotool key ctrl+q
verificar_em 10 "Ctrl+Q com a página no teclado encerra o programa" terminou "$pid"
verificar "Ctrl+Q: a tecla não chega à página" test -z "$(grep 'zelvo-teste: tecla "ctrl+q"' "$u/ctrl_q.err")"
terminou "$pid" || kill -TERM "$pid"
wait "$pid"
rc=$?
verificar "Ctrl+Q: status 0 ($rc)" test "$rc" -eq 0

# --- the installed program has no automation flag ------------------------------------------------
# Only the test program lets WebKitWebDriver in; to the installed one --automacao is one more
# argument of a second launch, which only brings the main window forward.
novo_usuario sem_automacao
iniciar sem_automacao "$prog"
esperar 20 visivel "$PRINCIPAL"
w=$(janela "$PRINCIPAL")
xdotool windowunmap --sync "$w" 2>/dev/null
timeout 30 "$prog" --automacao >"$u/segunda.out" 2>"$u/segunda.err"
rc=$?
verificar "--automacao no programa instalado: a segunda abertura sai com 0 ($rc)" test "$rc" -eq 0
verificar_em 5 "--automacao no programa instalado: traz a janela da primeira" visivel "$PRINCIPAL"
verificar "--automacao no programa instalado: uma só janela principal" \
  test "$("$py" "$janelas_py" achar "$PRINCIPAL" | xargs -r -n1 xprop _NET_WM_PID -id 2>/dev/null | grep -c '= ')" -eq 1
verificar "--automacao no programa instalado: a primeira continua" kill -0 "$pid"
kill -TERM "$pid"
wait "$pid"

# --- a sound through a test ALSA device that writes to a file ---------------------------------
novo_usuario som
cat >"$u/.asoundrc" <<FIM
pcm.!default {
  type file
  slave.pcm "null"
  file "$u/som.raw"
  format "raw"
}
FIM
# The device's file is made when the sound starts and closed when it ends: nothing is written
# to it after that.
som_tocado() {
  local f
  test -e "$u/som.raw" || return 1
  for f in /proc/"$pid"/fd/*; do
    [ "$(readlink "$f")" = "$u/som.raw" ] && return 1
  done
  return 0
}
nome_prog=som
iniciar som "$teste" --minimizado
esperar_pronto som
ordenar "$pid" "wav plim $u/plim.wav" "som plim"
verificar_em 20 "som: o programa toca e larga o dispositivo" som_tocado
verificar "som: 27.342 amostras de 16 bits gravadas (54.684 bytes)" \
  test "$(stat -c %s "$u/som.raw" 2>/dev/null)" = 54684
verificar "som: exatamente as amostras embutidas" cmp -s <(tail -c +45 "$u/plim.wav") "$u/som.raw"
verificar "som: nenhuma mensagem do ALSA" test -z "$(grep -i 'alsa' "$u/som.err")"
kill -TERM "$pid"
wait "$pid"

# --- the real pages: start to first paint, memory with both windows, screenshots ---------------
# Reported, not asserted.
novo_usuario medidas
nome_prog=medidas
iniciar_vigia
t0=$(date +%s%3N)
iniciar medidas "$teste"
esperar 30 grep -q 'zelvo: pintada' "$u/medidas.err"
t1=$(sed -n 's/^zelvo: pintada //p' "$u/medidas.err" | head -1)
esperar_pronto medidas
ordenar "$pid" "popup 2"
esperar 15 visivel "$POPUP"
sleep 2
pss=0
for p in $(arvore "$pid"); do
  k=$(awk '/^Pss:/{print $2}' "/proc/$p/smaps_rollup" 2>/dev/null)
  pss=$((pss + ${k:-0}))
done
{
  echo "início até a página principal pintada: $((${t1:-0} - t0)) ms"
  echo "PSS da árvore de processos com as duas janelas: $((pss / 1024)) MiB ($(arvore "$pid" | wc -l) processos)"
} | tee "$saida/medidas.txt"
import -window root "$saida/tela.png"
w=$(janela "$PRINCIPAL")
[ -n "$w" ] && import -window "$w" "$saida/principal.png"
convert "$saida/tela.png" -crop 420x260+860+540 +repage "$saida/popup.png"
ordenar "$pid" "contador 12"
"$py" "$aqui/bandeja.py" mostrar "$u/itens" >"$u/mostrar.log" 2>&1 &
mostrar=$!
esperar 10 grep -q 'menu desenhado' "$u/mostrar.log"
sleep 0.5
import -window root "$saida/bandeja.png"
kill "$mostrar" "$vigia" 2>/dev/null
clicar "Sair"
wait "$pid"

echo "falhas: $falhas"
[ "$falhas" -eq 0 ]
