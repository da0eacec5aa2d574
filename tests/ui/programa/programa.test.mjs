// The program in its own web engine, driven through WebKitWebDriver in the test program's
// automation mode, over a fresh database: the main page starts, obeys its policy, and a few flows
// reach the real commands. Run by rodar.sh, which provides the display and the session bus.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, beforeEach, describe, it } from 'node:test';
import { esperarAte, esperarPrevia, iniciarPrograma, PRONTA } from '../apoio/webdriver.mjs';

const ESCAPE = '\uE00C';
let programa;
let sessao;
let BANCO;

// Stored alerts written straight into the program's database, as the watcher would have left them.
function gravarAlertas(n) {
  const script = `
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], timeout=10)
for i in range(int(sys.argv[2])):
    c.execute("INSERT INTO alertas (monitor_id, chave, preco, titulo, motivo, loja, link, origem, texto, criado_em, visto) VALUES (1, ?, ?, ?, ?, 'kabum', ?, ?, ?, ?, 0)",
        ('k%d' % i, 10000 + i, 'Oferta %d' % i, 'preço ≤ R$ 500,00', 'https://www.kabum.com.br/p/%d' % i,
         '@promocoes https://t.me/promocoes/%d' % i, 'texto %d' % i, '2026-03-01T12:%02d:%02dZ' % (i // 60 % 60, i % 60)))
c.commit()
`;
  execFileSync('python3', ['-c', script, BANCO, String(n)]);
}

// Rows of one query on the program's database, as arrays.
function linhas(sql) {
  const script = `
import json, sqlite3, sys
c = sqlite3.connect(sys.argv[1], timeout=10)
print(json.dumps([list(r) for r in c.execute(sys.argv[2])]))
`;
  return JSON.parse(execFileSync('python3', ['-c', script, BANCO, sql]).toString());
}

before(async () => {
  programa = await iniciarPrograma();
  sessao = programa.sessao;
  BANCO = programa.banco;
});

after(async () => {
  if (programa) await programa.encerrar();
});

async function salvarMonitor(consulta) {
  await esperarPrevia(sessao, consulta);
  await sessao.clicar('#btn-salvar');
}

// What a case builds on it makes itself when the case before, which made it, failed.
async function garantirMonitor() {
  if (linhas('SELECT id FROM monitores').length > 0) return;
  await sessao.rodar(`return window.__ZELVO__.core.invoke('salvar_monitor', { form: {
    id: 0, nome: 'Barra', tipo: 'produto', ativo: true, algum: '', todos: 'barra', nenhum: '', preco_max: '239,90',
    desconto_min_pct: null, cupom_min_reais: '', cupom_min_pct: null, lojas: [], avisar_horario_marcado: true, nota: '',
    buscar_lojas: true, busca: '' } });`);
}

async function garantirCanal() {
  if (linhas("SELECT nome FROM canais WHERE nome = 'canal_de_teste'").length > 0) return;
  await sessao.rodar(`return window.__ZELVO__.core.invoke('adicionar_canal', { nome: '@Canal_De_Teste' });`);
}

async function abrirAjustes() {
  await sessao.clicar('[data-aba="ajustes"]');
  await sessao.esperar(`return document.getElementById('aj-banco').textContent !== '';`, 'settings loaded');
}

// Every case starts on a freshly loaded page: a dialog, a tab or a toast that a failed case left
// behind does not take the next ones down with it.
beforeEach(async () => {
  await sessao.recarregar();
  await sessao.esperar(PRONTA, 'status line');
});


describe('the real program', () => {
  it('opens the main page, draws the status line and reports how long that took', async () => {
    await sessao.esperar(PRONTA, 'status line');
    const pagina = await sessao.rodar(`return {
      titulo: document.title,
      endereco: location.href,
      navegacao: performance.getEntriesByType('navigation').map((e) => Math.round(e.loadEventEnd)),
      vazio: !document.getElementById('vazio-alertas').hidden,
    };`);
    assert.equal(pagina.titulo, 'Zelvo');
    assert.match(pagina.endereco, /index\.html$/);
    assert.equal(pagina.vazio, true, 'a fresh database has no alert');
    // Reload and time the start-up in this engine: reported, not asserted.
    await sessao.recarregar();
    const tempo = await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
        const ver = () => document.getElementById('status').textContent !== 'Iniciando…'
          && !document.getElementById('vazio-alertas').hidden;
        const passo = () => (ver() ? fim(Math.round(performance.now())) : setTimeout(passo, 2));
        passo();`);
    console.log(`# main page ready ${tempo} ms after the start of its load (real engine, empty list)`);
  });

  it('every listed element exists once; an inline script added to the page does not run', async () => {
    await sessao.esperar(PRONTA, 'status line');
    const r = await sessao.rodar(`
      const s = document.createElement('script');
      s.textContent = 'window.__invadido = 1';
      document.body.append(s);
      const ids = ['btn-pausar','btn-escanear','btn-vistos','dlg-monitor','form-monitor','btn-novo-monitor','btn-cancelar',
        'tipo','nome','algum','todos','busca','buscar_lojas','btn-ia','ia-instalar','ia-conectar','ia-verificar','ia-ativa',
        'form-canal','aj-windows','aj-intervalo','aj-som','aj-testar','aj-busca','aj-busca-int'];
      return { invadido: window.__invadido === 1, faltam: ids.filter((id) => document.querySelectorAll('#' + id).length !== 1),
        lojas: document.querySelectorAll('#lojas input[name="loja"]').length };`);
    assert.deepEqual(r, { invadido: false, faltam: [], lojas: 14 });
    await sessao.capturar('programa-alertas');
  });

  it('creates a monitor through the dialog and shows the refusal of an invalid one', async () => {
    await sessao.clicar('[data-aba="monitores"]');
    await sessao.clicar('#btn-novo-monitor');
    await sessao.digitar('#nome', 'Barra');
    await sessao.digitar('#todos', 'barra');
    await salvarMonitor('barra');
    const erro = await sessao.esperar(
      `const e = document.getElementById('erro-monitor'); return e.hidden ? null : e.textContent;`,
      'refusal text',
    );
    assert.match(erro, /preço máximo ou desconto mínimo/);
    await sessao.digitar('#preco_max', '239,90');
    await salvarMonitor('barra');
    const item = await sessao.esperar(
      `const li = document.querySelector('#lista-monitores > li'); return li && !document.getElementById('dlg-monitor').open ? li.querySelector('.corpo > .meta').textContent : null;`,
      'saved monitor in the list',
    );
    assert.equal(item, 'todos: barra · até R$\u00a0239,90 · qualquer loja');
    await sessao.capturar('programa-monitores');
  });

  it('edits the monitor: the dialog comes filled, the change is stored and listed', async () => {
    await garantirMonitor();
    await sessao.clicar('[data-aba="monitores"]');
    await sessao.esperar(`return document.querySelector('#lista-monitores > li') !== null;`, 'monitor listed');
    await sessao.clicar('#lista-monitores > li:first-child .acoes button.sec:not(.perigo)');
    const cheio = await sessao.esperar(
      `return document.getElementById('dlg-monitor').open ? [document.getElementById('nome').value, document.getElementById('todos').value, document.getElementById('preco_max').value] : null;`,
      'dialog filled',
    );
    assert.deepEqual(cheio, ['Barra', 'barra', '239,90']);
    await sessao.digitar('#preco_max', '199,90');
    await sessao.digitar('#algum', 'cereal, proteina');
    await salvarMonitor('barra cereal');
    const meta = await sessao.esperar(
      `const li = document.querySelector('#lista-monitores > li'); const m = li && li.querySelector('.corpo > .meta').textContent;
       return !document.getElementById('dlg-monitor').open && /199,90/.test(m) ? [document.querySelectorAll('#lista-monitores > li').length, m] : null;`,
      'edited monitor in the list',
    );
    assert.deepEqual(meta, [1, 'algum de: cereal, proteina · todos: barra · até R$\u00a0199,90 · qualquer loja']);
    assert.deepEqual(linhas("SELECT json_extract(cfg, '$.nome'), json_extract(cfg, '$.preco_max') FROM monitores"), [['Barra', 19990]]);
  });

  // This engine joins a field's placeholder, or what was typed, to the label around it.
  it('names each field by its caption alone and each line\'s button with its line', async () => {
    await garantirMonitor();
    await sessao.clicar('[data-aba="monitores"]');
    await sessao.esperar(`return document.querySelector('#lista-monitores > li') !== null;`, 'monitor listed');
    const botoes = [];
    for (const tipo of [':not(.perigo)', '.perigo']) botoes.push(await sessao.rotulo(`#lista-monitores > li:first-child .acoes button.sec${tipo}`));
    assert.deepEqual(botoes, ['Editar Barra', 'Remover Barra']);
    await sessao.clicar('#btn-novo-monitor');
    await sessao.digitar('#preco_max', '239,90');
    const campos = [
      ['#nome', 'Nome'],
      ['#todos', 'Todos estes'],
      ['#preco_max', 'Preço máximo (R$)'],
      ['#busca', 'Buscar por'],
      ['#nota', 'Nota'],
    ];
    const lidos = [];
    for (const [seletor] of campos) lidos.push([seletor, await sessao.rotulo(seletor)]);
    assert.deepEqual(lidos, campos);
    await sessao.teclar(ESCAPE);
    await sessao.clicar('[data-aba="canais"]');
    assert.equal(await sessao.rotulo('#novo-canal'), 'Canal do Telegram');
  });

  // This engine names an element by its tooltip when nothing else names it: the status line's
  // tooltip is the watcher's raw summary, and the line is to be heard by what it shows.
  it('names the status line by its visible text, its tooltip the raw summary', async () => {
    const [texto, dica] = await sessao.esperar(
      `const s = document.getElementById('status'); return s.title !== '' ? [s.innerText, s.title] : null;`,
      'a status line with its summary',
    );
    assert.notEqual(texto, dica);
    // Where the line wraps, the engine drops the space at the end of the first row from the name.
    const juntos = (t) => t.replace(/\s*·\s*/g, ' · ');
    assert.equal(juntos(await sessao.rotulo('#status')), juntos(texto));
  });

  // The engine keeps a closed dialog's scroll position for its next opening.
  it('opens the dialog at its top, however far the last opening was scrolled', async () => {
    await sessao.clicar('[data-aba="monitores"]');
    for (let vez = 1; vez <= 2; vez++) {
      await sessao.clicar('#btn-novo-monitor');
      const lido = await sessao.esperar(
        `const d = document.getElementById('dlg-monitor');
        if (!d.open) return null;
        const caixa = d.getBoundingClientRect();
        const titulo = document.getElementById('dlg-titulo').getBoundingClientRect();
        return { topo: d.scrollTop, tituloVisivel: titulo.top >= caixa.top && titulo.bottom <= caixa.bottom, rola: d.scrollHeight > d.clientHeight + 100 };`,
        'the dialog open',
      );
      assert.deepEqual(lido, { topo: 0, tituloVisivel: true, rola: true }, 'opening ' + vez);
      await sessao.rodar(`const d = document.getElementById('dlg-monitor'); d.scrollTop = d.scrollHeight;`);
      await sessao.teclar(ESCAPE);
      await sessao.esperar(`return !document.getElementById('dlg-monitor').open;`, 'the dialog closed');
    }
  });

  // In the window's default size, which a 1366×768 screen leaves whole, the dialog's buttons and
  // the window's header and tabs stay in view however far what lies under them is scrolled.
  it("keeps the dialog's buttons and the header in view", async () => {
    const emVista = (seletores, caixa, fracao) =>
      sessao.rodar(
        `const [lista, caixa, fracao] = arguments;
        const c = document.querySelector(caixa);
        c.scrollTop = (c.scrollHeight - c.clientHeight) * fracao;
        return lista.filter((s) => {
          const r = document.querySelector(s).getBoundingClientRect();
          const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
          return e === null || !(e === document.querySelector(s) || document.querySelector(s).contains(e));
        });`,
        seletores,
        caixa,
        fracao,
      );
    await sessao.clicar('[data-aba="monitores"]');
    await sessao.clicar('#btn-novo-monitor');
    await sessao.esperar(`return document.getElementById('dlg-monitor').open;`, 'the dialog open');
    for (const fracao of [0, 0.5, 1]) {
      assert.deepEqual(await emVista(['#btn-salvar', '#btn-cancelar'], '#dlg-monitor', fracao), [], `dialog scrolled ${fracao * 100}%`);
    }
    await sessao.capturar('programa-dialogo-rodape');
    await sessao.teclar(ESCAPE);
    await sessao.esperar(`return !document.getElementById('dlg-monitor').open;`, 'the dialog closed');
    await abrirAjustes();
    assert.deepEqual(await emVista(['#btn-pausar', '#status', '[data-aba="ajustes"]', '#ia-ativa'], 'main', 1), [], 'settings at their end');
    await sessao.capturar('programa-ajustes-fim');
  });

  it('adds a channel and shows the refusal of a bad name', async () => {
    await sessao.clicar('[data-aba="canais"]');
    await sessao.digitar('#novo-canal', 'abc');
    await sessao.clicar('#form-canal button[type="submit"]');
    const recusa = await sessao.esperar(
      `const a = document.getElementById('aviso'); return !a.hidden && a.classList.contains('erro') ? a.textContent : null;`,
      'refusal toast',
    );
    assert.ok(recusa.length > 0);
    await sessao.digitar('#novo-canal', '@Canal_De_Teste');
    await sessao.clicar('#form-canal button[type="submit"]');
    const nomes = await sessao.esperar(
      `const n = [...document.querySelectorAll('#lista-canais .nome')].map((e) => e.textContent);
       const a = document.getElementById('aviso');
       return n.some((x) => /canal_de_teste/i.test(x)) ? [n, a.textContent] : null;`,
      'channel listed',
    );
    console.log('# channels: ' + JSON.stringify(nomes));
    assert.ok(nomes[0].some((x) => /^@canal_de_teste$/i.test(x)));
    assert.match(nomes[1], /^@canal_de_teste adicionado$/i);
    await sessao.capturar('programa-canais');
  });

  it('switches the channel off and on, opens it, and removes it after the confirmation', async () => {
    await garantirCanal();
    await sessao.clicar('[data-aba="canais"]');
    await sessao.esperar(`return [...document.querySelectorAll('#lista-canais .nome')].some((e) => /canal_de_teste/i.test(e.textContent));`, 'channel listed');
    // The list is sorted by name: find the test channel's row first.
    const posicao = await sessao.rodar(
      `return [...document.querySelectorAll('#lista-canais > li')].findIndex((l) => /canal_de_teste/i.test(l.querySelector('.nome').textContent)) + 1;`,
    );
    assert.ok(posicao > 0);
    const linha = `#lista-canais > li:nth-child(${posicao})`;
    const estado = `const li = document.querySelector('${linha}'); const n = li && li.querySelector('.nome').textContent;`;
    await sessao.clicar(`${linha} .acoes input[type="checkbox"]`);
    await sessao.esperar(`${estado} return /canal_de_teste/i.test(n) && li.classList.contains('inativo') && !li.querySelector('input').checked;`, 'channel off');
    assert.deepEqual(linhas("SELECT ativo FROM canais WHERE nome = 'canal_de_teste'"), [[0]]);
    await sessao.clicar(`${linha} .acoes input[type="checkbox"]`);
    await sessao.esperar(`${estado} return /canal_de_teste/i.test(n) && !li.classList.contains('inativo');`, 'channel on');
    assert.deepEqual(linhas("SELECT ativo FROM canais WHERE nome = 'canal_de_teste'"), [[1]]);
    // "Abrir" hands the channel's preview page to the default browser.
    await sessao.clicar(`${linha} .acoes button.sec:not(.perigo)`);
    await esperarAte(() => programa.aberturas().length > 0, 'the channel opened');
    assert.deepEqual(programa.aberturas(), ['https://t.me/s/Canal_De_Teste']);
    await sessao.clicar(`${linha} .perigo`);
    assert.equal(await sessao.rodar(`return document.querySelector('${linha} .perigo').textContent;`), 'Confirmar?');
    await sessao.clicar(`${linha} .perigo`);
    await sessao.esperar(
      `return ![...document.querySelectorAll('#lista-canais .nome')].some((e) => /canal_de_teste/i.test(e.textContent));`,
      'channel removed',
    );
    assert.deepEqual(linhas("SELECT nome FROM canais WHERE nome = 'canal_de_teste'"), []);
  });

  it('lists 200 of 250 stored alerts, reports the start-up time, and marks one read through the event', async () => {
    gravarAlertas(250);
    await sessao.recarregar();
    const tempo = await sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
        const ver = () => document.getElementById('status').textContent !== 'Iniciando…'
          && document.querySelectorAll('#lista-nao-lidos > li').length === 200;
        const passo = () => (ver() ? fim(Math.round(performance.now())) : setTimeout(passo, 2));
        passo();`);
    console.log(`# main page ready ${tempo} ms after the start of its load (real engine, 200 alerts listed)`);
    const contagem = await sessao.rodar(`return [document.getElementById('badge').textContent, document.getElementById('n-nao-lidos').textContent, document.getElementById('badge').hidden];`);
    assert.deepEqual(contagem, ['200', '200', false]);
    await sessao.clicar('#lista-nao-lidos > li:first-child .acoes button.sec');
    const lidos = await sessao.esperar(
      `const g = document.getElementById('grupo-lidos'); return g.hidden ? null : [document.getElementById('n-lidos').textContent, document.querySelector('#lista-lidos .titulo').textContent, document.querySelector('#lista-lidos .chip').textContent];`,
      'the read group after the event',
    );
    assert.deepEqual(lidos, ['1', 'Oferta 249', 'KaBuM!']);
    await sessao.capturar('programa-alertas-200');
  });

  it('pauses and resumes from the header', async () => {
    await sessao.clicar('#btn-pausar');
    await sessao.esperar(`return document.getElementById('btn-pausar').textContent === 'Retomar';`, 'paused');
    await sessao.clicar('#btn-pausar');
    await sessao.esperar(`return document.getElementById('btn-pausar').textContent === 'Pausar';`, 'resumed');
  });

  // Typed with the keys and confirmed with Enter, as a user does; the page's own check speaks for
  // what the command layer could not read as a whole number.
  for (const [digitado, mensagem] of [
    ['0', 'intervalo: use de 1 a 60 minutos'],
    ['1.5', 'intervalo: use um número inteiro de 1 a 60 minutos'],
  ]) {
    it(`refuses an interval of ${digitado} and puts the last one back`, async () => {
      await abrirAjustes();
      await sessao.rodar(`const f = document.getElementById('aj-intervalo'); f.value = ''; f.focus(); return true;`);
      const campo = await sessao.elemento('#aj-intervalo');
      await sessao.pedir('POST', `/session/${sessao.id}/element/${campo}/value`, { text: digitado });
      await sessao.teclar('\uE007');
      const aviso = await sessao.esperar(
        `const a = document.getElementById('aviso'); return !a.hidden && a.classList.contains('erro') ? [a.textContent, document.getElementById('aj-intervalo').value] : null;`,
        'interval refusal',
      );
      assert.deepEqual(aviso, [mensagem, '2']);
      assert.deepEqual(linhas("SELECT valor FROM config WHERE chave = 'intervalo_min'"), []);
      await sessao.capturar('programa-ajustes-' + digitado);
    });
  }

  it('keeps a valid interval, the store search and the start with the system', async () => {
    await abrirAjustes();
    const mudar = (id, valor) =>
      sessao.rodar(`const f = document.getElementById('${id}');
        if (f.type === 'checkbox') f.checked = ${JSON.stringify(valor)}; else f.value = ${JSON.stringify(valor)};
        f.dispatchEvent(new Event('change')); return true;`);
    const avisoNovo = (texto) =>
      sessao.esperar(`const a = document.getElementById('aviso'); return !a.hidden && a.textContent === ${JSON.stringify(texto)};`, texto);
    await mudar('aj-intervalo', '5');
    await avisoNovo('Varrendo a cada 5 min');
    await mudar('aj-busca-int', '0');
    await sessao.esperar(
      `const a = document.getElementById('aviso'); return !a.hidden && a.classList.contains('erro') && document.getElementById('aj-busca-int').value === '30';`,
      'store search interval refused and put back',
    );
    await mudar('aj-busca', true);
    await avisoNovo('Buscando nas lojas a cada 30 min');
    await mudar('aj-windows', true);
    await avisoNovo('Vai iniciar com o sistema');
    const entrada = join(programa.casa, 'config', 'autostart');
    assert.equal(readdirSync(entrada).length, 1, 'one autostart entry');
    await mudar('aj-windows', false);
    await avisoNovo('Não inicia mais com o sistema');
    assert.equal(readdirSync(entrada).length, 0, 'the entry is gone');
    // What was kept survives a reload of the page.
    await sessao.recarregar();
    await sessao.esperar(PRONTA, 'status line');
    await sessao.clicar('[data-aba="ajustes"]');
    const valores = await sessao.esperar(
      `return document.getElementById('aj-banco').textContent !== '' ? ['aj-intervalo', 'aj-busca-int'].map((id) => document.getElementById(id).value).concat([document.getElementById('aj-busca').checked, document.getElementById('aj-windows').checked]) : null;`,
      'settings after the reload',
    );
    assert.deepEqual(valores, ['5', '30', true, false]);
  });

  it('puts the start-with-system box back when the entry cannot be written, and keeps a new sound', async () => {
    await abrirAjustes();
    // A file where the autostart folder should be: the entry cannot be created.
    const entrada = join(programa.casa, 'config', 'autostart');
    rmSync(entrada, { recursive: true, force: true });
    writeFileSync(entrada, '');
    await sessao.rodar(`const f = document.getElementById('aj-windows'); f.checked = true; f.dispatchEvent(new Event('change')); return true;`);
    const recusa = await sessao.esperar(
      `const a = document.getElementById('aviso'); return !a.hidden && a.classList.contains('erro') ? [a.textContent, document.getElementById('aj-windows').checked] : null;`,
      'autostart refusal',
    );
    console.log('# autostart refusal: ' + recusa[0]);
    assert.ok(recusa[0].length > 0);
    assert.equal(recusa[1], false, 'the box is put back');
    rmSync(entrada);
    await sessao.rodar(`const f = document.getElementById('aj-som'); f.value = 'sino'; f.dispatchEvent(new Event('change')); return true;`);
    await sessao.esperar(`return (await window.__ZELVO__.core.invoke('status')).som === 'sino';`, 'sound kept');
  });

  it('each page fetched exactly its own files', async () => {
    await sessao.clicar('[data-aba="ajustes"]');
    await sessao.clicar('#aj-testar');
    const servidos = () =>
      readFileSync(programa.saida, 'utf8')
        .split('\n')
        .filter((l) => l.startsWith('zelvo: servido '))
        .map((l) => l.slice('zelvo: servido '.length));
    await esperarAte(() => servidos().some((l) => l.startsWith('alerta ') && l.endsWith('alerta.js')), 'the pop-up page');
    const porPagina = {};
    for (const l of servidos()) {
      const [vista, endereco] = l.split(' ');
      (porPagina[vista] ??= new Set()).add(endereco);
    }
    assert.deepEqual(
      Object.fromEntries(Object.entries(porPagina).map(([v, e]) => [v, [...e].sort()])),
      {
        main: ['zelvo://app/app.js', 'zelvo://app/index.html', 'zelvo://app/style.css'],
        alerta: ['zelvo://app/alerta.css', 'zelvo://app/alerta.html', 'zelvo://app/alerta.js', 'zelvo://app/style.css'],
      },
    );
    assert.ok(!servidos().some((l) => l.includes('não existe')), 'no request for a missing file');
  });
});
