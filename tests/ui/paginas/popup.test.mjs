// The pop-up page: items, the overflow line, the countdown held under the pointer, the ways to
// close it, and the height it reports for its window.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPagina, assentar, avancar, chamadasDaAcao, esperar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

function item(campos = {}) {
  return { id: 1, titulo: 'Barra de porta Domyos', preco: 'R$ 239,90', detalhe: 'preço ≤ R$ 250,00 · Amazon', link: 'https://www.amazon.com.br/dp/1', ...campos };
}

// Opens the pop-up as the shell does: its window follows the height the page reports, unless the
// test keeps a tall fixed viewport to have room below the body for the pointer.
async function abrirPopup(popup, { seguirAltura = true, altura = 140 } = {}) {
  const r = new Retaguarda({ popup });
  const a = await abrirPagina(ref.navegador, r, { pagina: 'alerta.html', largura: 380, altura });
  if (seguirAltura) {
    const original = r.comandos.posicionar_popup;
    r.comandos.posicionar_popup = async function (args) {
      await a.pagina.setViewportSize({ width: 380, height: Math.min(720, Math.max(80, Math.round(args.altura))) });
      return original.call(this, args);
    };
  }
  await esperar(() => r.nomesChamados().includes('conteudo_popup'), 'conteudo_popup');
  await assentar(a);
  await avancar(a, 20);
  return { a, r };
}

function lerPopup(pagina) {
  return pagina.evaluate(() => ({
    itens: [...document.querySelectorAll('#itens > li')].map((li) => ({
      classe: li.className,
      partes: [...li.children].map((c) => [c.tagName.toLowerCase() + '.' + c.className, c.textContent]),
    })),
    mais: document.getElementById('mais').hidden ? null : document.getElementById('mais').textContent,
  }));
}

describe('drawing', () => {
  const casos = [
    { mais: 0, texto: null },
    { mais: 1, texto: '+1 alerta — ver todos' },
    { mais: 2, texto: '+2 alertas — ver todos' },
    { mais: 250, texto: '+250 alertas — ver todos' },
  ];
  it('the overflow line', async () => {
    const { a, r } = await abrirPopup({ itens: [item()], mais: 0 });
    for (const c of casos) {
      await r.emitir('popup', { itens: [item()], mais: c.mais });
      assert.equal((await lerPopup(a.pagina)).mais, c.texto, String(c.mais));
    }
    await fechar(a);
  });

  it('items as received: price, detail and button only where they apply', async () => {
    const { a, r } = await abrirPopup({
      itens: [
        item({ id: 3, titulo: 'Com tudo' }),
        item({ id: null, titulo: 'Teste do Zelvo', preco: null, detalhe: 'alerta de teste', link: '' }),
        item({ id: 4, titulo: 'Preço vazio', preco: '', detalhe: '' }),
      ],
      mais: 0,
    });
    assert.deepEqual(await lerPopup(a.pagina), {
      itens: [
        {
          classe: 'popup-item',
          partes: [
            ['div.popup-titulo', 'Com tudo'],
            ['div.popup-preco', 'R$ 239,90'],
            ['div.popup-detalhe', 'preço ≤ R$ 250,00 · Amazon'],
            ['button.popup-abrir', 'Abrir oferta'],
          ],
        },
        { classe: 'popup-item', partes: [['div.popup-titulo', 'Teste do Zelvo'], ['div.popup-detalhe', 'alerta de teste']] },
        {
          classe: 'popup-item',
          partes: [
            ['div.popup-titulo', 'Preço vazio'],
            ['div.popup-detalhe', ''],
            ['button.popup-abrir', 'Abrir oferta'],
          ],
        },
      ],
      mais: null,
    });
    assert.deepEqual(r.chamadasDe('conteudo_popup'), [{}]);
    const altura = await a.pagina.evaluate(() => Math.ceil(document.body.getBoundingClientRect().height));
    assert.deepEqual(r.chamadasDe('posicionar_popup'), [{ altura }]);
    await fechar(a);
  });

  it('a failed start draws nothing; the next batch arrives as an event', async () => {
    const r = new Retaguarda();
    r.falhar('conteudo_popup', 'banco indisponível');
    const a = await abrirPagina(ref.navegador, r, { pagina: 'alerta.html', largura: 380, altura: 140 });
    await esperar(() => r.nomesChamados().includes('conteudo_popup'), 'conteudo_popup');
    await avancar(a, 20);
    assert.deepEqual(r.nomesChamados(), ['conteudo_popup']);
    await r.emitir('popup', { itens: [item()], mais: 0 });
    await avancar(a, 20);
    assert.equal((await lerPopup(a.pagina)).itens.length, 1);
    assert.equal(r.chamadasDe('posicionar_popup').length, 1);
    assert.deepEqual(a.erros, []);
    await fechar(a);
  });

  it('the window both grows and shrinks with its content', async () => {
    const { a, r } = await abrirPopup({ itens: [item()], mais: 0 });
    const alturas = () => r.chamadasDe('posicionar_popup').map((x) => x.altura);
    const uma = alturas()[0];
    await r.emitir('popup', { itens: [item({ id: 2 }), item({ id: 3 }), item({ id: 4 })], mais: 5 });
    await avancar(a, 20);
    const tres = alturas()[1];
    assert.ok(tres > uma + 80, `three items and the overflow line (${tres}) are taller than one (${uma})`);
    assert.equal((await a.pagina.viewportSize()).height, tres);
    await r.emitir('popup', { itens: [item({ id: 9 })], mais: 0 });
    await avancar(a, 20);
    assert.equal(alturas()[2], uma, 'back to one item');
    assert.equal((await a.pagina.viewportSize()).height, uma);
    await r.emitir('popup', { itens: [], mais: 0 });
    await avancar(a, 20);
    const vazio = alturas()[3];
    assert.ok(vazio < uma && vazio > 20, `only the header and the time bar (${vazio})`);
    await fechar(a);
  });

  it('a long title is cut after two lines and a long detail ends in an ellipsis', async () => {
    const { a } = await abrirPopup({
      itens: [item({ titulo: 'Muito longo '.repeat(30), detalhe: 'detalhe comprido '.repeat(20) })],
      mais: 0,
    });
    const medidas = await a.pagina.evaluate(() => {
      const t = document.querySelector('.popup-titulo');
      const d = document.querySelector('.popup-detalhe');
      const linha = parseFloat(getComputedStyle(t).lineHeight);
      return { linhas: t.getBoundingClientRect().height / linha, cortado: d.scrollWidth > d.clientWidth, reticencias: getComputedStyle(d).textOverflow };
    });
    assert.ok(Math.abs(medidas.linhas - 2) < 0.1, String(medidas.linhas));
    assert.deepEqual([medidas.cortado, medidas.reticencias], [true, 'ellipsis']);
    await fechar(a);
  });
});

describe('countdown', () => {
  // The viewport stays taller than the body, so the pointer can leave the body inside the page.
  const dentro = (p) => p.mouse.move(100, 30);
  const fora = (p) => p.mouse.move(100, 600);

  async function fechouEm(a, r, ms) {
    await avancar(a, ms - 1);
    const antes = r.chamadasDe('fechar_popup').length;
    await avancar(a, 2);
    return [antes, r.chamadasDe('fechar_popup').length];
  }

  it('closes 12 s after its last drawing when the pointer never comes', async () => {
    const { a, r } = await abrirPopup({ itens: [item()], mais: 0 }, { seguirAltura: false, altura: 720 });
    assert.deepEqual(await fechouEm(a, r, 12000 - 20), [0, 1]);
    assert.deepEqual(r.chamadasDe('fechar_popup'), [{}]);
    const barra = await a.pagina.evaluate(() => {
      const t = document.getElementById('tempo');
      return [t.className, t.style.getPropertyValue('--duracao'), getComputedStyle(t).animationName];
    });
    assert.deepEqual(barra, ['popup-tempo correndo', '12000ms', 'tempo']);
    await fechar(a);
  });

  const casos = [
    { nome: 'entering 800 ms before the close leaves 1500 ms after leaving', entra: 11200, sai: 20000, resta: 1500 },
    { nome: 'entering with 9000 ms left leaves 9000 ms after leaving', entra: 3000, sai: 10000, resta: 9000 },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const { a, r } = await abrirPopup({ itens: [item()], mais: 0 }, { seguirAltura: false, altura: 720 });
      await fora(a.pagina);
      await avancar(a, c.entra - 20);
      await dentro(a.pagina);
      await avancar(a, c.sai - c.entra);
      assert.deepEqual(r.chamadasDe('fechar_popup'), [], 'held under the pointer');
      assert.equal(await a.pagina.evaluate(() => getComputedStyle(document.getElementById('tempo')).animationPlayState), 'paused');
      await fora(a.pagina);
      assert.deepEqual(await fechouEm(a, r, c.resta), [0, 1]);
      await fechar(a);
    });
  }

  // The shell says whether the pointer is on the window: the engine may keep a pointer it last saw
  // inside a window hidden under it, or lose the body's leave when the children under the pointer
  // are replaced. Its word that the pointer is off counts, whatever the page's own events said.
  const janela = (r, dentroDela) => r.emitir('ponteiro', dentroDela);
  const casosJanela = [
    {
      nome: 'off the window while the page saw no leave: the time left runs',
      agir: async (a, r) => {
        await fora(a.pagina);
        await avancar(a, 3000 - 20);
        await dentro(a.pagina);
        await avancar(a, 7000);
        await janela(r, false);
      },
      fecha: 9000,
      antes: 0,
    },
    {
      nome: 'hidden under the pointer by ✕, back with new content: the full time',
      agir: async (a, r) => {
        await dentro(a.pagina);
        await avancar(a, 5000);
        await a.pagina.getByRole('button', { name: 'Fechar' }).click();
        await janela(r, false);
        await r.emitir('popup', { itens: [item({ id: 2 })], mais: 0 });
      },
      fecha: 12000,
      antes: 1,
    },
    {
      nome: 'back on the window with the body under the pointer: held until it leaves',
      agir: async (a, r) => {
        await dentro(a.pagina);
        await janela(r, false);
        await janela(r, true);
        await avancar(a, 30000);
        assert.deepEqual(r.chamadasDe('fechar_popup'), [], 'held under the pointer');
        await fora(a.pagina);
      },
      fecha: 12000 - 20,
      antes: 0,
    },
    {
      nome: 'on the window while the body has no pointer: nothing held',
      agir: async (a, r) => {
        await fora(a.pagina);
        await janela(r, false);
        await janela(r, true);
      },
      fecha: 12000 - 20,
      antes: 0,
    },
  ];
  for (const c of casosJanela) {
    it(c.nome, async () => {
      const { a, r } = await abrirPopup({ itens: [item()], mais: 0 }, { seguirAltura: false, altura: 720 });
      await c.agir(a, r);
      await assentar(a);
      assert.deepEqual(await fechouEm(a, r, c.fecha), [c.antes, c.antes + 1]);
      await fechar(a);
    });
  }

  it('new content under the pointer starts no countdown; leaving gives the full time', async () => {
    const { a, r } = await abrirPopup({ itens: [item()], mais: 0 }, { seguirAltura: false, altura: 720 });
    await dentro(a.pagina);
    await avancar(a, 5000);
    await r.emitir('popup', { itens: [item({ id: 2 }), item()], mais: 0 });
    await avancar(a, 30000);
    assert.deepEqual(r.chamadasDe('fechar_popup'), []);
    await fora(a.pagina);
    assert.deepEqual(await fechouEm(a, r, 12000), [0, 1]);
    await fechar(a);
  });
});

describe('the pointer', () => {
  it('a control is drawn as under the pointer only while the pointer is on the window', async () => {
    const { a, r } = await abrirPopup({ itens: [item()], mais: 0 });
    const fundoDoX = () => a.pagina.evaluate(() => getComputedStyle(document.getElementById('fechar')).backgroundColor);
    const solto = await fundoDoX();
    await a.pagina.locator('#fechar').hover();
    const sob = await fundoDoX();
    await r.emitir('ponteiro', false);
    await assentar(a);
    assert.deepEqual([sob !== solto, await fundoDoX()], [true, solto]);
    await fechar(a);
  });
});

describe('closing and actions', () => {
  const casos = [
    { nome: 'Escape', agir: (p) => p.keyboard.press('Escape'), chamadas: [['fechar_popup', {}]] },
    { nome: '✕', agir: (p) => p.getByRole('button', { name: 'Fechar' }).click(), chamadas: [['fechar_popup', {}]] },
    {
      nome: 'the overflow line brings the main window',
      agir: (p) => p.locator('#mais').click(),
      chamadas: [['mostrar_janela', {}], ['fechar_popup', {}]],
    },
    {
      nome: 'an offer opens, is marked read and the pop-up closes',
      agir: (p) => p.locator('.popup-item', { hasText: 'Guardado' }).getByRole('button', { name: 'Abrir oferta' }).click(),
      chamadas: [['abrir_link', { url: 'https://www.amazon.com.br/dp/7' }], ['marcar_visto', { id: 7 }], ['fechar_popup', {}]],
    },
    {
      nome: 'an item that is no stored alert only opens',
      agir: (p) => p.locator('.popup-item', { hasText: 'Sem id' }).getByRole('button', { name: 'Abrir oferta' }).click(),
      chamadas: [['abrir_link', { url: 'https://www.kabum.com.br/p/1' }], ['fechar_popup', {}]],
    },
    {
      nome: 'a refused link still closes',
      falha: ['abrir_link', 'link recusado: ftp://x'],
      agir: (p) => p.locator('.popup-item', { hasText: 'FTP' }).getByRole('button', { name: 'Abrir oferta' }).click(),
      chamadas: [['abrir_link', { url: 'ftp://x' }], ['marcar_visto', { id: 8 }], ['fechar_popup', {}]],
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const { a, r } = await abrirPopup({
        itens: [
          item({ id: 7, titulo: 'Guardado', link: 'https://www.amazon.com.br/dp/7' }),
          item({ id: null, titulo: 'Sem id', link: 'https://www.kabum.com.br/p/1' }),
          item({ id: 8, titulo: 'FTP', link: 'ftp://x' }),
        ],
        mais: 2,
      });
      assert.deepEqual(await chamadasDaAcao(a, c), c.chamadas);
      // The timer was cancelled: nothing more closes later.
      await avancar(a, 13000);
      assert.equal(r.chamadasDe('fechar_popup').length, 1);
      // The queue is empty afterwards: the next alert starts a fresh list.
      assert.deepEqual(r.popup, { itens: [], mais: 0 });
      await r.emitir('popup', { itens: [item({ titulo: 'Depois' })], mais: 0 });
      assert.deepEqual((await lerPopup(a.pagina)).mais, null);
      assert.deepEqual(a.erros, []);
      await fechar(a);
    });
  }
});

describe('context menu', () => {
  // The engine's menu (Voltar, Avançar, Recarregar) has no place in the pop-up, which has no text
  // field to copy from.
  it('none anywhere on the pop-up, and a right click does not close it', async () => {
    const { a, r } = await abrirPopup({ itens: [item()], mais: 2 });
    await a.pagina.evaluate(() => {
      window.menus = [];
      window.addEventListener('contextmenu', (ev) => window.menus.push(ev.defaultPrevented));
    });
    r.esquecerChamadas();
    for (const onde of ['.popup-titulo', '.popup-abrir', '#fechar', '#mais', '.popup-topo strong']) {
      await a.pagina.locator(onde).click({ button: 'right' });
    }
    assert.deepEqual(await a.pagina.evaluate(() => window.menus), [true, true, true, true, true]);
    await assentar(a);
    assert.deepEqual(r.chamadas, []);
    await fechar(a);
  });
});
