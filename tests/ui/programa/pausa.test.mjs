// The real program paused while a scan runs: the channels' pages are held unanswered, so the scan
// under way cannot end, yet the button and the status line answer the click at once; once the
// pages come, the scan ends and the watcher stays paused.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { paginaSalva, servirSites } from '../apoio/sites_locais.mjs';
import { esperarAte, iniciarPrograma, PRONTA } from '../apoio/webdriver.mjs';

let soltar;
const paginasSoltas = new Promise((ok) => (soltar = ok));

// Every channel a new database starts with, its preview switched off, answered only when released.
function responder({ sni, caminho }) {
  if (sni === 't.me' && caminho.startsWith('/s/')) {
    return paginasSoltas.then(() => ({ status: 200, corpo: paginaSalva('telegram_sem_previa.html') }));
  }
  return null;
}

let sites;
let programa;
let sessao;

before(async () => {
  sites = await servirSites(responder);
  programa = await iniciarPrograma();
  sessao = programa.sessao;
});

after(async () => {
  soltar();
  if (programa) await programa.encerrar();
  if (sites) await sites.fechar();
});

const CABECALHO = `const b = document.getElementById('btn-pausar'), s = document.getElementById('status');
  return { botao: b.textContent, linha: s.textContent, rodando: statusAtual.rodando, escanear: document.getElementById('btn-escanear').getAttribute('aria-disabled') !== 'true' };`;

describe('the pause during a scan', () => {
  it('shows at once while the scan waits for the channels, and the scan ends paused', async () => {
    await sessao.esperar(PRONTA, 'status line');
    // The first scheduled scan starts a few seconds after the start and waits for the pages.
    await esperarAte(() => sites.pedidos.some((p) => p.caminho.startsWith('/s/')), 'a channel asked for');
    await sessao.esperar(`return statusAtual.rodando === true;`, 'the scan drawn');
    assert.deepEqual(await sessao.rodar(CABECALHO), { botao: 'Pausar', linha: 'Varrendo os canais…', rodando: true, escanear: false });
    await sessao.clicar('#btn-pausar');
    // No page was answered yet: the scan is still under way when the click shows.
    const durante = await sessao.esperar(
      `const h = (() => { ${CABECALHO} })(); return h.botao === 'Retomar' && h.rodando ? h : null;`,
      'the pause shown during the scan',
      15000,
    );
    assert.deepEqual(durante, { botao: 'Retomar', linha: 'Pausado · terminando a varredura em curso', rodando: true, escanear: false });
    await sessao.capturar('pausa-durante-a-varredura');
    soltar();
    const fim = await sessao.esperar(`const h = (() => { ${CABECALHO} })(); return h.rodando ? null : h;`, 'the scan ended');
    assert.equal(fim.botao, 'Retomar');
    assert.match(fim.linha, /^Última varredura há \d+s · 0 canais · .* · pausado$/);
    assert.equal(fim.escanear, true);
    const guardado = await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
      window.__ZELVO__.core.invoke('status').then((s) => fim([s.pausado, s.proxima]), (e) => fim(String(e)));`);
    assert.deepEqual(guardado, [true, null]);
    await sessao.capturar('pausa-depois-da-varredura');
  });
});
