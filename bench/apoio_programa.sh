# Sourced by the benchmarks that run the whole program (memoria_programa.sh, piso_programa.sh).

# em_sessao_de_medida PREFIXO SCRIPT ARGS...: outside the session, starts Xvfb and a private
# session bus, runs SCRIPT ARGS again inside them, its output as it comes and its errors in a file,
# and exits with its status; the temporary folder /tmp/PREFIXO.* goes when the run passed, or is
# named. Inside, only sets `tmp`.
em_sessao_de_medida() {
  local prefixo=$1 rc
  shift
  if [ -n "${ZELVO_MEDIR_DENTRO:-}" ]; then
    tmp=$ZELVO_TMP
    return 0
  fi
  tmp=$(mktemp -d "/tmp/$prefixo.XXXXXX")
  iniciar_xvfb "$tmp" || exit 1
  ZELVO_MEDIR_DENTRO=1 ZELVO_TMP=$tmp dbus-run-session -- bash "$@" 2>"$tmp/sessao.err"
  rc=$?
  parar_xvfb
  [ "$rc" -eq 0 ] && rm -rf "$tmp" || echo "registros em $tmp" >&2
  exit "$rc"
}

# arvore PID: the process and all its descendants.
arvore() {
  echo "$1"
  local f
  for f in $(pgrep -P "$1"); do arvore "$f"; done
}

canais_semeados() {
  [ -n "$(sqlite3 "$ZELVO_DB" 'SELECT count(*) FROM canais' 2>/dev/null | grep -v '^0$')" ]
}

# semear_banco PROGRAMA: a fresh user "semente" whose database a first start of PROGRAMA seeded,
# with every channel and the store search then switched off, so that nothing reaches the network.
semear_banco() {
  novo_usuario semente
  "$1" --minimizado >"$u/out" 2>"$u/err" &
  local pid=$!
  esperar 30 canais_semeados
  kill -TERM "$pid"
  wait "$pid"
  sqlite3 "$ZELVO_DB" "UPDATE canais SET ativo=0;
    INSERT INTO config(chave, valor) VALUES('busca_lojas','0')
    ON CONFLICT(chave) DO UPDATE SET valor=excluded.valor;
    PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
}

# semear_200_alertas DATABASE: 200 unread alerts with texts of a real post's length, the WAL
# folded into the file so that a copy of it is whole.
semear_200_alertas() {
  sqlite3 "$1" "
  WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 199)
  INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, texto,
                       criado_em, visto)
  SELECT 1, 'k' || i, 10000 + i, 'Oferta ' || i || ' — Monitor 27 polegadas IPS 144 Hz',
         'preço ≤ R\$ 500,00', 'kabum', 'https://www.kabum.com.br/produto/' || i,
         '@promocoes https://t.me/promocoes/' || i,
         '🔥 Oferta ' || i || char(10) || 'Monitor 27 polegadas IPS 144 Hz, 1 ms, FreeSync' ||
         char(10) || 'De R\$ 1.299,00 por R\$ ' || (100 + i) || ',00 à vista no Pix' ||
         char(10) || '🎟️ Cupom: PROMO' || i || char(10) || 'https://www.kabum.com.br/produto/' || i,
         printf('2026-03-01T12:%02d:%02dZ', i / 60 % 60, i % 60), 0
  FROM n;
  PRAGMA wal_checkpoint(TRUNCATE);" >/dev/null
}
