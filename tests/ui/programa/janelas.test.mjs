// The real program's windows, end to end: the start in the tray, the close to the tray and back,
// the pop-up of the test alert, an AI research taken over as a monitor's price ceiling, what a
// screen reader hears of the tabs and of the window's return, and screenshots of every tab in the
// light and the dark palette. Window visibility is read from
// the X server; the tray item is reached over the test bus through a stand-in tray host.
// Run by rodar.sh, which provides the display and the session bus.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as pausa } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';
import { RAIZ } from '../apoio/caminhos.mjs';
import { esperarAte, esperarPrevia, iniciarPrograma, PRONTA } from '../apoio/webdriver.mjs';

// The system's python has the D-Bus and GTK bindings the desktop helpers use.
const PY = '/usr/bin/python3';
const DESKTOP = join(RAIZ, 'tests', 'desktop');
const PRINCIPAL = 'Zelvo — monitor de promoções';
const POPUP = 'Zelvo — alerta';
const ESCAPE = '\uE00C';
const ENTER = '\uE007';


// --- the X server ---------------------------------------------------------------------------

// Not xdotool: its search dies when a window goes away while it reads the tree, and then reports
// none for a window that is there.
function buscar(titulo, soVisiveis) {
  try {
    const args = [join(DESKTOP, 'janelas.py'), 'achar', `^${titulo}$`, ...(soVisiveis ? ['--visiveis'] : [])];
    return execFileSync(PY, args, { encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch {
    return []; // it answers 1 when nothing matches
  }
}

const visivel = (titulo) => buscar(titulo, true).length > 0;

function estadoMapa(janela) {
  const info = execFileSync('xwininfo', ['-id', janela], { encoding: 'utf8' });
  return /Map State: (\S+)/.exec(info)[1];
}

function geometria(janela) {
  const info = execFileSync('xwininfo', ['-id', janela], { encoding: 'utf8' });
  const n = (r) => Number(r.exec(info)[1]);
  return {
    x: n(/Absolute upper-left X:\s+(-?\d+)/),
    y: n(/Absolute upper-left Y:\s+(-?\d+)/),
    largura: n(/Width:\s+(\d+)/),
    altura: n(/Height:\s+(\d+)/),
  };
}

// Asks the window to close as a window manager does when the user clicks its close button.
function fecharComoUsuario(janela) {
  execFileSync(PY, [join(DESKTOP, 'fechar.py'), janela]);
}

// --- the tray -------------------------------------------------------------------------------

// One stand-in tray host for the whole file: every program started here registers its item with
// it, and the newest registration is the running program's.
let vigia;
let itens;

async function iniciarBandeja() {
  const pasta = mkdtempSync(join(tmpdir(), 'zelvo-bandeja-'));
  itens = join(pasta, 'itens');
  writeFileSync(itens, '');
  vigia = spawn(PY, [join(DESKTOP, 'bandeja.py'), 'vigia', itens], { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((ok, erro) => {
    vigia.stdout.on('data', (d) => String(d).includes('pronto') && ok());
    vigia.on('exit', () => erro(new Error('a bandeja de teste não subiu')));
  });
}

const registros = () => readFileSync(itens, 'utf8').split('\n').filter(Boolean).length;
const lerBandeja = () => JSON.parse(execFileSync(PY, [join(DESKTOP, 'bandeja.py'), 'ler', itens], { encoding: 'utf8' }));
const clicarBandeja = (rotulo) => execFileSync(PY, [join(DESKTOP, 'bandeja.py'), 'clicar', itens, rotulo]);

before(iniciarBandeja);
after(() => vigia?.kill());

// --- a screen reader ------------------------------------------------------------------------

// leitor.py, started before what it is asked about: what it answers is what a reader running on
// was told on the accessibility bus. One question at a time.
function iniciarLeitor() {
  const processo = spawn(PY, [join(DESKTOP, 'leitor.py')], { stdio: ['pipe', 'pipe', 'inherit'] });
  const linhas = createInterface({ input: processo.stdout })[Symbol.asyncIterator]();
  let fim = '';
  processo.on('exit', (codigo, sinal) => (fim = `código ${codigo}, sinal ${sinal}`));
  const ler = async () => {
    const { value, done } = await linhas.next();
    if (done) throw new Error('o leitor de tela de teste terminou: ' + fim);
    return value;
  };
  return {
    pronto: ler(),
    async perguntar(pedido) {
      processo.stdin.write(pedido + '\n');
      return JSON.parse(await ler());
    },
    fechar: () => processo.kill(),
  };
}

// --- the fake AI tool -----------------------------------------------------------------------

// A `claude` of our own, first in the program's PATH: logged in by subscription, and a research
// that answers a fixed result, as the AI layer's own tests use it, once the file "segurar" is gone
// from its folder.
function ferramentaFalsa() {
  const pasta = mkdtempSync(join(tmpdir(), 'zelvo-claude-'));
  const resultado = {
    produto: 'Air Fryer',
    preco_alvo: 299.9,
    menor_preco_visto: 289.9,
    preco_tipico: 399,
    confianca: 'media',
    justificativa: 'Boa época para comprar.',
    fontes: [
      { url: 'https://zoom.com.br/p', descricao: 'Zoom', preco: 289.9, quando: 'jan' },
      { url: 'https://buscape.com.br/q', descricao: '', preco: null, quando: null },
    ],
  };
  const envelope = { type: 'result', subtype: 'success', is_error: false, result: 'ok', structured_output: resultado, total_cost_usd: 0.0123 };
  writeFileSync(join(pasta, 'saida'), JSON.stringify(envelope));
  mkdirSync(join(pasta, 'bin'));
  const claude = join(pasta, 'bin', 'claude');
  writeFileSync(
    claude,
    `#!/bin/sh
if [ "$1 $2" = "auth status" ]; then
  echo '{"loggedIn":true,"authMethod":"claude.ai","subscriptionType":"pro","email":"ana@exemplo.com"}'
  exit 0
fi
printf '%s\\n' "$@" > ${pasta}/args
/bin/cat > ${pasta}/stdin
while [ -e ${pasta}/segurar ]; do /bin/sleep 0.05; done
/bin/cat ${pasta}/saida
`,
  );
  chmodSync(claude, 0o755);
  return { pasta, bin: join(pasta, 'bin') };
}

// --- stored alerts, as the watcher would have left them ---------------------------------------

function gravarAlertas(banco, n) {
  const script = `
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], timeout=10)
lojas = ['kabum', 'amazon', 'mercadolivre', 'magalu']
for i in range(int(sys.argv[2])):
    c.execute("INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, texto, criado_em, visto) VALUES (1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        ('k%d' % i, 19990 + 1000 * i, 'Air Fryer Mondial 4L oferta %d com um título comprido o bastante para quebrar a linha' % i,
         'preço ≤ R$ 299,90', lojas[i % 4], 'https://www.kabum.com.br/p/%d' % i,
         '@promocoes https://t.me/promocoes/%d' % i, 'texto %d' % i, '2026-03-01T12:%02d:00Z' % i, 1 if i < 2 else 0))
c.commit()
`;
  execFileSync(PY, ['-c', script, banco, String(n)]);
}

// --- the tabs ---------------------------------------------------------------------------------

const ABAS = ['alertas', 'monitores', 'canais', 'ajustes'];

function abaVisivel(sessao) {
  return sessao.rodar(`return {
    selecionada: [...document.querySelectorAll('[data-aba]')].filter((b) => b.getAttribute('aria-selected') === 'true').map((b) => b.getAttribute('data-aba')),
    paineis: [...document.querySelectorAll('.aba')].filter((p) => !p.hidden).map((p) => p.id),
    abaAtual,
  };`);
}

async function capturarAbas(sessao, tema) {
  const vistas = [];
  for (const aba of ABAS) {
    await sessao.clicar(`[data-aba="${aba}"]`);
    await sessao.esperar(`return !document.getElementById('aba-${aba}').hidden;`, 'tab ' + aba);
    if (aba === 'ajustes') {
      await sessao.esperar(`return document.getElementById('aj-banco').textContent !== '' && document.getElementById('ia-situacao').textContent !== 'Verificando…';`, 'settings loaded');
    }
    if (aba === 'canais') await sessao.esperar(`return document.querySelectorAll('#lista-canais > li').length > 0;`, 'channels listed');
    await pausa(300);
    await sessao.rodar(`document.querySelector('main').scrollTop = 0;`);
    await sessao.capturar(`janelas-${tema}-${aba}`);
    vistas.push(aba);
    if (aba === 'ajustes') {
      // The tab is taller than the window: its last section too.
      await sessao.rodar(`const m = document.querySelector('main'); m.scrollTop = m.scrollHeight;`);
      await pausa(200);
      await sessao.capturar(`janelas-${tema}-ajustes-ia`);
    }
  }
  return vistas;
}

// The pop-up's handle: the one that is not the main page's.
async function handlePopup(sessao, principal) {
  return esperarAte(async () => (await sessao.janelas()).find((h) => h !== principal), 'the pop-up as a second window handle');
}

const conteudoPopup = `return {
  titulos: [...document.querySelectorAll('#itens > li .popup-titulo')].map((e) => e.textContent),
  precos: [...document.querySelectorAll('#itens > li .popup-preco')].map((e) => e.textContent),
  detalhes: [...document.querySelectorAll('#itens > li .popup-detalhe')].map((e) => e.textContent),
  abrir: document.querySelectorAll('#itens .popup-abrir').length,
  mais: document.getElementById('mais').hidden ? null : document.getElementById('mais').textContent,
};`;

const TESTE = {
  titulo: 'Alerta de teste: é assim que um alerta aparece',
  preco: 'R$ 229,90',
  detalhe: 'preço efetivo ≤ R$ 240,00 · Amazon',
};

// Four test alerts without a close in between: three items and one that no longer fits.
async function quatroTestes(sessao) {
  await sessao.clicar('[data-aba="ajustes"]');
  await sessao.esperar(`return document.getElementById('aj-banco').textContent !== '';`, 'settings loaded');
  for (let i = 0; i < 4; i++) {
    await sessao.clicar('#aj-testar');
    await pausa(150);
  }
}

// --- the flows ------------------------------------------------------------------------------

describe('started with --minimizado', () => {
  let programa;
  let sessao;
  before(async () => {
    const antes = registros();
    programa = await iniciarPrograma({ argumentos: ['--minimizado'] });
    sessao = programa.sessao;
    await esperarAte(() => registros() > antes, 'the tray item');
  });
  after(() => programa?.encerrar());

  it('shows no window, yet the page runs and the tray item is there', async () => {
    await sessao.esperar(PRONTA, 'status line');
    // A window never shown may not even exist on the X server yet; none of ours is viewable.
    assert.equal(visivel(PRINCIPAL), false, 'no window is shown');
    assert.deepEqual(buscar(PRINCIPAL, false).map(estadoMapa).filter((m) => m === 'IsViewable'), []);
    assert.equal(visivel(POPUP), false);
    const bandeja = lerBandeja();
    assert.equal(bandeja.Title, 'Zelvo — monitorando');
    assert.deepEqual(
      bandeja.menu.map((e) => e.rotulo || e.tipo),
      ['Abrir', 'Escanear agora', 'Pausar monitoramento', 'separator', 'Sair'],
    );
    // The hidden page answers commands, and a scan asked for in the tray reaches it as events.
    const r = await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
      invoke('lojas').then((l) => fim({ lojas: l.length, titulo: document.title })).catch((e) => fim({ erro: String(e) }));`);
    assert.deepEqual(r, { lojas: 14, titulo: 'Zelvo' });
    await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
      window.__varreduras = 0;
      window.__ZELVO__.event.listen('status', (e) => { if (e.payload.rodando) window.__varreduras++; }).then(() => fim(true));`);
    clicarBandeja('Escanear agora');
    await sessao.esperar(`return window.__varreduras > 0;`, 'a scan started from the tray, seen by the hidden page');
    const pagina = await sessao.rodar(`return [document.visibilityState, innerWidth, innerHeight];`);
    console.log(`# hidden page: visibilityState ${pagina[0]}, viewport ${pagina[1]}×${pagina[2]}`);
    await sessao.rodar(`window.__mesmaPagina = true;`);
  });

  it('"Abrir" in the tray shows the window with the page that ran hidden', async () => {
    clicarBandeja('Abrir');
    await esperarAte(() => visivel(PRINCIPAL), 'the main window shown');
    const [janela] = buscar(PRINCIPAL, true);
    assert.deepEqual(geometria(janela), { x: 150, y: 50, largura: 980, altura: 700 });
    assert.equal(await sessao.rodar(`return window.__mesmaPagina === true;`), true, 'the page was not reloaded');
    await sessao.esperar(`return innerWidth === 980 && innerHeight > 0;`, 'the viewport of a shown window');
    await sessao.capturar('janelas-minimizado-aberto');
  });
});

describe('the window shown, with the fake AI tool', () => {
  let programa;
  let sessao;
  let principal;
  let ia;
  before(async () => {
    ia = ferramentaFalsa();
    const antes = registros();
    programa = await iniciarPrograma({ ambiente: { PATH: `${ia.bin}:${process.env.PATH}` } });
    sessao = programa.sessao;
    principal = await sessao.janelaAtual();
    await esperarAte(() => registros() > antes, 'the tray item');
    await sessao.esperar(PRONTA, 'status line');
  });
  after(() => programa?.encerrar());

  it('closed like a user closes it, goes to the tray and comes back on the chosen tab', async () => {
    await esperarAte(() => visivel(PRINCIPAL), 'the main window shown at start');
    await sessao.clicar('[data-aba="canais"]');
    await sessao.esperar(`return abaAtual === 'canais';`, 'channels tab');
    const [janela] = buscar(PRINCIPAL, true);
    fecharComoUsuario(janela);
    await esperarAte(() => !visivel(PRINCIPAL), 'the main window hidden');
    assert.equal(estadoMapa(janela), 'IsUnMapped');
    assert.deepEqual(buscar(PRINCIPAL, false), [janela], 'hidden, not destroyed');
    // Still running: the page answers and the tray item is there.
    assert.equal(await sessao.rodar(`return abaAtual;`), 'canais');
    assert.equal(lerBandeja().Title, 'Zelvo — monitorando');
    clicarBandeja('Abrir');
    await esperarAte(() => visivel(PRINCIPAL), 'the main window back');
    assert.deepEqual(await abaVisivel(sessao), { selecionada: ['canais'], paineis: ['aba-canais'], abaAtual: 'canais' });
    // A second close and return keeps another choice as well.
    await sessao.clicar('[data-aba="ajustes"]');
    fecharComoUsuario(janela);
    await esperarAte(() => !visivel(PRINCIPAL), 'the main window hidden again');
    clicarBandeja('Abrir');
    await esperarAte(() => visivel(PRINCIPAL), 'the main window back again');
    assert.deepEqual(await abaVisivel(sessao), { selecionada: ['ajustes'], paineis: ['aba-ajustes'], abaAtual: 'ajustes' });
    await sessao.capturar('janelas-de-volta-da-bandeja');
  });

  it('four test alerts show three items and "+1 alerta — ver todos"; ✕ and Escape close the pop-up', async () => {
    await quatroTestes(sessao);
    const popup = await handlePopup(sessao, principal);
    await esperarAte(() => visivel(POPUP), 'the pop-up shown');
    await sessao.trocarJanela(popup);
    try {
      assert.match(await sessao.rodar(`return location.href;`), /alerta\.html$/);
      const c = await sessao.esperar(
        `const r = (() => { ${conteudoPopup} })(); return r.titulos.length === 3 && r.mais !== null ? r : null;`,
        'three items and the "mais" line',
      );
      assert.deepEqual(c, {
        titulos: [TESTE.titulo, TESTE.titulo, TESTE.titulo],
        precos: [TESTE.preco, TESTE.preco, TESTE.preco],
        detalhes: [TESTE.detalhe, TESTE.detalhe, TESTE.detalhe],
        abrir: 0,
        mais: '+1 alerta — ver todos',
      });
      // The window follows its content, in the corner of the screen.
      const [janela] = buscar(POPUP, true);
      const g = await esperarAte(() => {
        const g = geometria(janela);
        return g.altura > 140 ? g : null;
      }, 'the pop-up grown to its three items');
      const corpo = await sessao.rodar(`return Math.ceil(document.body.getBoundingClientRect().height);`);
      assert.equal(g.largura, 380);
      assert.equal(g.altura, Math.min(720, Math.max(80, corpo)));
      assert.equal(g.x + g.largura, 1280 - 14);
      assert.equal(g.y + g.altura, 800 - 14);
      await sessao.capturar('janelas-claro-popup');

      await sessao.clicar('#fechar');
      await esperarAte(() => !visivel(POPUP), 'the pop-up hidden by ✕');
      const vazio = await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
        window.__ZELVO__.core.invoke('conteudo_popup', {}).then(fim, (e) => fim(String(e)));`);
      assert.deepEqual(vazio, { itens: [], mais: 0 });
    } finally {
      await sessao.trocarJanela(principal);
    }

    // A fresh list after the close; this time Escape closes it.
    await sessao.clicar('#aj-testar');
    await esperarAte(() => visivel(POPUP), 'the pop-up shown again');
    await sessao.trocarJanela(popup);
    try {
      const c = await sessao.esperar(
        `const r = (() => { ${conteudoPopup} })(); return r.titulos.length > 0 ? r : null;`,
        'the new item',
      );
      assert.deepEqual([c.titulos.length, c.mais], [1, null]);
      await sessao.clicar('.popup-titulo');
      await sessao.teclar(ESCAPE);
      await esperarAte(() => !visivel(POPUP), 'the pop-up hidden by Escape');
    } finally {
      await sessao.trocarJanela(principal);
    }
    assert.equal(await sessao.rodar(`return location.href.endsWith('index.html');`), true);
  });

  it('"+1 alerta — ver todos" brings the window back from the tray on the alerts tab', async () => {
    await quatroTestes(sessao);
    const popup = await handlePopup(sessao, principal);
    await esperarAte(() => visivel(POPUP), 'the pop-up shown');
    const [janela] = buscar(PRINCIPAL, true);
    fecharComoUsuario(janela);
    await esperarAte(() => !visivel(PRINCIPAL), 'the main window in the tray');
    assert.equal(await sessao.rodar(`return abaAtual;`), 'ajustes');
    await sessao.trocarJanela(popup);
    try {
      await sessao.esperar(`const m = document.getElementById('mais'); return !m.hidden && m.textContent === '+1 alerta — ver todos';`, 'the "mais" line');
      await sessao.clicar('#mais');
      await esperarAte(() => !visivel(POPUP), 'the pop-up hidden');
    } finally {
      await sessao.trocarJanela(principal);
    }
    await esperarAte(() => visivel(PRINCIPAL), 'the main window shown');
    await sessao.esperar(`return abaAtual === 'alertas';`, 'the alerts tab');
    assert.deepEqual(await abaVisivel(sessao), { selecionada: ['alertas'], paineis: ['aba-alertas'], abaAtual: 'alertas' });
  });

  it('an AI research taken as the price ceiling is saved with the monitor', async () => {
    await sessao.clicar('[data-aba="ajustes"]');
    const situacao = await sessao.esperar(
      `const s = document.getElementById('ia-situacao'); return s.classList.contains('ok') ? s.textContent : null;`,
      'the AI tool connected',
    );
    assert.equal(situacao, 'Conectado (assinatura pro).');
    await sessao.esperar(`return !document.getElementById('ia-ativa').disabled;`, 'the switch enabled');
    await sessao.clicar('#ia-ativa');
    await sessao.esperar(`return document.getElementById('ia-ativa').checked && ia.ativa === true;`, 'the research switched on');

    await sessao.clicar('[data-aba="monitores"]');
    await sessao.clicar('#btn-novo-monitor');
    await sessao.esperar(`return document.getElementById('dlg-monitor').open;`, 'the dialog open');
    await sessao.digitar('#nome', 'Air Fryer');
    await sessao.digitar('#todos', 'air fryer');
    await sessao.esperar(`return document.getElementById('btn-ia').getAttribute('aria-disabled') !== 'true';`, 'the research button available');
    await esperarPrevia(sessao, 'air fryer');
    // Started by keyboard and held in the tool: the button keeps the focus, unavailable, and from
    // then on nothing moves the focus.
    await sessao.rodar(`document.getElementById('btn-ia').focus();
      window.__focos = [];
      for (const t of ['focusin', 'focusout']) document.addEventListener(t, (ev) => window.__focos.push(t + ' ' + (ev.target.id || ev.target.tagName)), true);`);
    const botao = `const b = document.getElementById('btn-ia');
      return { foco: document.activeElement.id, indisponivel: b.getAttribute('aria-disabled'), opacidade: getComputedStyle(b).opacity, focos: window.__focos.splice(0) };`;
    writeFileSync(join(ia.pasta, 'segurar'), '');
    await sessao.teclar(ENTER);
    await esperarAte(() => existsSync(join(ia.pasta, 'stdin')), 'the research running in the tool');
    assert.deepEqual(await sessao.rodar(botao), { foco: 'btn-ia', indisponivel: 'true', opacidade: '0.55', focos: [] });
    await sessao.capturar('janelas-pesquisa-em-curso');
    rmSync(join(ia.pasta, 'segurar'));
    const estado = await sessao.esperar(
      `const r = document.getElementById('ia-resultado'); return r.hidden ? null : document.getElementById('ia-estado').textContent;`,
      'the research result',
      30000,
    );
    assert.equal(estado, 'Pesquisa gravada. Confira as fontes antes de usar o alvo.');
    assert.deepEqual(await sessao.rodar(botao), { foco: 'btn-ia', indisponivel: null, opacidade: '1', focos: [] });
    const caixa = await sessao.rodar(`const r = document.getElementById('ia-resultado'); return {
      alvo: r.querySelector('.alvo').textContent,
      fontes: [...r.querySelectorAll('li a')].map((a) => [a.textContent, a.hasAttribute('href')]),
      botao: r.querySelector('button').textContent,
    };`);
    assert.deepEqual(caixa, {
      alvo: 'Alvo sugerido: R$\u00a0299,90',
      fontes: [
        ['Zoom', false],
        ['https://buscape.com.br/q', false],
      ],
      botao: 'Usar R$\u00a0299,90 como preço máximo',
    });
    // The product text reached the tool on its standard input only.
    assert.match(readFileSync(join(ia.pasta, 'stdin'), 'utf8'), /Air Fryer \(air fryer\)/);
    await sessao.rodar(`document.querySelector('#ia-resultado button').scrollIntoView({ block: 'center' });`);
    await pausa(200);
    await sessao.capturar('janelas-claro-pesquisa');

    await sessao.clicar('#ia-resultado button');
    const preenchido = await sessao.rodar(`return [document.getElementById('preco_max').value, document.getElementById('aviso').textContent];`);
    assert.deepEqual(preenchido, ['299,90', 'Alvo preenchido: salve o monitor para gravar']);
    await sessao.clicar('#btn-salvar');
    const meta = await sessao.esperar(
      `const li = document.querySelector('#lista-monitores > li'); return li && !document.getElementById('dlg-monitor').open ? li.querySelector('.corpo > .meta').textContent : null;`,
      'the saved monitor in the list',
    );
    assert.match(meta, /até R\$\u00a0299,90/);
    const gravado = await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
      (async () => {
        const [m] = await invoke('listar_monitores');
        const pesquisas = await invoke('pesquisas', { monitorId: m.id });
        return { monitor: m, pesquisas: pesquisas.map((p) => ({ alvo: p.preco_alvo, aplicada: p.aplicada, monitor: p.monitor_id })) };
      })().then(fim, (e) => fim({ erro: String(e) }));`);
    assert.equal(gravado.monitor.preco_max, 29990);
    assert.deepEqual(gravado.pesquisas, [{ alvo: 29990, aplicada: true, monitor: gravado.monitor.id }]);
  });

  it('screenshots of every tab in the light palette', async () => {
    gravarAlertas(programa.banco, 5);
    await sessao.recarregar();
    await sessao.esperar(PRONTA, 'status line after the reload');
    await sessao.esperar(`return document.querySelectorAll('#lista-nao-lidos > li').length === 3;`, 'the alerts listed');
    assert.equal(await sessao.rodar(`return matchMedia('(prefers-color-scheme: dark)').matches;`), false);
    assert.deepEqual(await capturarAbas(sessao, 'claro'), ABAS);
  });
});

describe('the dark palette (GTK_THEME=Adwaita:dark)', () => {
  let programa;
  let sessao;
  let principal;
  before(async () => {
    programa = await iniciarPrograma({ ambiente: { GTK_THEME: 'Adwaita:dark' } });
    sessao = programa.sessao;
    principal = await sessao.janelaAtual();
    await sessao.esperar(PRONTA, 'status line');
  });
  after(() => programa?.encerrar());

  it('the engine reports the dark scheme and the page takes the dark palette', async () => {
    const r = await sessao.rodar(`const s = getComputedStyle(document.documentElement);
      return { escuro: matchMedia('(prefers-color-scheme: dark)').matches, fundo: s.getPropertyValue('--fundo').trim(), corpo: getComputedStyle(document.body).backgroundColor };`);
    assert.deepEqual(r, { escuro: true, fundo: '#141817', corpo: 'rgb(20, 24, 23)' });
  });

  it('screenshots of every tab and of the pop-up', async () => {
    gravarAlertas(programa.banco, 5);
    await sessao.clicar('[data-aba="monitores"]');
    await sessao.clicar('#btn-novo-monitor');
    await sessao.digitar('#nome', 'Air Fryer');
    await sessao.digitar('#todos', 'air fryer');
    await sessao.digitar('#preco_max', '299,90');
    await esperarPrevia(sessao, 'air fryer');
    await sessao.capturar('janelas-escuro-dialogo');
    await sessao.clicar('#btn-salvar');
    await sessao.esperar(`return document.querySelector('#lista-monitores > li') && !document.getElementById('dlg-monitor').open;`, 'the saved monitor');
    await sessao.recarregar();
    await sessao.esperar(PRONTA, 'status line after the reload');
    assert.deepEqual(await capturarAbas(sessao, 'escuro'), ABAS);

    await quatroTestes(sessao);
    const popup = await handlePopup(sessao, principal);
    await esperarAte(() => visivel(POPUP), 'the pop-up shown');
    await sessao.trocarJanela(popup);
    try {
      await sessao.esperar(`const r = (() => { ${conteudoPopup} })(); return r.titulos.length === 3 && r.mais !== null;`, 'the pop-up drawn');
      await pausa(400);
      await sessao.capturar('janelas-escuro-popup');
      await sessao.clicar('#fechar');
    } finally {
      await sessao.trocarJanela(principal);
    }
  });
});

describe('to a screen reader on the accessibility bus', () => {
  let programa;
  let sessao;
  let leitor;
  const NOMES = { alertas: 'Alertas', monitores: 'Monitores', canais: 'Canais', ajustes: 'Ajustes' };
  // What the reader holds of the four tabs: [name, selected, focused].
  const abasNoLeitor = async () => (await leitor.perguntar('abas')).abas;
  const esperado = (aba) => ABAS.map((n) => [NOMES[n], n === aba, n === aba]);

  before(async () => {
    const antes = registros();
    programa = await iniciarPrograma();
    sessao = programa.sessao;
    await esperarAte(() => registros() > antes, 'the tray item');
    await sessao.esperar(PRONTA, 'status line');
    await esperarAte(() => visivel(PRINCIPAL), 'the main window shown at start');
    leitor = iniciarLeitor();
    assert.equal(await leitor.pronto, 'pronto');
    // The reader has read the tabs once, as the page shows them at start.
    await esperarAte(async () => JSON.stringify(await abasNoLeitor()) === JSON.stringify(ABAS.map((n) => [NOMES[n], n === 'alertas', false])), 'the tabs read by the reader');
  });
  after(async () => {
    leitor?.fechar();
    await programa?.encerrar();
  });

  it('is told the selected tab at every change by keyboard and by mouse', async () => {
    const SETA_DIREITA = '\uE014';
    const SETA_ESQUERDA = '\uE012';
    const INICIO = '\uE011';
    const FIM = '\uE010';
    const passos = [
      { como: 'a click on Monitores', agir: () => sessao.clicar('[data-aba="monitores"]'), aba: 'monitores' },
      { como: 'the right arrow', agir: () => sessao.teclar(SETA_DIREITA), aba: 'canais' },
      { como: 'End', agir: () => sessao.teclar(FIM), aba: 'ajustes' },
      { como: 'the right arrow on the last tab', agir: () => sessao.teclar(SETA_DIREITA), aba: 'alertas' },
      { como: 'the left arrow on the first tab', agir: () => sessao.teclar(SETA_ESQUERDA), aba: 'ajustes' },
      { como: 'the left arrow', agir: () => sessao.teclar(SETA_ESQUERDA), aba: 'canais' },
      { como: 'Home', agir: () => sessao.teclar(INICIO), aba: 'alertas' },
      { como: 'a click on Ajustes', agir: () => sessao.clicar('[data-aba="ajustes"]'), aba: 'ajustes' },
    ];
    for (const p of passos) {
      await p.agir();
      let lido;
      await esperarAte(async () => {
        lido = await abasNoLeitor();
        return JSON.stringify(lido) === JSON.stringify(esperado(p.aba));
      }, `${p.como}: the reader hears ${p.aba} selected and focused`).catch((e) => {
        throw new Error(`${e.message}; it holds ${JSON.stringify(lido)}`);
      });
      assert.deepEqual(await abaVisivel(sessao), { selecionada: [p.aba], paineis: ['aba-' + p.aba], abaAtual: p.aba }, p.como);
      await sessao.capturar(`leitor-${passos.indexOf(p) + 1}-${p.aba}`);
    }
  });

  it('is told which control holds the focus whenever the window comes back from the tray', async () => {
    await sessao.clicar('[data-aba="ajustes"]');
    await sessao.esperar(`return document.getElementById('aj-banco').textContent !== '';`, 'settings loaded');
    // Tab by Tab from the tab, as a user goes there.
    for (let i = 0; i < 4 && (await sessao.rodar(`return document.activeElement.id;`)) !== 'aj-testar'; i++) await sessao.teclar('\uE004');
    assert.equal(await sessao.rodar(`return document.activeElement.id;`), 'aj-testar');
    const testar = ['push button', 'Testar alerta'];
    const ouvido = async () => (await leitor.perguntar('focos')).focos.some((f) => JSON.stringify(f) === JSON.stringify(testar));
    await esperarAte(ouvido, 'the focus on "Testar alerta" heard');
    const rolagem = await sessao.rodar(`return document.querySelector('main').scrollTop;`);
    const [janela] = buscar(PRINCIPAL, true);
    for (const vez of ['first', 'second']) {
      fecharComoUsuario(janela);
      await esperarAte(() => !visivel(PRINCIPAL), `the main window hidden (${vez} time)`);
      await leitor.perguntar('focos');
      clicarBandeja('Abrir');
      await esperarAte(() => visivel(PRINCIPAL), `the main window back (${vez} time)`);
      await esperarAte(ouvido, `"Testar alerta" reported focused as the window came back (${vez} time)`);
      assert.deepEqual(
        await sessao.rodar(`return [document.activeElement.id, document.querySelector('main').scrollTop];`),
        ['aj-testar', rolagem],
        'the focus and the view stay where they were',
      );
    }
    await sessao.capturar('leitor-de-volta-da-bandeja');
  });
});
