// The real program's scheduled scans held at the channels' pages, which stay unanswered until the
// test releases them, so that the scan under way cannot end. Paused meanwhile, the button and the
// status line answer the click at once; once the pages come, the scan ends and the watcher stays
// paused. Resumed, its next scan leaves the focus where the user put it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { paginaSalva, servirSites } from '../apoio/sites_locais.mjs';
import { esperarAte, iniciarPrograma, PRONTA } from '../apoio/webdriver.mjs';

const TAB = '\uE004';
const ENTER = '\uE007';

function segurarPaginas() {
  let soltar;
  const soltas = new Promise((ok) => (soltar = ok));
  return { soltas, soltar };
}

let paginas = segurarPaginas();

// Every channel a new database starts with, its preview switched off, answered only when released.
function responder({ sni, caminho }) {
  if (sni === 't.me' && caminho.startsWith('/s/')) {
    return paginas.soltas.then(() => ({ status: 200, corpo: paginaSalva('telegram_sem_previa.html') }));
  }
  return null;
}

let sites;
let programa;
let sessao;

// Runs a command of the page from the test, as the tray would have it run, without a press.
const comando = (nome, args) =>
  sessao.rodarAssincrono(
    `const fim = arguments[arguments.length - 1];
    invoke(arguments[0], arguments[1]).then(() => fim(true), (e) => fim(String(e)));`,
    nome,
    args,
  );

before(async () => {
  sites = await servirSites(responder);
  programa = await iniciarPrograma();
  sessao = programa.sessao;
  // At the shortest interval, the scheduled scan after the first comes a minute after it at most.
  await sessao.esperar(PRONTA, 'status line');
  assert.equal(await comando('definir_intervalo', { minutos: 1 }), true);
});

after(async () => {
  paginas.soltar();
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
    paginas.soltar();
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

// The button, the focus and every focus change since they were first counted.
const FOCO = `const b = document.getElementById('btn-escanear');
  return { foco: document.activeElement.id, indisponivel: b.getAttribute('aria-disabled'), opacidade: getComputedStyle(b).opacity,
    focos: window.__focos.splice(0), comandos: window.__comandos.splice(0) };`;

describe('a scheduled scan', () => {
  it('leaves the focus on "Escanear agora", unavailable meanwhile, and fires no focus event', async () => {
    // Paused with no scan under way, the watcher starts none until it is resumed.
    assert.equal(await comando('definir_pausa', { pausado: true }), true);
    await sessao.esperar(`return statusAtual.pausado === true && statusAtual.rodando === false;`, 'paused, no scan');
    paginas = segurarPaginas();
    const pedidos = sites.pedidos.length;
    // The user tabs onto the button; from then on every focus change and every command the page
    // sends is counted.
    await sessao.rodar(`document.getElementById('btn-pausar').focus();`);
    await sessao.teclar(TAB);
    const posto = await sessao.rodar(`window.__focos = [];
      for (const t of ['focusin', 'focusout']) document.addEventListener(t, (ev) => window.__focos.push(t + ' ' + (ev.target.id || ev.target.tagName)), true);
      window.__comandos = [];
      const chamar = invoke;
      invoke = (nome, args) => { window.__comandos.push(nome); return chamar(nome, args); };
      return document.activeElement.id;`);
    assert.equal(posto, 'btn-escanear');
    assert.equal(await comando('definir_pausa', { pausado: false }), true);
    await esperarAte(() => sites.pedidos.length > pedidos, 'the scheduled scan asks for a channel', 90000);
    await sessao.esperar(`return statusAtual.rodando === true;`, 'the scan drawn');
    // The one command counted is the test's own, sent through the page's door.
    assert.deepEqual(await sessao.rodar(FOCO), {
      foco: 'btn-escanear',
      indisponivel: 'true',
      opacidade: '0.55',
      focos: [],
      comandos: ['definir_pausa'],
    });
    await sessao.capturar('foco-durante-a-varredura');
    // Enter and Space on it send nothing while the scan runs.
    await sessao.teclar(ENTER);
    await sessao.teclar(' ');
    assert.deepEqual((await sessao.rodar(FOCO)).comandos, []);
    paginas.soltar();
    const fim = await sessao.esperar(`return statusAtual.rodando ? null : (() => { ${FOCO} })();`, 'the scan ended');
    assert.deepEqual(fim, { foco: 'btn-escanear', indisponivel: null, opacidade: '1', focos: [], comandos: [] });
    await sessao.capturar('foco-depois-da-varredura');
  });
});
