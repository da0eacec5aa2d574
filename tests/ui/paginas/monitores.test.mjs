// The monitors tab and the monitor dialog: descriptions, list items, filling, the save payload per
// kind, the error display and the store-search preview.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirMonitores, abrirPagina, abrirPrincipal, assentar, avancar, chamadasDaAcao, clicar, esperar, fechar, texto, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, monitor, pesquisa } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);
const NB = '\u00a0';

const abrirAba = (r) => abrirMonitores(ref.navegador, r);

describe('descreverMonitor', () => {
  const casos = [
    {
      nome: 'product with every part',
      m: {
        casamento: { algum: ['domyos', 'barra fixa'], todos: ['barra'], nenhum: ['usad'] },
        preco_max: 23990,
        desconto_min_pct: 10,
        lojas: ['amazon', 'kabum'],
      },
      texto: `algum de: domyos, barra fixa · todos: barra · sem: usad · até R$${NB}239,90 · desconto ≥ 10% · Amazon, KaBuM!`,
    },
    {
      nome: 'a product never mentions coupon minimums',
      m: { casamento: { todos: ['tv'] }, cupom_min_reais: 10000, cupom_min_pct: 15, desconto_min_pct: 20 },
      texto: 'todos: tv · desconto ≥ 20% · qualquer loja',
    },
    {
      nome: 'a coupon never mentions the ceiling or the discount',
      m: { tipo: 'cupom', preco_max: 5000, desconto_min_pct: 30, cupom_min_reais: 10000, cupom_min_pct: 15, lojas: ['shopee'] },
      texto: `cupom ≥ R$${NB}100,00 · cupom ≥ 15% · Shopee`,
    },
    { nome: 'a slug missing from the store list shows as itself', m: { lojas: ['lojax', 'nike'] }, texto: 'lojax, Nike' },
    { nome: 'nothing but the stores', m: {}, texto: 'qualquer loja' },
  ];
  it('the one-line description', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    for (const c of casos) {
      assert.equal(await a.pagina.evaluate((m) => descreverMonitor(m), monitor(c.m)), c.texto, c.nome);
    }
    await fechar(a);
  });
});

describe('list items', () => {
  it('chip, name, lines, box and the AI origin rule', async () => {
    const r = new Retaguarda({
      monitores: [
        monitor({ id: 1, nome: 'Barra', casamento: { todos: ['barra'] }, preco_max: 23990, nota: 'para a porta', busca: 'barra domyos' }),
        monitor({ id: 2, nome: 'Cupons', tipo: 'cupom', ativo: false, cupom_min_pct: 20 }),
        monitor({ id: 3, nome: 'Mudou', preco_max: 19990, buscar_lojas: false, desconto_min_pct: 5 }),
      ],
      pesquisas: [
        // newest first: for monitor 1 the newest applied one counts, its target equals the ceiling
        pesquisa({ id: 90, monitor_id: 1, aplicada: true, preco_alvo: 23990, confianca: 'media', criado_em: '2026-02-20T15:30:00Z' }),
        pesquisa({ id: 89, monitor_id: 1, aplicada: true, preco_alvo: 1000 }),
        pesquisa({ id: 88, monitor_id: 3, aplicada: true, preco_alvo: 21990 }),
        pesquisa({ id: 87, monitor_id: 3, aplicada: false, preco_alvo: 19990 }),
      ],
    });
    const a = await abrirAba(r);
    const itens = await a.pagina.evaluate(() =>
      [...document.querySelectorAll('#lista-monitores > li')].map((li) => ({
        classe: li.className,
        chip: li.querySelector('.corpo .chip').textContent,
        nome: li.querySelector('.corpo .nome').textContent,
        linhas: [...li.querySelectorAll('.corpo > .meta')].map((e) => e.textContent),
        ativo: li.querySelector('.acoes input[type="checkbox"]').checked,
        botoes: [...li.querySelectorAll('.acoes button')].map((b) => b.textContent),
      })),
    );
    assert.deepEqual(itens, [
      {
        classe: 'item',
        chip: 'Produto',
        nome: 'Barra',
        linhas: [
          `todos: barra · até R$${NB}239,90 · qualquer loja`,
          'para a porta',
          'busca nas lojas: “barra domyos”',
          'alvo pesquisado pela IA em 20/02, 12:30 · confiança média · 1 fonte(s)',
        ],
        ativo: true,
        botoes: ['Editar', 'Remover'],
      },
      { classe: 'item inativo', chip: 'Cupom', nome: 'Cupons', linhas: ['cupom ≥ 20% · qualquer loja'], ativo: false, botoes: ['Editar', 'Remover'] },
      {
        classe: 'item',
        chip: 'Produto',
        nome: 'Mudou',
        linhas: [`até R$${NB}199,90 · desconto ≥ 5% · qualquer loja`],
        ativo: true,
        botoes: ['Editar', 'Remover'],
      },
    ]);
    assert.equal(await a.pagina.locator('#vazio-monitores').isHidden(), true);
    await fechar(a);
  });

  it('no monitor shows the empty-state text', async () => {
    const a = await abrirAba(new Retaguarda());
    assert.equal(await a.pagina.locator('#vazio-monitores').isVisible(), true);
    assert.equal(await a.pagina.locator('#lista-monitores > li').count(), 0);
    await fechar(a);
  });

  const acoes = [
    {
      nome: 'switching off reloads the list',
      agir: (p) => p.locator('#lista-monitores .acoes input[type="checkbox"]').uncheck(),
      chamadas: [['ativar_monitor', { id: 5, ativo: false }], ['listar_monitores', {}], ['pesquisas', { monitorId: null }], ['buscas_dos_monitores', {}]],
    },
    {
      nome: 'a refused switch shows the error and does not reload',
      falha: ['ativar_monitor', 'monitor #5 não existe'],
      // A click, not uncheck(): the refused box goes back by itself, maybe before uncheck() looks.
      agir: (p) => p.locator('#lista-monitores .acoes input[type="checkbox"]').click(),
      chamadas: [['ativar_monitor', { id: 5, ativo: false }]],
      toast: 'monitor #5 não existe',
    },
    {
      nome: 'the armed remove button removes and reloads',
      agir: async (p) => {
        await p.getByRole('button', { name: 'Remover' }).click();
        await p.getByRole('button', { name: 'Confirmar?' }).click();
      },
      chamadas: [['remover_monitor', { id: 5 }], ['listar_monitores', {}], ['pesquisas', { monitorId: null }], ['buscas_dos_monitores', {}]],
    },
  ];
  for (const c of acoes) {
    it(c.nome, async () => {
      const r = new Retaguarda({ monitores: [monitor({ id: 5, preco_max: 100 })] });
      const a = await abrirAba(r);
      assert.deepEqual(await chamadasDaAcao(a, c), c.chamadas);
      if (c.toast) assert.equal(await texto(a.pagina, '#aviso'), c.toast);
      await fechar(a);
    });
  }
});

function lerDialogo(pagina) {
  return pagina.evaluate(() => {
    const f = document.getElementById('form-monitor');
    const v = (n) => f.elements.namedItem(n).value;
    const c = (n) => f.elements.namedItem(n).checked;
    const visivel = (sel) => [...f.querySelectorAll(sel)].every((b) => !b.hidden);
    return {
      titulo: document.getElementById('dlg-titulo').textContent,
      aberto: document.getElementById('dlg-monitor').open,
      id: v('id'),
      nome: v('nome'),
      tipo: f.elements.namedItem('tipo').value,
      algum: v('algum'),
      todos: v('todos'),
      nenhum: v('nenhum'),
      preco_max: v('preco_max'),
      desconto_min_pct: v('desconto_min_pct'),
      cupom_min_reais: v('cupom_min_reais'),
      cupom_min_pct: v('cupom_min_pct'),
      avisar: c('avisar_horario_marcado'),
      nota: v('nota'),
      ativo: c('ativo'),
      buscar_lojas: c('buscar_lojas'),
      busca: v('busca'),
      lojas: [...f.querySelectorAll('input[name="loja"]:checked')].map((i) => i.value),
      produto: visivel('.so-produto'),
      cupom: visivel('.so-cupom'),
      produtoDesligado: [...f.querySelectorAll('.so-produto input')].every((i) => i.disabled),
      cupomDesligado: [...f.querySelectorAll('.so-cupom input')].every((i) => i.disabled),
      erro: document.getElementById('erro-monitor').hidden ? null : document.getElementById('erro-monitor').textContent,
      foco: document.activeElement && document.activeElement.id,
    };
  });
}

const NOVO = {
  titulo: 'Novo monitor',
  aberto: true,
  id: '0',
  nome: '',
  tipo: 'produto',
  algum: '',
  todos: '',
  nenhum: '',
  preco_max: '',
  desconto_min_pct: '',
  cupom_min_reais: '',
  cupom_min_pct: '',
  avisar: true,
  nota: '',
  ativo: true,
  buscar_lojas: true,
  busca: '',
  lojas: [],
  produto: true,
  cupom: false,
  produtoDesligado: false,
  cupomDesligado: true,
  erro: null,
  foco: 'nome',
};

describe('opening the dialog', () => {
  it('fills from the record, and "Novo monitor" afterwards resets everything', async () => {
    const cupom = monitor({
      id: 12,
      nome: 'Cupons Shopee',
      tipo: 'cupom',
      ativo: false,
      casamento: { algum: ['cupom', 'desconto'], nenhum: ['frete'] },
      preco_max: 23990,
      cupom_min_reais: 10000,
      cupom_min_pct: 15,
      lojas: ['shopee', 'aliexpress'],
      avisar_horario_marcado: false,
      nota: 'só app',
      buscar_lojas: false,
      busca: 'x',
    });
    const produto = monitor({ id: 13, nome: 'Barra', casamento: { todos: ['barra'] }, preco_max: 23990, desconto_min_pct: 10 });
    const a = await abrirAba(new Retaguarda({ monitores: [cupom, produto] }));
    const editar = (nome) =>
      a.pagina.locator('#lista-monitores > li', { has: a.pagina.locator('.nome', { hasText: nome }) }).getByRole('button', { name: 'Editar' });

    await editar('Cupons Shopee').click();
    assert.deepEqual(await lerDialogo(a.pagina), {
      ...NOVO,
      titulo: 'Editar monitor #12',
      id: '12',
      nome: 'Cupons Shopee',
      tipo: 'cupom',
      algum: 'cupom, desconto',
      nenhum: 'frete',
      preco_max: '239,90',
      cupom_min_reais: '100,00',
      cupom_min_pct: '15',
      avisar: false,
      nota: 'só app',
      ativo: false,
      buscar_lojas: false,
      busca: 'x',
      lojas: ['shopee', 'aliexpress'],
      produto: false,
      cupom: true,
      produtoDesligado: true,
      cupomDesligado: false,
    });
    await clicar(a, '#btn-cancelar');

    await editar('Barra').click();
    const barra = await lerDialogo(a.pagina);
    assert.deepEqual([barra.titulo, barra.preco_max, barra.desconto_min_pct, barra.todos], ['Editar monitor #13', '239,90', '10', 'barra']);
    await a.pagina.keyboard.press('Escape');
    assert.equal(await a.pagina.locator('#dlg-monitor').evaluate((d) => d.open), false);

    await clicar(a, '#btn-novo-monitor');
    assert.deepEqual(await lerDialogo(a.pagina), NOVO);
    await fechar(a);
  });
});

describe('save payload per kind', () => {
  const casos = [
    {
      nome: 'product: its own fields, the coupon fields empty whatever they hold',
      preencher: async (p) => {
        await p.locator('input[name="tipo"][value="cupom"]').check();
        await p.fill('#cupom_min_reais', '50');
        await p.fill('#cupom_min_pct', '150');
        await p.locator('input[name="tipo"][value="produto"]').check();
        await p.fill('#nome', '  Barra  ');
        await p.fill('#algum', 'domyos, barra fixa');
        await p.fill('#todos', 'barra');
        await p.fill('#nenhum', 'usad');
        await p.fill('#preco_max', ' 239,90 ');
        await p.fill('#desconto_min_pct', '10');
        await p.locator('#lojas input[value="kabum"]').check();
        await p.locator('#lojas input[value="amazon"]').check();
        await p.fill('#nota', 'porta ');
        await p.fill('#busca', 'barra domyos');
      },
      form: {
        id: 0,
        nome: '  Barra  ',
        tipo: 'produto',
        ativo: true,
        algum: 'domyos, barra fixa',
        todos: 'barra',
        nenhum: 'usad',
        preco_max: ' 239,90 ',
        desconto_min_pct: 10,
        cupom_min_reais: '',
        cupom_min_pct: null,
        lojas: ['amazon', 'kabum'],
        avisar_horario_marcado: true,
        nota: 'porta ',
        buscar_lojas: true,
        busca: 'barra domyos',
      },
    },
    {
      nome: 'coupon: hidden invalid product fields neither block the save nor travel',
      preencher: async (p) => {
        await p.fill('#nome', 'Cupom');
        await p.fill('#preco_max', 'abc');
        await p.fill('#desconto_min_pct', '150');
        await p.fill('#busca', 'y');
        await p.locator('#buscar_lojas').uncheck();
        await p.locator('input[name="tipo"][value="cupom"]').check();
        await p.fill('#cupom_min_reais', '100');
        await p.locator('#avisar_horario_marcado').uncheck();
        await p.locator('#ativo').uncheck();
      },
      form: {
        id: 0,
        nome: 'Cupom',
        tipo: 'cupom',
        ativo: false,
        algum: '',
        todos: '',
        nenhum: '',
        preco_max: '',
        desconto_min_pct: null,
        cupom_min_reais: '100',
        cupom_min_pct: null,
        lojas: [],
        avisar_horario_marcado: false,
        nota: '',
        buscar_lojas: false,
        busca: 'y',
      },
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda();
      const a = await abrirAba(r);
      await clicar(a, '#btn-novo-monitor');
      await c.preencher(a.pagina);
      r.esquecerChamadas();
      await clicar(a, '#btn-salvar');
      await esperar(() => r.nomesChamados().includes('buscas_dos_monitores'), 'saved and reloaded');
      const salvo = r.chamadasDe('salvar_monitor');
      assert.equal(salvo.length, 1);
      assert.deepEqual(Object.keys(salvo[0].form), Object.keys(c.form), 'the 16 fields in order');
      assert.deepEqual(salvo[0].form, c.form);
      assert.deepEqual(r.nomesChamados(), ['salvar_monitor', 'listar_monitores', 'pesquisas', 'buscas_dos_monitores']);
      assert.equal(await a.pagina.locator('#dlg-monitor').evaluate((d) => d.open), false);
      assert.equal(await texto(a.pagina, '#aviso'), 'Monitor salvo');
      await fechar(a);
    });
  }

  // The engine's bubbles would speak English ("Value must be less than or equal to 99"): no field
  // of the dialog is checked by it, and the back end's Portuguese message shows in the dialog.
  const checagens = [
    { nome: 'an empty name', preencher: async () => {}, erro: 'monitor inválido: o monitor precisa de um nome', enviado: null },
    { nome: 'a discount above the limit', preencher: (p) => p.fill('#desconto_min_pct', '150'), erro: 'Desconto mínimo: use de 1 a 99%', enviado: ['desconto_min_pct', 0] },
    { nome: 'a discount below the limit', preencher: (p) => p.fill('#desconto_min_pct', '0'), erro: 'Desconto mínimo: use de 1 a 99%', enviado: ['desconto_min_pct', 0] },
    // What no command could read as a whole number stops at the page's own check.
    { nome: 'a negative discount', preencher: (p) => p.fill('#desconto_min_pct', '-3'), erro: 'Desconto mínimo: use um número inteiro de 1 a 99%', enviado: null, pagina: true },
    { nome: 'a broken discount', preencher: (p) => p.fill('#desconto_min_pct', '2.5'), erro: 'Desconto mínimo: use um número inteiro de 1 a 99%', enviado: null, pagina: true },
    {
      nome: 'a coupon percentage above the limit',
      preencher: async (p) => {
        await p.locator('input[name="tipo"][value="cupom"]').check();
        await p.fill('#cupom_min_pct', '300');
      },
      erro: 'Cupom mínimo em %: use de 1 a 99%',
      enviado: ['cupom_min_pct', 0],
    },
  ];
  for (const c of checagens) {
    it(`the form's own checks speak: ${c.nome}`, async () => {
      const r = new Retaguarda();
      const a = await abrirAba(r);
      await a.pagina.evaluate(() => {
        window.invalidos = [];
        document.addEventListener('invalid', (ev) => window.invalidos.push(ev.target.id), true);
      });
      await clicar(a, '#btn-novo-monitor');
      if (c.enviado) await a.pagina.fill('#nome', 'Barra');
      await c.preencher(a.pagina);
      await clicar(a, '#btn-salvar');
      const d = await lerDialogo(a.pagina);
      assert.deepEqual([d.aberto, d.erro], [true, c.erro]);
      assert.deepEqual(await a.pagina.evaluate(() => window.invalidos), [], 'no field went to the engine\'s check');
      const salvos = r.chamadasDe('salvar_monitor');
      assert.equal(salvos.length, c.pagina ? 0 : 1);
      if (c.enviado) assert.equal(salvos[0].form[c.enviado[0]], c.enviado[1]);
      await fechar(a);
    });
  }

  it('a refused save shows its text in the dialog, which stays open; the next opening hides it', async () => {
    const r = new Retaguarda({ monitores: [monitor({ id: 4, nome: 'Barra', preco_max: 100 })] });
    const a = await abrirAba(r);
    r.falhar('salvar_monitor', 'monitor inválido: monitor de produto precisa de preço máximo ou desconto mínimo');
    await a.pagina.getByRole('button', { name: 'Editar' }).click();
    await a.pagina.fill('#preco_max', '');
    await clicar(a, '#btn-salvar');
    const d = await lerDialogo(a.pagina);
    assert.equal(d.erro, 'monitor inválido: monitor de produto precisa de preço máximo ou desconto mínimo');
    assert.equal(d.aberto, true);
    assert.equal(d.preco_max, '');
    assert.equal(await a.pagina.locator('#aviso').isHidden(), true, 'no toast');
    await clicar(a, '#btn-cancelar');
    await clicar(a, '#btn-novo-monitor');
    assert.equal((await lerDialogo(a.pagina)).erro, null);
    await fechar(a);
  });
});

describe('store-search preview', () => {
  const casos = [
    {
      nome: 'the monitor does not search the stores',
      preparar: (p) => p.locator('#buscar_lojas').uncheck(),
      texto: 'Só os canais do Telegram.',
      chamou: false,
    },
    {
      nome: 'the store search is off in the settings',
      status: { busca_ativa: false },
      texto: 'A busca nas lojas está desligada em Ajustes.',
      chamou: false,
    },
    {
      nome: 'a query comes back',
      status: { busca_ativa: true },
      preparar: (p) => p.fill('#todos', 'barra'),
      texto: 'Vai buscar: “barra”. As regras do monitor (termos, preço, lojas) filtram o resultado.',
      chamou: true,
    },
    { nome: 'an empty new monitor has nothing to search, not the stand-in name', status: { busca_ativa: true }, texto: 'Preencha os termos.', chamou: true },
    {
      nome: 'with no term the name is searched',
      status: { busca_ativa: true },
      preparar: (p) => p.fill('#nome', 'Air fryer'),
      texto: 'Vai buscar: “Air fryer”. As regras do monitor (termos, preço, lojas) filtram o resultado.',
      chamou: true,
    },
    {
      nome: 'a refusal counts as no query',
      status: { busca_ativa: true },
      falha: 'invalid args `form` for command `previa_busca`: missing field `nome`',
      preparar: (p) => p.fill('#todos', 'barra'),
      texto: 'Preencha os termos.',
      chamou: true,
    },
    {
      nome: 'before any status is known the back end is asked',
      semStatus: true,
      preparar: (p) => p.fill('#busca', 'barra fixa'),
      texto: 'Vai buscar: “barra fixa”. As regras do monitor (termos, preço, lojas) filtram o resultado.',
      chamou: true,
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ status: c.status });
      let a;
      if (c.semStatus) {
        r.falhar('status', 'banco indisponível');
        a = await abrirPagina(ref.navegador, r);
        await esperar(() => r.nomesChamados().includes('status'), 'status asked');
        await assentar(a);
      } else {
        a = await abrirPrincipal(ref.navegador, r);
      }
      if (c.falha) r.falhar('previa_busca', c.falha);
      await clicar(a, '[data-aba="monitores"]');
      await clicar(a, '#btn-novo-monitor');
      if (c.preparar) await c.preparar(a.pagina);
      r.esquecerChamadas();
      await avancar(a, 249);
      assert.deepEqual(r.nomesChamados(), [], 'nothing before the pause ends');
      await avancar(a, 2);
      assert.equal(await texto(a.pagina, '#previa-busca'), c.texto);
      const previas = r.chamadasDe('previa_busca');
      assert.equal(previas.length, c.chamou ? 1 : 0);
      if (c.chamou) {
        assert.notEqual(previas[0].form.nome, '', 'an empty name still previews');
        assert.deepEqual(Object.keys(previas[0].form).length, 16);
      }
      await fechar(a);
    });
  }

  it('typing asks at most once per pause, with the preview form', async () => {
    const r = new Retaguarda({ status: { busca_ativa: true } });
    const a = await abrirAba(r);
    await clicar(a, '#btn-novo-monitor');
    await a.pagina.locator('input[name="tipo"][value="cupom"]').check();
    await avancar(a, 300);
    r.esquecerChamadas();
    for (const t of ['b', 'ba', 'bar']) {
      await a.pagina.fill('#algum', t);
      await avancar(a, 100);
    }
    await a.pagina.fill('#nome', 'Nome');
    await avancar(a, 250);
    assert.deepEqual(r.chamadasDe('previa_busca'), [
      {
        form: {
          id: 0,
          nome: 'Nome',
          tipo: 'cupom',
          ativo: true,
          algum: 'bar',
          todos: '',
          nenhum: '',
          preco_max: '',
          desconto_min_pct: null,
          cupom_min_reais: '',
          cupom_min_pct: null,
          lojas: [],
          avisar_horario_marcado: true,
          nota: '',
          buscar_lojas: true,
          busca: '',
        },
      },
    ]);
    await fechar(a);
  });
});

