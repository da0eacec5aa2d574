// Pausing or resuming while a scan runs: the scan under way holds the watcher for as long as it
// lasts, yet the button and the status line answer the click at once, and the end of the scan
// keeps what was chosen.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { AGORA, abrirPrincipal, assentar, atras, clicar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

function cabecalho(pagina) {
  return pagina.evaluate(() => ({
    linha: document.getElementById('status').textContent,
    marca: document.getElementById('status').classList.contains('rodando'),
    botao: document.getElementById('btn-pausar').textContent,
    escanear: document.getElementById('btn-escanear').getAttribute('aria-disabled') !== 'true',
  }));
}

describe('the pause while a scan runs', () => {
  const casos = [
    {
      nome: 'paused during a scheduled scan',
      status: { pausado: false, proxima: atras(-120) },
      antes: 'Varrendo os canais…',
      pedido: true,
      durante: { linha: 'Pausado · terminando a varredura em curso', botao: 'Retomar' },
      fim: { linha: 'Última varredura há 0s · 0 canais · nada novo · pausado', botao: 'Retomar' },
    },
    {
      nome: 'resumed during a scan asked for while paused',
      status: { pausado: true },
      antes: 'Pausado · terminando a varredura em curso',
      pedido: false,
      durante: { linha: 'Varrendo os canais…', botao: 'Pausar' },
      fim: { linha: 'Última varredura há 0s · 0 canais · nada novo · próxima em 2 min', botao: 'Pausar' },
      proxima: atras(-120),
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      // The scan is under way and the test alone ends it.
      const r = new Retaguarda({ status: { ...c.status, rodando: true, intervalo_min: 2, ultima: atras(600), canais_ok: 3 } });
      const a = await abrirPrincipal(ref.navegador, r);
      assert.equal((await cabecalho(a.pagina)).linha, c.antes);
      r.esquecerChamadas();
      await clicar(a, '#btn-pausar');
      assert.deepEqual(r.chamadasDe('definir_pausa'), [{ pausado: c.pedido }]);
      assert.deepEqual(await cabecalho(a.pagina), { ...c.durante, marca: true, escanear: false });
      // The watcher's end of the scan carries the stored choice.
      await r.emitir('status', { ...r.statusDoVigia(), rodando: false, ultima: AGORA.toISOString(), canais_ok: 0, proxima: c.proxima ?? null });
      await assentar(a);
      assert.deepEqual(await cabecalho(a.pagina), { ...c.fim, marca: false, escanear: true });
      await fechar(a);
    });
  }
});
