// The alerts tab: groups and counts, one item's pieces, opening and marking read.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPagina, abrirPrincipal, assentar, clicar, esperar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, alerta } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

function estadoDaAba(pagina) {
  return pagina.evaluate(() => {
    const ver = (id) => !document.getElementById(id).hidden;
    const titulos = (id) => [...document.querySelectorAll(`#${id} > li .titulo`)].map((e) => e.textContent);
    return {
      naoLidos: ver('grupo-nao-lidos') ? document.getElementById('n-nao-lidos').textContent : null,
      lidos: ver('grupo-lidos') ? document.getElementById('n-lidos').textContent : null,
      vazio: ver('vazio-alertas'),
      badge: ver('badge') ? document.getElementById('badge').textContent : null,
      botao: !document.getElementById('btn-vistos').disabled,
      titulosNaoLidos: titulos('lista-nao-lidos').length > 3 ? titulos('lista-nao-lidos').length : titulos('lista-nao-lidos'),
      titulosLidos: titulos('lista-lidos'),
    };
  });
}

describe('groups and counts', () => {
  const muitos = Array.from({ length: 250 }, (_, i) => alerta({ id: 1000 + i, titulo: 'A' + i }));
  const casos = [
    {
      nome: 'no alert',
      alertas: [],
      esperado: { naoLidos: null, lidos: null, vazio: true, badge: null, botao: false, titulosNaoLidos: [], titulosLidos: [] },
    },
    {
      nome: 'only read alerts',
      alertas: [alerta({ id: 1, titulo: 'um', visto: true }), alerta({ id: 2, titulo: 'dois', visto: true })],
      esperado: { naoLidos: null, lidos: '2', vazio: false, badge: null, botao: false, titulosNaoLidos: [], titulosLidos: ['dois', 'um'] },
    },
    {
      nome: 'unread first, each group newest first',
      alertas: [
        alerta({ id: 1, titulo: 'um', visto: true }),
        alerta({ id: 2, titulo: 'dois' }),
        alerta({ id: 3, titulo: 'três', visto: true }),
        alerta({ id: 4, titulo: 'quatro' }),
      ],
      esperado: {
        naoLidos: '2',
        lidos: '2',
        vazio: false,
        badge: '2',
        botao: true,
        titulosNaoLidos: ['quatro', 'dois'],
        titulosLidos: ['três', 'um'],
      },
    },
    {
      nome: '250 unread: the 200 newest are listed and counted',
      alertas: muitos,
      esperado: { naoLidos: '200', lidos: null, vazio: false, badge: '200', botao: true, titulosNaoLidos: 200, titulosLidos: [] },
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ alertas: c.alertas });
      const a = await abrirPrincipal(ref.navegador, r);
      assert.deepEqual(await estadoDaAba(a.pagina), c.esperado);
      assert.deepEqual(r.chamadasDe('alertas'), [{ limite: 200 }]);
      await fechar(a);
    });
  }

  it('until the first load answers, neither group nor the empty text nor the badge shows', async () => {
    const r = new Retaguarda({ alertas: [alerta()] });
    r.segurar('alertas');
    const a = await abrirPagina(ref.navegador, r);
    await esperar(() => r.nomesChamados().includes('alertas'), 'alertas asked');
    const estado = await estadoDaAba(a.pagina);
    assert.deepEqual([estado.naoLidos, estado.lidos, estado.vazio, estado.badge], [null, null, false, null]);
    r.soltar('alertas');
    await esperar(async () => (await estadoDaAba(a.pagina)).naoLidos === '1', 'drawn after the answer');
    await fechar(a);
  });
});

describe('one alert item', () => {
  const NB = '\u00a0';
  const casos = [
    {
      nome: 'channel post pointing at a store',
      a: { id: 7, link: 'https://www.amazon.com.br/dp/X', origem: '@promocoes https://t.me/promocoes/7' },
      esperado: {
        classe: 'alerta novo',
        preco: 'R$' + NB + '239,90',
        chip: 'Amazon',
        meta: '01/03, 08:50 · @promocoes',
        botoes: ['Marcar como lido', 'Abrir oferta', 'Ver post'],
      },
    },
    {
      nome: 'coupon alert without price or store',
      a: { id: 8, preco: null, loja: null },
      esperado: { classe: 'alerta novo', preco: '', chip: null, botoes: ['Marcar como lido', 'Abrir oferta', 'Ver post'] },
    },
    {
      nome: 'read alert has no mark button',
      a: { id: 9, visto: true, preco: 123456 },
      esperado: { classe: 'alerta', preco: 'R$' + NB + '1.234,56', botoes: ['Abrir oferta', 'Ver post'] },
    },
    {
      nome: 'store search deal whose link is its own address',
      a: { id: 10, link: 'https://www.pelando.com.br/d/abc', origem: 'Pelando https://www.pelando.com.br/d/abc' },
      esperado: { meta: '01/03, 08:50 · Pelando', botoes: ['Marcar como lido', 'Abrir oferta'] },
    },
    {
      nome: 'channel alert whose link is the post',
      a: { id: 11, link: 'https://t.me/promocoes/11', origem: '@promocoes https://t.me/promocoes/11' },
      esperado: { botoes: ['Marcar como lido', 'Abrir oferta'] },
    },
    {
      nome: 'an http origin gives no post button',
      a: { id: 12, origem: '@promocoes http://t.me/promocoes/12' },
      esperado: { botoes: ['Marcar como lido', 'Abrir oferta'] },
    },
    {
      nome: 'origin without a space is shown whole',
      a: { id: 13, origem: 'manual' },
      esperado: { meta: '01/03, 08:50 · manual', botoes: ['Marcar como lido', 'Abrir oferta'] },
    },
    {
      nome: 'a store the back end does not know shows as received; an empty one shows no chip',
      a: { id: 14, loja: 'lojinha_x' },
      esperado: { chip: 'lojinha_x' },
    },
    { nome: 'empty store text', a: { id: 15, loja: '' }, esperado: { chip: null } },
  ];

  it('pieces of the item', async () => {
    const r = new Retaguarda({ alertas: casos.map((c) => alerta({ ...c.a, texto: 'linha 1\nlinha 2' })) });
    const a = await abrirPrincipal(ref.navegador, r);
    for (const c of casos) {
      const lido = await a.pagina.evaluate((id) => {
        const li = [...document.querySelectorAll('li.alerta')].find((e) => e.querySelector('.titulo').textContent === 'Oferta ' + id);
        const filhos = [...li.children];
        const acoes = li.querySelector('.acoes');
        return {
          classe: li.className,
          ordem: filhos.map((f) => f.tagName.toLowerCase() + (f.className ? '.' + f.className : '')),
          preco: li.querySelector('.preco').textContent,
          chip: acoes.querySelector('.chip') ? acoes.querySelector('.chip').textContent : null,
          meta: acoes.querySelector('.meta').textContent,
          botoes: [...acoes.querySelectorAll('button')].map((b) => b.textContent),
          tipos: [...acoes.querySelectorAll('button')].map((b) => b.type),
          espaco: acoes.querySelector('.espaco') !== null,
          dobra: [li.querySelector('details').open, li.querySelector('summary').textContent, li.querySelector('pre')],
        };
      }, c.a.id);
      const { classe, ordem, preco, chip, meta, botoes } = lido;
      const obtido = { classe, preco, chip, meta, botoes };
      const esperado = { ...obtido, ...c.esperado };
      assert.deepEqual(obtido, esperado, c.nome);
      assert.deepEqual(ordem, ['div', 'div.preco', 'div.acoes', 'details'], c.nome);
      assert.ok(lido.tipos.every((t) => t === 'button'));
      assert.ok(lido.espaco);
      assert.deepEqual(lido.dobra, [false, 'Texto do post', null], 'the text is built when the fold-out opens');
    }
    await fechar(a);
  });
});

describe('a full list', () => {
  // Unread and read interleaved, as the back end gives them newest first; each text its own.
  const alertas = Array.from({ length: 200 }, (_, i) =>
    alerta({ id: 500 + i, titulo: 'Item ' + i, visto: i % 3 === 0, texto: `texto ${i}\nlinha 2 de ${i}` }),
  );
  const porId = (ids) => ids.map((id) => 'Item ' + (id - 500));
  const desc = alertas.map((a) => a.id).sort((a, b) => b - a);
  const naoLidos = porId(desc.filter((id) => (id - 500) % 3 !== 0));
  const lidos = porId(desc.filter((id) => (id - 500) % 3 === 0));

  const lista = (pagina) =>
    pagina.evaluate(() => {
      const itens = (id) =>
        [...document.querySelectorAll(`#${id} > li`)].map((li) => [
          li.querySelector('.titulo').textContent,
          [...li.children].map((f) => f.tagName.toLowerCase()).join(' '),
        ]);
      return { naoLidos: itens('lista-nao-lidos'), lidos: itens('lista-lidos'), textos: document.querySelectorAll('#aba-alertas pre').length };
    });

  it('once built, every item is there in the order of before, and no text is built until its fold-out opens', async () => {
    const r = new Retaguarda({ alertas });
    const a = await abrirPrincipal(ref.navegador, r);
    await esperar(async () => (await lista(a.pagina)).lidos.length === lidos.length, 'the whole list');
    const feita = await lista(a.pagina);
    assert.deepEqual(
      feita.naoLidos.map(([t]) => t),
      naoLidos,
    );
    assert.deepEqual(
      feita.lidos.map(([t]) => t),
      lidos,
    );
    assert.ok([...feita.naoLidos, ...feita.lidos].every(([, filhos]) => filhos === 'div div div details'));
    assert.equal(feita.textos, 0);
    assert.deepEqual(r.chamadasDe('alertas'), [{ limite: 200 }]);
    await fechar(a);
  });

  it('a reload draws the whole list at once and keeps the place of the item in view', async () => {
    const r = new Retaguarda({ alertas });
    const a = await abrirPrincipal(ref.navegador, r);
    await esperar(async () => (await lista(a.pagina)).lidos.length === lidos.length, 'the whole list');
    const item = a.pagina.locator('li.alerta', { has: a.pagina.locator('.titulo', { hasText: /^Item 2$/ }) });
    await item.scrollIntoViewIfNeeded();
    const topo = () => item.evaluate((li) => Math.round(li.getBoundingClientRect().top));
    const antes = await topo();
    await a.pagina.evaluate(() => {
      document.querySelector('#lista-nao-lidos > li').velho = true;
    });
    await r.emitir('alertas-novos', 1);
    const itensAoTrocar = await esperar(
      () =>
        a.pagina.evaluate(() =>
          document.querySelector('#lista-nao-lidos > li').velho ? 0 : document.querySelectorAll('#aba-alertas li.alerta').length,
        ),
      'the reload drawn',
    );
    assert.equal(itensAoTrocar, 200);
    await assentar(a);
    assert.equal(await topo(), antes);
    await fechar(a);
  });

  it("a fold-out's text appears when it first opens, once, in the first screenful and after it", async () => {
    const r = new Retaguarda({ alertas });
    const a = await abrirPrincipal(ref.navegador, r);
    await esperar(async () => (await lista(a.pagina)).lidos.length === lidos.length, 'the whole list');
    const item = (titulo) => a.pagina.locator('li.alerta', { has: a.pagina.locator('.titulo', { hasText: new RegExp(`^${titulo}$`) }) });
    for (const i of [199, 10, 0]) {
      const li = item('Item ' + i);
      await li.locator('summary').click();
      await esperar(() => li.locator('pre').count(), 'text of item ' + i);
      assert.equal(await li.locator('pre').textContent(), `texto ${i}\nlinha 2 de ${i}`);
      await li.locator('summary').click();
      await li.locator('summary').click();
      await assentar(a);
      assert.deepEqual(await li.locator('details').evaluate((d) => [d.open, d.querySelectorAll('pre').length]), [true, 1]);
    }
    assert.equal((await lista(a.pagina)).textos, 3);
    await fechar(a);
  });
});

describe('opening and marking', () => {
  const botao = (pagina, titulo, rotulo) =>
    pagina.locator('li.alerta', { has: pagina.locator('.titulo', { hasText: titulo }) }).getByRole('button', { name: rotulo + ' ' + titulo, exact: true });

  const casos = [
    {
      nome: 'offer of an unread alert: opens, marks, and the reload moves it to the read group',
      alerta: { id: 21, titulo: 'Nova', link: 'https://www.kabum.com.br/p/1' },
      rotulo: 'Abrir oferta',
      chamadas: [['abrir_link', { url: 'https://www.kabum.com.br/p/1' }], ['marcar_visto', { id: 21 }], ['alertas', { limite: 200 }]],
      lida: true,
    },
    {
      nome: 'post of an unread alert',
      alerta: { id: 22, titulo: 'Nova', origem: '@canal https://t.me/canal/22' },
      rotulo: 'Ver post',
      chamadas: [['abrir_link', { url: 'https://t.me/canal/22' }], ['marcar_visto', { id: 22 }], ['alertas', { limite: 200 }]],
      lida: true,
    },
    {
      nome: 'offer of a read alert only opens',
      alerta: { id: 23, titulo: 'Velha', visto: true, link: 'https://www.magazineluiza.com.br/p/2' },
      rotulo: 'Abrir oferta',
      chamadas: [['abrir_link', { url: 'https://www.magazineluiza.com.br/p/2' }]],
      lida: true,
    },
    {
      nome: 'a refused link is shown and leaves the alert unread',
      alerta: { id: 24, titulo: 'Nova', link: 'javascript:alert(1)' },
      rotulo: 'Abrir oferta',
      chamadas: [['abrir_link', { url: 'javascript:alert(1)' }]],
      toast: 'link recusado: javascript:alert(1)',
      lida: false,
    },
    {
      nome: 'mark as read',
      alerta: { id: 25, titulo: 'Nova' },
      rotulo: 'Marcar como lido',
      chamadas: [['marcar_visto', { id: 25 }], ['alertas', { limite: 200 }]],
      lida: true,
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ alertas: [alerta(c.alerta)] });
      const a = await abrirPrincipal(ref.navegador, r);
      r.esquecerChamadas();
      await botao(a.pagina, c.alerta.titulo, c.rotulo).click();
      await esperar(() => r.chamadas.length >= c.chamadas.length, 'calls');
      await assentar(a);
      assert.deepEqual(r.chamadas.map((x) => [x.nome, x.args]), c.chamadas);
      const estado = await estadoDaAba(a.pagina);
      assert.equal(estado.lidos === '1', c.lida);
      if (c.toast) {
        assert.deepEqual(
          await a.pagina.evaluate(() => [document.getElementById('aviso').textContent, document.getElementById('aviso').className]),
          [c.toast, 'aviso erro'],
        );
      }
      await fechar(a);
    });
  }

  // The unread list read offer after offer, as a user does: each opened alert goes to the read
  // group, while the focus and the view stay where the user reads.
  it('offers opened one after another from a long unread list leave the focus and the view in it', async () => {
    const alertas = [
      ...Array.from({ length: 140 }, (_, i) => alerta({ id: 1 + i, titulo: 'Lida ' + i, visto: true })),
      ...Array.from({ length: 60 }, (_, i) => alerta({ id: 1000 + i, titulo: 'Nova ' + (59 - i) })),
    ];
    const r = new Retaguarda({ alertas });
    const a = await abrirPrincipal(ref.navegador, r);
    await esperar(async () => (await a.pagina.locator('#lista-lidos > li').count()) === 140, 'the whole list');
    const lugar = () =>
      a.pagina.evaluate(() => {
        const e = document.activeElement;
        const li = e.closest('li');
        const vista = document.querySelector('main');
        const caixa = e.getBoundingClientRect();
        const janela = vista.getBoundingClientRect();
        return {
          botao: e.textContent,
          linha: li && li.querySelector('.titulo').textContent,
          lista: li && li.parentElement.id,
          rolagem: vista.scrollTop,
          emVista: caixa.top >= janela.top && caixa.bottom <= janela.bottom,
          lidos: document.getElementById('n-lidos').textContent,
        };
      });
    const lidos = (n) => esperar(async () => (await lugar()).lidos === String(n), n + ' read');
    // By keyboard, from the top of the list.
    await botao(a.pagina, 'Nova 0', 'Abrir oferta').focus();
    for (let i = 1; i <= 3; i++) {
      await a.pagina.keyboard.press('Enter');
      await lidos(140 + i);
      await assentar(a);
      assert.deepEqual(await lugar(), { botao: 'Abrir oferta', linha: 'Nova ' + i, lista: 'lista-nao-lidos', rolagem: 0, emVista: true, lidos: String(140 + i) });
    }
    // By mouse, further down.
    await botao(a.pagina, 'Nova 20', 'Abrir oferta').evaluate((b) => b.scrollIntoView({ block: 'center' }));
    const rolagem = (await lugar()).rolagem;
    assert.ok(rolagem > 0, 'scrolled down the unread list');
    await botao(a.pagina, 'Nova 20', 'Abrir oferta').click();
    await lidos(144);
    await assentar(a);
    assert.deepEqual(await lugar(), { botao: 'Abrir oferta', linha: 'Nova 21', lista: 'lista-nao-lidos', rolagem, emVista: true, lidos: '144' });
    assert.deepEqual((await a.pagina.locator('#lista-lidos .titulo').allTextContents()).slice(0, 5), ['Nova 0', 'Nova 1', 'Nova 2', 'Nova 20', 'Lida 139']);
    assert.deepEqual(r.chamadasDe('marcar_visto').length, 4);
    await fechar(a);
  });

  it('marking all asks once and reloads; a refusal does not reload', async () => {
    const r = new Retaguarda({ alertas: [alerta({ id: 31 }), alerta({ id: 32 })] });
    const a = await abrirPrincipal(ref.navegador, r);
    r.falhar('marcar_vistos', 'banco indisponível');
    r.esquecerChamadas();
    await clicar(a, '#btn-vistos');
    assert.deepEqual(r.nomesChamados(), ['marcar_vistos']);
    assert.equal((await estadoDaAba(a.pagina)).naoLidos, '2');
    r.curar('marcar_vistos');
    r.esquecerChamadas();
    await clicar(a, '#btn-vistos');
    await esperar(() => r.nomesChamados().filter((n) => n === 'alertas').length === 2, 'reload and event reload');
    assert.deepEqual(r.chamadas[0], { nome: 'marcar_vistos', args: {} });
    assert.deepEqual(await estadoDaAba(a.pagina), {
      naoLidos: null,
      lidos: '2',
      vazio: false,
      badge: null,
      botao: false,
      titulosNaoLidos: [],
      titulosLidos: ['Oferta 32', 'Oferta 31'],
    });
    await fechar(a);
  });

  it('a failed load keeps what was drawn; every reload closes the opened texts', async () => {
    const r = new Retaguarda({ alertas: [alerta({ id: 41, titulo: 'Primeira' })] });
    const a = await abrirPrincipal(ref.navegador, r);
    await a.pagina.locator('summary').click();
    assert.equal(await a.pagina.locator('details').evaluate((d) => d.open), true);
    r.falhar('alertas', 'banco indisponível');
    await r.emitir('alertas-novos', 1);
    await assentar(a);
    assert.equal(await a.pagina.locator('details').evaluate((d) => d.open), true, 'failed reload keeps the list');
    assert.equal(await a.pagina.locator('#aviso').textContent(), 'banco indisponível');
    r.curar('alertas');
    r.alertas.push(alerta({ id: 42, titulo: 'Segunda' }));
    await r.emitir('alertas-novos', 1);
    await assentar(a);
    assert.deepEqual((await estadoDaAba(a.pagina)).titulosNaoLidos, ['Segunda', 'Primeira']);
    assert.deepEqual(await a.pagina.locator('details').evaluateAll((ds) => ds.map((d) => d.open)), [false, false]);
    await fechar(a);
  });
});
