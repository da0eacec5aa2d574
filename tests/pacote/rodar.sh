#!/usr/bin/env bash
# The program as a distribution ships it: the installed files validated, the .deb made by cpack
# from the same rules, its contents and fields checked, and the program unpacked from it started
# under Xvfb and a private session bus. Usage: rodar.sh BUILD_DIR (a configured, built build).
set -uo pipefail

raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:?pasta de build}" && pwd)
aqui=$raiz/tests/pacote
py=/usr/bin/python3
. "$raiz/tests/desktop/sessao.sh"

em_sessao_privada zelvo-pacote "$0" "$build"

lado_png() { file -b "$1" | grep -o '[0-9]* x [0-9]*' | tr -d ' '; }

ICONES=(16 24 32 48 64 128 256)
ARQUIVOS=(./usr/bin/zelvo ./usr/share/applications/br.com.zelvo.desktop
          ./usr/share/metainfo/br.com.zelvo.metainfo.xml)
for l in "${ICONES[@]}"; do ARQUIVOS+=("./usr/share/icons/hicolor/${l}x$l/apps/br.com.zelvo.png"); done

# --- cmake --install into a temporary DESTDIR ------------------------------------------------
inst=$tmp/instalado
DESTDIR=$inst cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1
verificar "cmake --install termina bem" test $? -eq 0
for f in "${ARQUIVOS[@]}"; do verificar "instalado: $f" test -s "$inst/$f"; done
verificar "instalado: o programa é executável" test -x "$inst/usr/bin/zelvo"
desktop=$inst/usr/share/applications/br.com.zelvo.desktop
verificar "desktop-file-validate aceita o lançador ($(desktop-file-validate "$desktop" 2>&1))" \
  test -z "$(desktop-file-validate "$desktop" 2>&1)"
metainfo=$inst/usr/share/metainfo/br.com.zelvo.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >"$tmp/appstream.log" 2>&1
rc=$?
verificar "appstreamcli validate --no-net aceita o metainfo ($(grep -v '^✔' "$tmp/appstream.log" | tr '\n' ' '))" \
  test "$rc" -eq 0
chave() { sed -n "s/^$1=//p" "$desktop"; }
verificar "lançador: Name, Exec, Icon" \
  test "$(chave Name)|$(chave Exec)|$(chave Icon)" = "Zelvo|zelvo|br.com.zelvo"
verificar "lançador: Comment é a descrição do pacote" \
  test "$(chave Comment)" = "Monitor pessoal de promoções na bandeja do sistema"
for l in "${ICONES[@]}"; do
  f=$inst/usr/share/icons/hicolor/${l}x$l/apps/br.com.zelvo.png
  verificar "ícone ${l}x$l é um PNG de ${l}x$l" test "$(lado_png "$f")" = "${l}x$l"
done

# --- the .deb ---------------------------------------------------------------------------------
(cd "$build" && cpack -B "$tmp/deb") >"$tmp/cpack.log" 2>&1
verificar "cpack termina bem" test $? -eq 0
deb=$tmp/deb/zelvo-app_0.1.0_$(dpkg --print-architecture).deb
verificar "pacote gerado: $(basename "$deb")" test -s "$deb"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's,/$,,' >"$tmp/conteudo"
for f in "${ARQUIVOS[@]}"; do verificar "no pacote: $f" grep -qxF "$f" "$tmp/conteudo"; done
verificar "no pacote só arquivos em usr/bin e usr/share ($(grep -v -e '^\./usr/bin' -e '^\./usr/share' -e '^\./usr$' -e '^\.$' "$tmp/conteudo" | tr '\n' ' '))" \
  test -z "$(grep -v -e '^\./usr/bin' -e '^\./usr/share' -e '^\./usr$' -e '^\.$' "$tmp/conteudo")"
verificar "no pacote nenhum programa de teste" test -z "$(grep -e zelvo_teste -e '_test$' "$tmp/conteudo")"
campo() { dpkg-deb -f "$deb" "$1"; }
verificar "Package zelvo-app, Version 0.1.0" test "$(campo Package) $(campo Version)" = "zelvo-app 0.1.0"
verificar "Description: $(campo Description | head -1)" \
  test "$(campo Description | head -1)" = "Monitor pessoal de promoções na bandeja do sistema"
verificar "Recommends: fonts-noto-color-emoji" test "$(campo Recommends)" = fonts-noto-color-emoji
depende=$(campo Depends)
for lib in libgtk-3-0 libwebkit2gtk-4.1-0 libayatana-appindicator3-1 libasound2 libsqlite3-0 libc6; do
  verificar "Depends (dpkg-shlibdeps) tem $lib" grep -qE "(^|, )$lib( |,|$)" <<<"$depende"
done

# --- the unpacked program ----------------------------------------------------------------------
rz=$tmp/raiz
dpkg-deb -x "$deb" "$rz"
prog=$rz/usr/bin/zelvo
verificar "dpkg-deb -x desempacota o programa" test -x "$prog"
novo_usuario usuario

"$prog" >"$u/primeira.out" 2>"$u/primeira.err" &
pid=$!
canais() { test "$(sqlite3 "$ZELVO_DB" 'SELECT count(*) FROM canais' 2>/dev/null || echo 0)" -gt 0; }
esperar 30 canais
verificar "o programa desempacotado abre o banco (canais semeados)" canais
PRINCIPAL='monitor de promo'
esperar 20 visivel "$PRINCIPAL"
verificar "o programa desempacotado mostra a janela principal" visivel "$PRINCIPAL"
w=$(janela "$PRINCIPAL")
classe=$(xprop -id "$w" WM_CLASS 2>/dev/null | sed 's/.*= //; s/.*, "//; s/"$//')
verificar "StartupWMClass do lançador é a classe da janela ($classe)" \
  test "$(chave StartupWMClass)" = "$classe"
verificar "a janela leva o id do aplicativo, o nome do lançador" \
  grep -q '"br.com.zelvo"' <<<"$(xprop -id "$w" _GTK_APPLICATION_ID 2>/dev/null)"

xdotool windowunmap --sync "$w" 2>/dev/null
"$prog" --minimizado >"$u/segunda.out" 2>"$u/segunda.err"
rc=$?
verificar "segunda execução sai com 0 ($rc)" test "$rc" -eq 0
esperar 10 visivel "$PRINCIPAL"
verificar "segunda execução entrega à primeira, que mostra a janela" visivel "$PRINCIPAL"
verificar "a primeira continua rodando" kill -0 "$pid"
kill -TERM "$pid"
wait "$pid"
rc=$?
verificar "SIGTERM encerra com status 0 ($rc)" test "$rc" -eq 0

# --- the start-with-session entry names the installed path, also after an upgrade ---------------
# dpkg puts a new file in place under the running program; the entry must not name the old one.
# Only the test program lets the driver in, so it takes the installed program's place: the entry
# names the file the running program was started from, the same in both.
cp "$build/app/zelvo_teste" "$prog"
porta=$("$py" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
WebKitWebDriver --port="$porta" >"$u/driver.log" 2>&1 &
driver=$!
esperar 10 "$py" -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$porta/status', timeout=1)"
entrada=$XDG_CONFIG_HOME/autostart/br.com.zelvo.desktop
r=$(timeout 120 "$py" "$aqui/inicio_sessao.py" "$porta" "$prog" \
  sh -c 'cp "$1" "$1.novo" && mv "$1.novo" "$1"' substituir "$prog" 2>"$u/inicio.err")
verificar "definir_inicio_windows responde true ($r)" test "$r" = '{"ok": true}'
verificar "a entrada de início com a sessão existe" test -s "$entrada"
verificar "a entrada nomeia o caminho instalado: $(sed -n 's/^Exec=//p' "$entrada" 2>/dev/null)" \
  test "$(sed -n 's/^Exec=//p' "$entrada" 2>/dev/null)" = "\"$prog\" --minimizado"
kill "$driver" 2>/dev/null
wait "$driver" 2>/dev/null

echo "pacote: $falhas falha(s)"
[ "$falhas" -eq 0 ]
