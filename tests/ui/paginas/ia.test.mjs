// The AI research in the main page: the settings section and the dialog row drawn from the tool's
// state, the product text, the money reading, and the research flow up to applying its target.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPagina, abrirPrincipal, assentar, avancar, clicar, esperar, fechar, texto, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, monitor } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);
const NB = '\u00a0';
const CONECTADA = { instalado: true, logado: true, metodo: 'claude.ai', plano: 'pro', conta: 'eu@x', ativa: true };
const TRAVADO = '🔒 Requer assinatura do Claude: conecte e ative em Ajustes.';
const LIVRE = 'Usa o Claude Code da sua assinatura; leva alguns minutos.';

function lerIa(pagina) {
  return pagina.evaluate(() => {
    const e = (id) => document.getElementById(id);
    return {
      situacao: e('ia-situacao').textContent,
      ok: e('ia-situacao').classList.contains('ok'),
      instalar: !e('ia-instalar').hidden,
      conectar: !e('ia-conectar').hidden,
      caixa: [e('ia-ativa').disabled ? 'desligada' : 'ligada', e('ia-ativa').checked],
      botao: e('btn-ia').getAttribute('aria-disabled') !== 'true',
      estado: e('ia-estado').textContent,
      bloqueado: e('ia-estado').classList.contains('bloqueado'),
    };
  });
}

describe('desenharIa', () => {
  const casos = [
    {
      nome: 'error, not installed',
      ia: { erro: 'falhou', instalado: false },
      esperado: { situacao: 'Não consegui verificar: falhou', ok: false, instalar: true, conectar: false, caixa: ['desligada', false] },
    },
    {
      nome: 'error, installed and logged in',
      ia: { ...CONECTADA, erro: 'tempo esgotado', ativa: false },
      esperado: { situacao: 'Não consegui verificar: tempo esgotado', ok: true, instalar: false, conectar: false, caixa: ['ligada', false] },
    },
    {
      nome: 'error, installed without login',
      ia: { instalado: true, erro: 'x' },
      esperado: { situacao: 'Não consegui verificar: x', ok: false, instalar: false, conectar: true, caixa: ['desligada', false] },
    },
    {
      nome: 'not installed',
      ia: {},
      esperado: { situacao: 'Claude Code não está instalado neste computador.', ok: false, instalar: true, conectar: false, caixa: ['desligada', false] },
    },
    {
      nome: 'installed, no login',
      ia: { instalado: true },
      esperado: { situacao: 'Claude Code instalado, mas sem login.', ok: false, instalar: false, conectar: true, caixa: ['desligada', false] },
    },
    {
      nome: 'subscription with its plan, switched on',
      ia: CONECTADA,
      esperado: { situacao: 'Conectado (assinatura pro).', ok: true, instalar: false, conectar: false, caixa: ['ligada', true], botao: true, estado: LIVRE, bloqueado: false },
    },
    {
      nome: 'subscription without a plan',
      ia: { ...CONECTADA, plano: null, ativa: false },
      esperado: { situacao: 'Conectado (assinatura do Claude).', ok: true, instalar: false, conectar: false, caixa: ['ligada', false] },
    },
    {
      nome: 'any other method is an API account',
      ia: { ...CONECTADA, metodo: 'api-key', ativa: false },
      esperado: { situacao: 'Conectado (conta de API (cobrada por uso)).', ok: true, instalar: false, conectar: false, caixa: ['ligada', false] },
    },
  ];
  it('situation, buttons, box and the dialog row', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    for (const c of casos) {
      await a.pagina.evaluate((estado) => {
        ia = { instalado: false, logado: false, metodo: null, plano: null, conta: null, erro: null, ativa: false, ...estado };
        desenharIa();
      }, c.ia);
      const obtido = await lerIa(a.pagina);
      assert.deepEqual(obtido, { botao: false, estado: TRAVADO, bloqueado: true, ...c.esperado }, c.nome);
    }
    await fechar(a);
  });

  it('before the first answer the dialog row is locked; a refused query reads as an error', async () => {
    const r = new Retaguarda({ ia: CONECTADA });
    r.segurar('ia_status');
    const a = await abrirPagina(ref.navegador, r);
    await esperar(() => r.nomesChamados().includes('ia_status'), 'ia_status asked');
    await clicar(a, '[data-aba="monitores"]');
    await clicar(a, '#btn-novo-monitor');
    const antes = await lerIa(a.pagina);
    assert.deepEqual([antes.botao, antes.estado, antes.bloqueado], [false, TRAVADO, true]);
    r.soltar('ia_status', 'Claude Code demorou demais');
    await assentar(a);
    assert.deepEqual(await lerIa(a.pagina), {
      situacao: 'Não consegui verificar: Claude Code demorou demais',
      ok: false,
      instalar: true,
      conectar: false,
      caixa: ['desligada', false],
      botao: false,
      estado: TRAVADO,
      bloqueado: true,
    });
    assert.equal(await a.pagina.locator('#aviso').isHidden(), true);
    await fechar(a);
  });
});

describe('settings buttons and box', () => {
  it('install guide, connect, check again', async () => {
    const r = new Retaguarda({ ia: { instalado: true } });
    const a = await abrirPrincipal(ref.navegador, r);
    await clicar(a, '[data-aba="ajustes"]');
    await esperar(() => r.nomesChamados().filter((n) => n === 'ia_status').length === 2, 'AI refresh of the tab');
    r.esquecerChamadas();
    await a.pagina.evaluate(() => document.getElementById('ia-instalar').click());
    await assentar(a);
    assert.deepEqual(r.chamadas, [{ nome: 'abrir_link', args: { url: 'https://docs.anthropic.com/en/docs/claude-code/setup' } }]);
    r.esquecerChamadas();
    await clicar(a, '#ia-conectar');
    assert.deepEqual(r.nomesChamados(), ['ia_conectar']);
    assert.equal(
      await texto(a.pagina, '#ia-situacao'),
      'Termine o login na janela que abriu e no navegador; depois clique em Verificar de novo.',
    );
    r.ia = { ...r.ia, logado: true, metodo: 'claude.ai', plano: 'max' };
    r.segurar('ia_status');
    await clicar(a, '#ia-verificar');
    assert.equal(await texto(a.pagina, '#ia-situacao'), 'Verificando…');
    r.soltar('ia_status');
    await assentar(a);
    assert.equal(await texto(a.pagina, '#ia-situacao'), 'Conectado (assinatura max).');
    await fechar(a);
  });

  const caixa = [
    { nome: 'switched on', ia: { instalado: true, logado: true, metodo: 'claude.ai' }, esperado: [true, true, LIVRE], toast: null },
    {
      nome: 'refused: unchecked after the toast, dialog row locked',
      ia: { instalado: true, logado: true, metodo: 'claude.ai' },
      falha: 'Faça o login do Claude primeiro (botão Conectar).',
      esperado: [false, false, TRAVADO],
      toast: 'Faça o login do Claude primeiro (botão Conectar).',
    },
  ];
  for (const c of caixa) {
    it(`activation box ${c.nome}`, async () => {
      const r = new Retaguarda({ ia: c.ia });
      if (c.falha) r.falhar('ia_definir_ativa', c.falha);
      const a = await abrirPrincipal(ref.navegador, r);
      await clicar(a, '[data-aba="ajustes"]');
      await assentar(a);
      await a.pagina.locator('#ia-ativa').click();
      await assentar(a);
      assert.deepEqual(r.chamadasDe('ia_definir_ativa'), [{ ativa: true }]);
      const e = await lerIa(a.pagina);
      assert.deepEqual([e.caixa[1], e.botao, e.estado], c.esperado);
      if (c.toast) assert.equal(await texto(a.pagina, '#aviso'), c.toast);
      await fechar(a);
    });
  }
});

describe('the switch waits for its answer', () => {
  // A second click while the first call is held takes no effect; then the switch shows what the
  // back end stored, or goes back where it was.
  const casos = [
    { nome: 'switched on', ia: { ativa: false }, resposta: undefined, fim: [true, true] },
    { nome: 'switched off', ia: { ativa: true }, resposta: undefined, fim: [false, false] },
    { nome: 'refused on: back to off', ia: { ativa: false }, resposta: 'tempo esgotado', fim: [false, false] },
    { nome: 'refused off: back to on', ia: { ativa: true }, resposta: 'tempo esgotado', fim: [true, true] },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ ia: { ...CONECTADA, ...c.ia } });
      const a = await abrirPrincipal(ref.navegador, r);
      await clicar(a, '[data-aba="ajustes"]');
      const pedido = !c.ia.ativa;
      const caixa = () => a.pagina.evaluate(() => [document.getElementById('ia-ativa').checked, document.getElementById('ia-ativa').getAttribute('aria-busy')]);
      r.segurar('ia_definir_ativa');
      await clicar(a, '#ia-ativa');
      assert.deepEqual(await caixa(), [pedido, 'true']);
      await clicar(a, '#ia-ativa');
      // A reload of the tab while the call runs does not undo the box either.
      await clicar(a, '[data-aba="ajustes"]');
      assert.deepEqual(await caixa(), [pedido, 'true']);
      assert.deepEqual(r.chamadasDe('ia_definir_ativa'), [{ ativa: pedido }]);
      r.soltar('ia_definir_ativa', c.resposta);
      await assentar(a);
      const e = await lerIa(a.pagina);
      assert.deepEqual([...(await caixa()), e.botao], [c.fim[0], null, c.fim[1]]);
      assert.equal(r.ia.ativa, c.resposta === undefined ? pedido : c.ia.ativa, 'stored');
      assert.deepEqual(r.chamadasDe('ia_definir_ativa'), [{ ativa: pedido }]);
      await fechar(a);
    });
  }
});

describe('produtoDoForm and Centavos', () => {
  it('product text from the name and the terms', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    const casos = [
      [{ nome: 'Barra', todos: 'barra!', algum: 'domyos, re:^x' }, 'Barra (barra, domyos)'],
      [{ nome: '  Barra ', todos: '', algum: 're:a' }, 'Barra'],
      [{ nome: 'TV', todos: 'tv', algum: 'tv, , !, 4k!!' }, 'TV (tv, tv, 4k!)'],
      [{ nome: 'X', todos: ' a , b', algum: 'c' }, 'X (a, b, c)'],
    ];
    for (const [campos, esperado] of casos) {
      const obtido = await a.pagina.evaluate((c) => {
        for (const [k, v] of Object.entries(c)) document.getElementById(k).value = v;
        return produtoDoForm();
      }, campos);
      assert.equal(obtido, esperado, JSON.stringify(campos));
    }
    await fechar(a);
  });

  it('money text to centavos, for the comparison only', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    const casos = [
      ['239,90', 23990],
      ['R$ 239,90', 23990],
      ['239,9', 23990],
      ['1.234,56', 123456],
      [`R$${NB}1.234,56`, 123456],
      ['10', 1000],
      [' 0,01 ', 1],
      ['', null],
      ['   ', null],
      ['abc', null],
      ['R$', null],
      [null, null],
    ];
    for (const [t, esperado] of casos) {
      assert.equal(await a.pagina.evaluate((x) => Centavos(x), t), esperado, JSON.stringify(t));
    }
    await fechar(a);
  });
});

function lerResultado(pagina) {
  return pagina.evaluate(() => {
    const box = document.getElementById('ia-resultado');
    if (box.hidden) return null;
    return {
      alvo: box.querySelector('.alvo').textContent,
      meta: box.querySelector(':scope > .meta').textContent,
      linhas: [...box.children].map((c) => c.tagName.toLowerCase()),
      justificativa: box.children[2].textContent,
      fontes: [...box.querySelectorAll('li')].map((li) => [li.querySelector('a').textContent, li.querySelector('a').hasAttribute('href'), li.querySelector('.meta').textContent]),
      botao: box.querySelector('button').textContent,
    };
  });
}

describe('research flow', () => {
  async function abrirDialogo(r, editar) {
    const a = await abrirPrincipal(ref.navegador, r);
    await clicar(a, '[data-aba="monitores"]');
    await esperar(() => r.nomesChamados().includes('buscas_dos_monitores'), 'list');
    await assentar(a);
    if (editar) await a.pagina.getByRole('button', { name: 'Editar' }).click();
    else await clicar(a, '#btn-novo-monitor');
    return a;
  }

  it('a blank name asks nothing', async () => {
    const r = new Retaguarda({ ia: CONECTADA });
    const a = await abrirDialogo(r);
    await a.pagina.fill('#todos', 'barra');
    await a.pagina.fill('#nome', '   ');
    r.esquecerChamadas();
    await clicar(a, '#btn-ia');
    assert.deepEqual(r.chamadasDe('pesquisar_preco'), []);
    assert.deepEqual(await a.pagina.evaluate(() => [aviso && document.getElementById('aviso').textContent, document.getElementById('aviso').className]), [
      'Dê um nome ao monitor primeiro',
      'aviso erro',
    ]);
    await fechar(a);
  });

  it('ticker, one research at a time, the result box', async () => {
    const r = new Retaguarda({ ia: CONECTADA });
    const a = await abrirDialogo(r);
    await a.pagina.fill('#nome', 'Barra');
    await a.pagina.fill('#todos', 'barra');
    await a.pagina.fill('#nota', 'de porta ');
    r.segurar('pesquisar_preco');
    await clicar(a, '#btn-ia');
    assert.deepEqual(r.chamadasDe('pesquisar_preco'), [{ produto: 'Barra (barra)', detalhes: 'de porta ', monitorId: null }]);
    assert.equal(await a.pagina.locator('#btn-ia').isDisabled(), true);
    await avancar(a, 999);
    assert.equal(await texto(a.pagina, '#ia-estado'), LIVRE, 'the first tick comes after a second');
    await avancar(a, 1);
    assert.equal(await texto(a.pagina, '#ia-estado'), 'Pesquisando "Barra (barra)"… 1s');
    await avancar(a, 2000);
    assert.equal(await texto(a.pagina, '#ia-estado'), 'Pesquisando "Barra (barra)"… 3s');
    await a.pagina.evaluate(() => pesquisarPreco());
    assert.equal(r.chamadasDe('pesquisar_preco').length, 1, 'a second research does not start');
    r.soltar('pesquisar_preco');
    await assentar(a);
    assert.equal(await texto(a.pagina, '#ia-estado'), 'Pesquisa gravada. Confira as fontes antes de usar o alvo.');
    assert.equal(await a.pagina.locator('#btn-ia').isDisabled(), false);
    assert.deepEqual(await lerResultado(a.pagina), {
      alvo: `Alvo sugerido: R$${NB}239,90`,
      meta: `menor visto R$${NB}219,90 · típico R$${NB}279,90 · confiança média · custo US$ 0.01`,
      linhas: ['div', 'div', 'div', 'ul', 'div'],
      justificativa: 'Preço típico nas lojas grandes.',
      fontes: [['KaBuM', false, ` R$${NB}229,90 (jan/2026)`]],
      botao: `Usar R$${NB}239,90 como preço máximo`,
    });
    await avancar(a, 5000);
    assert.equal(await texto(a.pagina, '#ia-estado'), 'Pesquisa gravada. Confira as fontes antes de usar o alvo.', 'the ticker stopped');
    r.esquecerChamadas();
    await a.pagina.locator('#ia-resultado a').click();
    await assentar(a);
    assert.deepEqual(r.chamadas, [{ nome: 'abrir_link', args: { url: 'https://www.kabum.com.br/p/1' } }]);
    await fechar(a);
  });

  it('a record without the optional figures; a source without description, price or date', async () => {
    const r = new Retaguarda({
      ia: CONECTADA,
      proximaPesquisa: {
        menor_visto: null,
        preco_tipico: null,
        custo_usd: null,
        confianca: 'media',
        fontes: [{ url: 'https://www.amazon.com.br/dp/1', descricao: '', preco: null, quando: null }],
      },
    });
    const a = await abrirDialogo(r);
    await a.pagina.fill('#nome', 'Barra');
    await clicar(a, '#btn-ia');
    const res = await lerResultado(a.pagina);
    assert.equal(res.meta, 'confiança média');
    assert.deepEqual(res.fontes, [['https://www.amazon.com.br/dp/1', false, '']]);
    await fechar(a);
  });

  it('a failed research writes its text in the state line, with no toast', async () => {
    const r = new Retaguarda({ ia: CONECTADA, monitores: [monitor({ id: 6, nome: 'Barra', preco_max: 100 })] });
    r.falhar('pesquisar_preco', 'Claude Code excedeu o tempo limite de 600 s');
    const a = await abrirDialogo(r, true);
    await clicar(a, '#btn-ia');
    assert.deepEqual(r.chamadasDe('pesquisar_preco'), [{ produto: 'Barra', detalhes: '', monitorId: 6 }]);
    assert.equal(await texto(a.pagina, '#ia-estado'), 'Claude Code excedeu o tempo limite de 600 s');
    assert.equal(await lerResultado(a.pagina), null);
    assert.equal(await a.pagina.locator('#aviso').isHidden(), true);
    assert.equal(await a.pagina.locator('#btn-ia').isDisabled(), false);
    await fechar(a);
  });

  const usos = [
    { nome: 'the target taken over is applied after the save', alterar: null, aplica: true },
    { nome: 'the same amount written differently still applies', alterar: 'R$ 239,9', aplica: true },
    { nome: 'another amount saves without applying', alterar: '250,00', aplica: false },
  ];
  for (const c of usos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ ia: CONECTADA, monitores: [monitor({ id: 7, nome: 'Barra', preco_max: 30000 })] });
      const a = await abrirDialogo(r, true);
      await clicar(a, '#btn-ia');
      await a.pagina.locator('#ia-resultado button').click();
      assert.equal(await a.pagina.inputValue('#preco_max'), '239,90');
      assert.equal(await texto(a.pagina, '#aviso'), 'Alvo preenchido: salve o monitor para gravar');
      if (c.alterar) await a.pagina.fill('#preco_max', c.alterar);
      const id = r.pesquisas[0].id;
      r.esquecerChamadas();
      await clicar(a, '#btn-salvar');
      await esperar(() => r.nomesChamados().includes('buscas_dos_monitores'), 'reload');
      assert.deepEqual(
        r.nomesChamados().slice(0, 2),
        c.aplica ? ['salvar_monitor', 'aplicar_pesquisa'] : ['salvar_monitor', 'listar_monitores'],
      );
      if (c.aplica) assert.deepEqual(r.chamadasDe('aplicar_pesquisa'), [{ pesquisaId: id, monitorId: 7 }]);
      await fechar(a);
    });
  }

  it('a refused application keeps the dialog open with its text; a new opening forgets the target', async () => {
    const r = new Retaguarda({ ia: CONECTADA, monitores: [monitor({ id: 8, nome: 'Barra', preco_max: 30000 })] });
    r.falhar('aplicar_pesquisa', 'pesquisa #1 não existe');
    const a = await abrirDialogo(r, true);
    await clicar(a, '#btn-ia');
    await a.pagina.locator('#ia-resultado button').click();
    await clicar(a, '#btn-salvar');
    assert.equal(await texto(a.pagina, '#erro-monitor'), 'pesquisa #1 não existe');
    assert.equal(await a.pagina.locator('#dlg-monitor').evaluate((d) => d.open), true);
    await clicar(a, '#btn-cancelar');
    await a.pagina.getByRole('button', { name: 'Editar' }).click();
    assert.equal(await lerResultado(a.pagina), null);
    assert.equal(await a.pagina.evaluate(() => pesquisaUsada), null);
    await fechar(a);
  });

  it('a new monitor saved before a refused application is updated, not saved again, by the next Salvar', async () => {
    const r = new Retaguarda({ ia: CONECTADA });
    const a = await abrirDialogo(r);
    await a.pagina.fill('#nome', 'Barra');
    await clicar(a, '#btn-ia');
    await a.pagina.locator('#ia-resultado button').click();
    r.falhar('aplicar_pesquisa', 'banco de dados ocupado');
    r.esquecerChamadas();
    await clicar(a, '#btn-salvar');
    assert.equal(await texto(a.pagina, '#erro-monitor'), 'banco de dados ocupado');
    assert.equal(r.monitores.length, 1);
    const id = r.monitores[0].id;
    r.curar('aplicar_pesquisa');
    await a.pagina.fill('#nota', 'porta');
    await clicar(a, '#btn-salvar');
    await esperar(() => r.nomesChamados().includes('buscas_dos_monitores'), 'saved and reloaded');
    assert.deepEqual(r.chamadasDe('salvar_monitor').map((c) => c.form.id), [0, id]);
    assert.deepEqual(r.chamadasDe('aplicar_pesquisa').map((c) => c.monitorId), [id, id]);
    assert.deepEqual(r.monitores.map((m) => [m.id, m.nota, m.preco_max]), [[id, 'porta', 23990]]);
    assert.equal(await a.pagina.locator('#dlg-monitor').evaluate((d) => d.open), false);
    await fechar(a);
  });
});
