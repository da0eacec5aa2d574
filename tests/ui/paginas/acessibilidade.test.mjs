// The pages with a keyboard and a screen reader: axe-core's WCAG rules on every state of both
// pages, where the focus lands after a list draws itself anew, the names that tell one line's
// controls from another's, and the AI research's sources reached and opened by keyboard.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { violacoes } from '../apoio/acessibilidade.mjs';
import {
  abrirMonitores,
  abrirPagina,
  abrirPrincipal,
  assentar,
  atras,
  avancar,
  clicar,
  esperar,
  fechar,
  usarNavegador,
} from '../apoio/navegador.mjs';
import { Retaguarda, alerta, canal, monitor, pesquisa } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);
const CONECTADA = { instalado: true, logado: true, metodo: 'claude.ai', plano: 'pro', conta: 'eu@x', ativa: true };

const ALERTAS = [
  alerta({ id: 1, titulo: 'Cupom KaBuM', preco: null, loja: null, visto: true }),
  alerta({ id: 2, titulo: 'Fone JBL', origem: 'Pelando https://www.pelando.com.br/d/2', link: 'https://www.pelando.com.br/d/2' }),
  alerta({ id: 3, titulo: 'Barra Domyos' }),
];
const MONITORES = [
  monitor({ id: 7, nome: 'Barra', preco_max: 23990, nota: 'para a porta', casamento: { todos: ['barra'] } }),
  monitor({ id: 8, nome: 'Cupons', tipo: 'cupom', ativo: false, cupom_min_pct: 10 }),
];
const CANAIS = [
  canal({ nome: 'promocoes', ultima_leitura: atras(300), ultimo_post: 120 }),
  canal({ nome: 'ofertas_br', ativo: false, ultimo_erro: 'HTTP 429', descanso_ate: '2026-03-01T13:00:00Z', ultima_leitura: atras(60) }),
];

function retaguarda(campos = {}) {
  return new Retaguarda({ alertas: ALERTAS.map((a) => ({ ...a })), monitores: MONITORES.map((m) => structuredClone(m)), canais: CANAIS.map((c) => ({ ...c })), ...campos });
}

async function naAba(aba, campos, opcoes) {
  const a = await abrirPrincipal(ref.navegador, retaguarda(campos), opcoes);
  if (aba !== 'alertas') await clicar(a, `[data-aba="${aba}"]`);
  await assentar(a);
  return a;
}

async function noDialogo(campos, agir = async () => {}) {
  const a = await abrirMonitores(ref.navegador, retaguarda({ ia: CONECTADA, ...campos }));
  await clicar(a, '#btn-novo-monitor');
  await agir(a);
  await avancar(a, 300);
  return a;
}

describe('axe-core finds nothing on any state of the pages', () => {
  const casos = [
    { nome: 'alerts, unread and read, one post text open', abrir: async () => {
      const a = await naAba('alertas');
      await clicar(a, '#lista-nao-lidos li:first-child summary');
      return a;
    } },
    { nome: 'alerts in the dark palette', abrir: () => naAba('alertas', {}, { esquema: 'dark' }) },
    { nome: 'no alert', abrir: () => naAba('alertas', { alertas: [] }) },
    { nome: 'an error toast', abrir: async () => {
      const a = await naAba('alertas');
      a.retaguarda.falhar('marcar_vistos', 'banco indisponível');
      await clicar(a, '#btn-vistos');
      return a;
    } },
    { nome: 'monitors, one of them off, one remove button armed', abrir: async () => {
      const a = await naAba('monitores', { pesquisas: [pesquisa({ monitor_id: 7, aplicada: true, preco_alvo: 23990 })] });
      await clicar(a, '#lista-monitores li:first-child .perigo');
      return a;
    } },
    { nome: 'no monitor', abrir: () => naAba('monitores', { monitores: [] }) },
    { nome: 'the dialog for a new product monitor', abrir: () => noDialogo() },
    { nome: 'the dialog for a coupon monitor', abrir: () => noDialogo({}, (a) => clicar(a, 'input[name="tipo"][value="cupom"]')) },
    { nome: 'the dialog with a research and its sources', abrir: () => noDialogo({}, async (a) => {
      await a.pagina.fill('#nome', 'Barra');
      await clicar(a, '#btn-ia');
    }) },
    { nome: 'the dialog with a refused save', abrir: () => noDialogo({}, (a) => clicar(a, '#btn-salvar')) },
    { nome: 'channels, one resting with an error', abrir: () => naAba('canais') },
    { nome: 'settings with the AI tool missing', abrir: () => naAba('ajustes') },
    { nome: 'settings with the AI tool logged in', abrir: () => naAba('ajustes', { ia: CONECTADA }) },
    { nome: 'the pop-up with three items and more', abrir: () => abrirPopup({
      itens: [1, 2, 3].map((id) => ({ id, titulo: 'Oferta ' + id, preco: 'R$ 1' + id + ',00', detalhe: 'Amazon', link: 'https://www.amazon.com.br/dp/' + id })),
      mais: 2,
    }) },
    { nome: 'the pop-up of the test alert', abrir: () => abrirPopup({ itens: [{ id: null, titulo: 'Teste', preco: null, detalhe: 'teste', link: '' }], mais: 0 }) },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const a = await c.abrir();
      assert.deepEqual(await violacoes(a.pagina), []);
      await fechar(a);
    });
  }
});

async function abrirPopup(popup) {
  const r = new Retaguarda({ popup });
  const a = await abrirPagina(ref.navegador, r, { pagina: 'alerta.html', largura: 380, altura: 400 });
  await esperar(() => r.nomesChamados().includes('conteudo_popup'), 'conteudo_popup');
  await assentar(a);
  await avancar(a, 20);
  return a;
}

// Where the focus stands: the control's kind, its text and the name of its line, or the heading.
function foco(pagina) {
  return pagina.evaluate(() => {
    const e = document.activeElement;
    const li = e.closest('li');
    const nome = li && li.querySelector('.titulo, .nome');
    return [e.tagName.toLowerCase(), e.tagName === 'INPUT' ? e.type : e.textContent.trim(), nome ? nome.textContent : null];
  });
}

// A line's control, found by the line's visible name and the control's own text or kind.
const linha = (pagina, lista, nome) => pagina.locator(lista + ' > li', { has: pagina.locator('.titulo, .nome', { hasText: nome }) });
const botao = (lista, nome, texto) => (pagina) => linha(pagina, lista, nome).locator('button, summary').filter({ hasText: texto });
const caixa = (lista, nome) => (pagina) => linha(pagina, lista, nome).locator('input[type="checkbox"]');

// Gives the focus to a control, then acts on it with the keyboard as a user would.
async function teclar(a, controle, ...teclas) {
  await controle(a.pagina).focus();
  for (const t of teclas) await a.pagina.keyboard.press(t);
  await assentar(a);
}

describe('the focus after a list is drawn anew', () => {
  const casos = [
    {
      nome: '"Marcar como lido" goes on to the next unread alert',
      aba: 'alertas',
      agir: (a) => teclar(a, botao('#lista-nao-lidos', 'Barra Domyos', 'Marcar como lido'), 'Enter'),
      foco: ['button', 'Marcar como lido', 'Fone JBL'],
    },
    {
      nome: '"Marcar como lido" on the last unread alert goes to the heading',
      aba: 'alertas',
      campos: { alertas: [alerta({ id: 4, titulo: 'Só este' }), alerta({ id: 5, visto: true })] },
      agir: (a) => teclar(a, botao('#lista-nao-lidos', 'Só este', 'Marcar como lido'), 'Enter'),
      foco: ['h2', 'Alertas', null],
    },
    {
      nome: '"Abrir oferta" sends its alert to the read group and stays on the next unread one\'s',
      aba: 'alertas',
      agir: (a) => teclar(a, botao('#lista-nao-lidos', 'Barra Domyos', 'Abrir oferta'), 'Enter'),
      foco: ['button', 'Abrir oferta', 'Fone JBL'],
      onde: '#lista-nao-lidos',
      lidos: ['Barra Domyos', 'Cupom KaBuM'],
    },
    {
      nome: '"Ver post" clicked stays on the "Ver post" of the next unread alert',
      aba: 'alertas',
      campos: { alertas: [alerta({ id: 11, titulo: 'Mais velho' }), alerta({ id: 12, titulo: 'Mais novo' })] },
      agir: async (a) => {
        await botao('#lista-nao-lidos', 'Mais novo', 'Ver post')(a.pagina).click();
        await esperar(() => a.retaguarda.nomesChamados().includes('alertas'), 'list reloaded');
        await assentar(a);
      },
      foco: ['button', 'Ver post', 'Mais velho'],
      onde: '#lista-nao-lidos',
      lidos: ['Mais novo'],
    },
    {
      nome: '"Abrir oferta" on the last unread alert goes to the heading',
      aba: 'alertas',
      campos: { alertas: [alerta({ id: 4, titulo: 'Só este' }), alerta({ id: 5, titulo: 'Lido', visto: true })] },
      agir: (a) => teclar(a, botao('#lista-nao-lidos', 'Só este', 'Abrir oferta'), 'Enter'),
      foco: ['h2', 'Alertas', null],
      lidos: ['Lido', 'Só este'],
    },
    {
      nome: '"Marcar todos como lidos" goes to the heading',
      aba: 'alertas',
      agir: (a) => teclar(a, (p) => p.locator('#btn-vistos'), 'Enter'),
      foco: ['h2', 'Alertas', null],
    },
    {
      nome: 'new alerts arriving keep the focus on its control',
      aba: 'alertas',
      agir: async (a) => {
        await botao('#lista-nao-lidos', 'Fone JBL', 'Texto do post')(a.pagina).focus();
        a.retaguarda.alertas.push(alerta({ id: 9, titulo: 'Nova' }));
        await a.retaguarda.emitir('alertas-novos', 1);
        await esperar(async () => (await a.pagina.locator('#lista-nao-lidos > li').count()) === 3, 'new alert drawn');
        await assentar(a);
      },
      foco: ['summary', 'Texto do post', 'Fone JBL'],
    },
    {
      nome: 'a monitor\'s "Ativo" keeps the focus on its box',
      aba: 'monitores',
      agir: (a) => teclar(a, caixa('#lista-monitores', 'Cupons'), 'Space'),
      foco: ['input', 'checkbox', 'Cupons'],
      depois: (a) => assert.equal(a.retaguarda.monitores.find((m) => m.id === 8).ativo, true),
    },
    {
      nome: 'removing a monitor goes to the next one',
      aba: 'monitores',
      agir: (a) => teclar(a, botao('#lista-monitores', 'Barra', 'Remover'), 'Enter', 'Enter'),
      foco: ['button', 'Remover', 'Cupons'],
    },
    {
      nome: 'removing the last monitor goes to the one before',
      aba: 'monitores',
      agir: (a) => teclar(a, botao('#lista-monitores', 'Cupons', 'Remover'), 'Enter', 'Enter'),
      foco: ['button', 'Remover', 'Barra'],
    },
    {
      nome: 'removing the only monitor goes to the heading',
      aba: 'monitores',
      campos: { monitores: [monitor({ id: 7, nome: 'Barra' })] },
      agir: (a) => teclar(a, botao('#lista-monitores', 'Barra', 'Remover'), 'Enter', 'Enter'),
      foco: ['h2', 'Monitores', null],
    },
    {
      nome: 'saving after "Editar" goes back to that "Editar"',
      aba: 'monitores',
      agir: async (a) => {
        await teclar(a, botao('#lista-monitores', 'Cupons', 'Editar'), 'Enter');
        await a.pagina.fill('#nome', 'Cupons de novo');
        await a.pagina.locator('#btn-salvar').focus();
        await a.pagina.keyboard.press('Enter');
        await esperar(() => a.retaguarda.nomesChamados().includes('buscas_dos_monitores'), 'list reloaded');
        await assentar(a);
      },
      foco: ['button', 'Editar', 'Cupons de novo'],
    },
    {
      nome: 'a channel\'s "Ativo" keeps the focus on its box',
      aba: 'canais',
      agir: (a) => teclar(a, caixa('#lista-canais', '@promocoes'), 'Space'),
      foco: ['input', 'checkbox', '@promocoes'],
    },
    {
      nome: 'removing the only channel goes to the heading',
      aba: 'canais',
      campos: { canais: [canal({ nome: 'promocoes' })] },
      agir: (a) => teclar(a, botao('#lista-canais', '@promocoes', 'Remover'), 'Enter', 'Enter'),
      foco: ['h2', 'Canais do Telegram', null],
    },
    {
      nome: 'the end of a scan redraws the channels and keeps the focus',
      aba: 'canais',
      agir: async (a) => {
        await botao('#lista-canais', '@ofertas_br', 'Abrir')(a.pagina).focus();
        await a.retaguarda.emitir('status', { ...a.retaguarda.status, rodando: true });
        a.retaguarda.esquecerChamadas();
        await a.retaguarda.emitir('status', { ...a.retaguarda.status, rodando: false });
        await esperar(() => a.retaguarda.nomesChamados().includes('listar_canais'), 'channels reloaded');
        await assentar(a);
      },
      foco: ['button', 'Abrir', '@ofertas_br'],
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const a = await naAba(c.aba, c.campos);
      await c.agir(a);
      assert.deepEqual(await foco(a.pagina), c.foco);
      if (c.onde) assert.equal(await a.pagina.evaluate((s) => document.querySelector(s).contains(document.activeElement), c.onde), true);
      if (c.lidos) assert.deepEqual(await a.pagina.locator('#lista-lidos .titulo').allTextContents(), c.lidos);
      if (c.depois) c.depois(a);
      await fechar(a);
    });
  }
});

// The roles and names of a part of the page as the accessibility tree gives them.
async function nomes(pagina, seletor, papeis) {
  const arvore = await pagina.locator(seletor).ariaSnapshot();
  const linhas = [];
  for (const m of arvore.matchAll(/- (\w+) "((?:[^"\\]|\\.)*)"/g)) if (papeis.includes(m[1])) linhas.push(m[1] + ' ' + JSON.parse('"' + m[2] + '"'));
  return linhas;
}

describe('names', () => {
  const CONTROLES = ['button', 'checkbox', 'link'];
  it('each line\'s controls are named with their item', async () => {
    const a = await naAba('alertas');
    await clicar(a, '#lista-nao-lidos li:first-child summary');
    assert.deepEqual(await nomes(a.pagina, '#aba-alertas', CONTROLES), [
      'button Marcar todos como lidos',
      'button Marcar como lido Barra Domyos',
      'button Abrir oferta Barra Domyos',
      'button Ver post Barra Domyos',
      'button Marcar como lido Fone JBL',
      'button Abrir oferta Fone JBL',
      'button Abrir oferta Cupom KaBuM',
      'button Ver post Cupom KaBuM',
    ]);
    assert.deepEqual(
      await a.pagina.locator('#aba-alertas summary').evaluateAll((s) => s.map((e) => e.getAttribute('aria-labelledby').split(' ').map((id) => document.getElementById(id).textContent).join(' '))),
      ['Texto do post Barra Domyos', 'Texto do post Fone JBL', 'Texto do post Cupom KaBuM'],
    );
    await clicar(a, '[data-aba="monitores"]');
    await clicar(a, '#lista-monitores li:first-child .perigo');
    assert.deepEqual(await nomes(a.pagina, '#lista-monitores', CONTROLES), [
      'checkbox Ativo Barra',
      'button Editar Barra',
      'button Confirmar? Barra',
      'checkbox Ativo Cupons',
      'button Editar Cupons',
      'button Remover Cupons',
    ]);
    await clicar(a, '[data-aba="canais"]');
    assert.deepEqual(await nomes(a.pagina, '#lista-canais', CONTROLES), [
      'checkbox Ativo @ofertas_br',
      'button Abrir @ofertas_br',
      'button Remover @ofertas_br',
      'checkbox Ativo @promocoes',
      'button Abrir @promocoes',
      'button Remover @promocoes',
    ]);
    await fechar(a);
  });

  it('each of the pop-up\'s "Abrir oferta" is named with its item', async () => {
    const a = await abrirPopup({
      itens: ['Barra Domyos', 'Fone JBL', 'Tênis'].map((titulo, i) => ({ id: i + 1, titulo, preco: null, detalhe: '', link: 'https://x.com.br/' + i })),
      mais: 0,
    });
    assert.deepEqual(await nomes(a.pagina, '#itens', CONTROLES), [
      'button Abrir oferta Barra Domyos',
      'button Abrir oferta Fone JBL',
      'button Abrir oferta Tênis',
    ]);
    await fechar(a);
  });

  // Filled in, with their placeholders showing where empty: a name that carried the value or the
  // placeholder would sound like a value typed in.
  it('each field is named by its label alone', async () => {
    const a = await naAba('canais');
    await a.pagina.fill('#novo-canal', '@promocoes');
    const campos = ['textbox', 'spinbutton', 'combobox'];
    assert.deepEqual(await nomes(a.pagina, '#form-canal', campos), ['textbox Canal do Telegram']);
    await clicar(a, '[data-aba="ajustes"]');
    assert.deepEqual(await nomes(a.pagina, '#aba-ajustes', campos), [
      'spinbutton Varrer a cada',
      'combobox Som do alerta',
      'spinbutton Buscar a cada',
    ]);
    await clicar(a, '[data-aba="monitores"]');
    await teclar(a, botao('#lista-monitores', 'Barra', 'Editar'), 'Enter');
    await a.pagina.fill('#desconto_min_pct', '20');
    await a.pagina.fill('#nota', 'para a porta');
    assert.deepEqual(await nomes(a.pagina, '#form-monitor', campos), [
      'textbox Nome',
      'textbox Pelo menos um destes',
      'textbox Todos estes',
      'textbox Nenhum destes',
      'textbox Preço máximo (R$)',
      'spinbutton Desconto mínimo (%)',
      'textbox Buscar por',
      'textbox Nota',
    ]);
    await clicar(a, 'input[name="tipo"][value="cupom"]');
    await a.pagina.fill('#cupom_min_reais', '100');
    assert.deepEqual(await nomes(a.pagina, '#form-monitor .so-cupom', campos), [
      'textbox Cupom de pelo menos (R$)',
      'spinbutton ou de pelo menos (%)',
    ]);
    await fechar(a);
  });
});

// Role, name and description of one element, as the engine's accessibility tree gives them to a
// screen reader.
async function noAcessivel(a, seletor) {
  const cdp = await a.contexto.newCDPSession(a.pagina);
  const { root } = await cdp.send('DOM.getDocument');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: seletor });
  const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
  await cdp.detach();
  const valor = (campo) => (campo ? campo.value : '');
  const no = { papel: valor(nodes[0].role), nome: valor(nodes[0].name), descricao: valor(nodes[0].description) };
  // Whether a reader announces it unavailable; kept out of the record the other cases compare.
  const desligado = (nodes[0].properties || []).some((p) => p.name === 'disabled' && p.value.value === true);
  Object.defineProperty(no, 'desligado', { value: desligado });
  return no;
}

describe('the status line to a screen reader', () => {
  const RESUMO = 'canais ok 1/11 | falhas [(@ofertas_br, HTTP 429)] | descansando [] | busca desligada';
  const casos = [
    { nome: 'after a scan', status: { ultima: atras(60), canais_ok: 1, resumo: RESUMO }, texto: 'Última varredura há 1 min · 1 canais · nada novo' },
    { nome: 'during a scan, its mark left out', status: { rodando: true, resumo: RESUMO }, texto: 'Varrendo os canais…' },
  ];
  for (const c of casos) {
    it(`${c.nome}: named by its visible text, the summary kept as its tooltip`, async () => {
      const a = await abrirPrincipal(ref.navegador, new Retaguarda({ status: c.status }));
      assert.equal(await a.pagina.locator('#status').innerText(), c.texto);
      assert.equal(await a.pagina.locator('#status').getAttribute('title'), RESUMO);
      assert.deepEqual(await noAcessivel(a, '#status'), { papel: 'status', nome: c.texto, descricao: RESUMO });
      assert.deepEqual(await violacoes(a.pagina), []);
      await fechar(a);
    });
  }
});

// Every focus change from here on, as the element it went to or left: the page that moves the
// focus on its own fires them, and a screen reader speaks at each.
function contarFoco(pagina) {
  return pagina.evaluate(() => {
    window.__focos = [];
    for (const tipo of ['focusin', 'focusout']) {
      document.addEventListener(tipo, (ev) => window.__focos.push(tipo + ' ' + (ev.target.id || ev.target.tagName.toLowerCase())), true);
    }
  });
}

const focos = (pagina) => pagina.evaluate(() => window.__focos.splice(0));

// The button as the user meets it: whether it holds the focus, unavailable or not, and its look.
function oBotao(a, seletor) {
  return a.pagina.locator(seletor).evaluate((b) => ({
    foco: document.activeElement === b,
    indisponivel: b.getAttribute('aria-disabled'),
    opacidade: getComputedStyle(b).opacity,
  }));
}

// A press of the pointer at the button's centre: the driver's own click waits for a button that
// takes presses.
async function apertar(a, seletor) {
  const caixa = await a.pagina.locator(seletor).boundingBox();
  await a.pagina.mouse.click(caixa.x + caixa.width / 2, caixa.y + caixa.height / 2);
}

describe('a button unavailable while its work runs keeps the focus', () => {
  const casos = [
    {
      nome: '"Escanear agora" through a scan the watcher starts',
      abrir: () => naAba('alertas'),
      botao: '#btn-escanear',
      comando: 'escanear_agora',
      antes: 'btn-pausar',
      comecar: (a) => a.retaguarda.emitir('status', { ...a.retaguarda.statusDoVigia(), rodando: true }),
      terminar: (a) => a.retaguarda.emitir('status', { ...a.retaguarda.statusDoVigia(), rodando: false, ultima: atras(0) }),
      chamadas: 0,
    },
    {
      nome: '"Pesquisar preço-alvo com IA" through a research started by Enter',
      abrir: async () => {
        const a = await noDialogo();
        await a.pagina.fill('#nome', 'Barra');
        return a;
      },
      botao: '#btn-ia',
      comando: 'pesquisar_preco',
      antes: 'busca',
      comecar: async (a) => {
        a.retaguarda.segurar('pesquisar_preco');
        await a.pagina.keyboard.press('Enter');
        await esperar(() => a.retaguarda.chamadasDe('pesquisar_preco').length === 1, 'pesquisar_preco');
      },
      terminar: async (a) => {
        a.retaguarda.soltar('pesquisar_preco');
        await esperar(() => a.pagina.locator('#ia-resultado').isVisible(), 'the result');
      },
      chamadas: 1,
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const a = await c.abrir();
      const r = a.retaguarda;
      await a.pagina.locator(c.botao).focus();
      await contarFoco(a.pagina);
      r.esquecerChamadas();
      await c.comecar(a);
      await assentar(a);
      assert.deepEqual(await oBotao(a, c.botao), { foco: true, indisponivel: 'true', opacidade: '0.55' });
      assert.equal((await noAcessivel(a, c.botao)).desligado, true, 'a reader hears it unavailable');
      assert.deepEqual(await focos(a.pagina), [], 'nothing moved the focus');
      // Presses do nothing meanwhile.
      await a.pagina.keyboard.press('Enter');
      await a.pagina.keyboard.press('Space');
      await apertar(a, c.botao);
      await assentar(a);
      assert.equal(r.chamadasDe(c.comando).length, c.chamadas);
      assert.deepEqual(await focos(a.pagina), []);
      assert.deepEqual(await violacoes(a.pagina), []);
      // It keeps its place in the Tab order.
      await a.pagina.keyboard.press('Shift+Tab');
      assert.equal(await a.pagina.evaluate(() => document.activeElement.id), c.antes);
      await a.pagina.keyboard.press('Tab');
      assert.equal((await oBotao(a, c.botao)).foco, true);
      await focos(a.pagina);
      await c.terminar(a);
      await assentar(a);
      assert.deepEqual(await oBotao(a, c.botao), { foco: true, indisponivel: null, opacidade: '1' });
      assert.equal((await noAcessivel(a, c.botao)).desligado, false);
      assert.deepEqual(await focos(a.pagina), [], 'nothing moved the focus at the end either');
      // Available again, it takes the next press.
      await a.pagina.keyboard.press('Enter');
      await esperar(() => r.chamadasDe(c.comando).length === c.chamadas + 1, c.comando + ' again');
      await fechar(a);
    });
  }
});

describe('the research\'s sources by keyboard', () => {
  it('Tab reaches each source and Enter opens it, while they keep no address', async () => {
    const fontes = [
      { url: 'https://www.kabum.com.br/p/1', descricao: 'KaBuM', preco: 22990, quando: 'jan/2026' },
      { url: 'https://www.amazon.com.br/dp/1', descricao: '', preco: null, quando: null },
    ];
    const a = await noDialogo({ proximaPesquisa: { fontes } }, async (x) => {
      await x.pagina.fill('#nome', 'Barra');
      await clicar(x, '#btn-ia');
    });
    await a.pagina.locator('#btn-ia').focus();
    const abertos = [];
    for (const f of fontes) {
      let nome = '';
      for (let i = 0; i < 10 && nome !== (f.descricao || f.url); i++) {
        await a.pagina.keyboard.press('Tab');
        nome = await a.pagina.evaluate(() => (document.activeElement.tagName === 'A' ? document.activeElement.textContent : ''));
      }
      assert.equal(nome, f.descricao || f.url, 'Tab reaches the source');
      a.retaguarda.esquecerChamadas();
      await a.pagina.keyboard.press('Enter');
      await esperar(() => a.retaguarda.chamadasDe('abrir_link').length === 1, 'abrir_link');
      abertos.push(a.retaguarda.chamadasDe('abrir_link')[0].url);
    }
    assert.deepEqual(abertos, fontes.map((f) => f.url));
    assert.deepEqual(await nomes(a.pagina, '#ia-resultado ul', ['link']), ['link KaBuM', 'link https://www.amazon.com.br/dp/1']);
    assert.equal(await a.pagina.locator('#ia-resultado a[href]').count(), 0);
    await fechar(a);
  });
});

describe('the tab bar by keyboard', () => {
  const estadoDasAbas = (pagina) =>
    pagina.evaluate(() => ({
      foco: document.activeElement.getAttribute('data-aba'),
      selecionada: [...document.querySelectorAll('[data-aba]')].filter((b) => b.getAttribute('aria-selected') === 'true').map((b) => b.getAttribute('data-aba')),
      paradas: [...document.querySelectorAll('[data-aba]')].filter((b) => b.tabIndex === 0).map((b) => b.getAttribute('data-aba')),
      visivel: [...document.querySelectorAll('.aba')].filter((s) => !s.hidden).map((s) => s.id),
    }));
  const naAbaComFoco = (aba) => ({ foco: aba, selecionada: [aba], paradas: [aba], visivel: ['aba-' + aba] });

  it('the arrows, Home and End select the tab they reach, with its panel and its loader, and the focus goes with them', async () => {
    const a = await naAba('alertas');
    const r = a.retaguarda;
    const passos = [
      { tecla: 'ArrowRight', aba: 'monitores', carga: 'listar_monitores' },
      { tecla: 'ArrowRight', aba: 'canais', carga: 'listar_canais' },
      { tecla: 'ArrowLeft', aba: 'monitores', carga: 'listar_monitores' },
      { tecla: 'End', aba: 'ajustes', carga: 'status' },
      { tecla: 'ArrowRight', aba: 'alertas', carga: 'alertas', nota: 'from the last tab to the first' },
      { tecla: 'ArrowLeft', aba: 'ajustes', carga: 'status', nota: 'from the first tab to the last' },
      { tecla: 'Home', aba: 'alertas', carga: 'alertas' },
      { tecla: 'Home', aba: 'alertas', carga: null, nota: 'Home on the first tab stays and reloads nothing' },
      { tecla: 'ArrowDown', aba: 'alertas', carga: null, nota: 'a key the bar does not use' },
      { tecla: 'Control+ArrowRight', aba: 'alertas', carga: null, nota: 'an arrow with a modifier' },
    ];
    await a.pagina.locator('[data-aba="alertas"]').focus();
    for (const p of passos) {
      r.esquecerChamadas();
      await a.pagina.keyboard.press(p.tecla);
      await assentar(a);
      const quem = `${p.tecla}: ${p.nota ?? p.aba}`;
      assert.deepEqual(await estadoDasAbas(a.pagina), naAbaComFoco(p.aba), quem);
      assert.deepEqual(r.nomesChamados().slice(0, 1), p.carga ? [p.carga] : [], quem);
    }
    await fechar(a);
  });

  it('is one stop of Tab, on the selected tab, whichever tab that is', async () => {
    const a = await naAba('alertas');
    for (const aba of ['alertas', 'canais']) {
      if (aba !== 'alertas') await clicar(a, `[data-aba="${aba}"]`);
      await a.pagina.locator('#btn-escanear').focus();
      await a.pagina.keyboard.press('Tab');
      assert.deepEqual(await estadoDasAbas(a.pagina), naAbaComFoco(aba), 'Tab from the header');
      await a.pagina.keyboard.press('Tab');
      const depois = await a.pagina.evaluate(() => [document.activeElement.getAttribute('role'), document.querySelector('.aba:not([hidden])').contains(document.activeElement)]);
      assert.deepEqual(depois, [null, true], 'the next Tab goes into the panel, past the other tabs');
      await a.pagina.keyboard.press('Shift+Tab');
      assert.deepEqual(await estadoDasAbas(a.pagina), naAbaComFoco(aba), 'Shift+Tab comes back to the selected tab');
    }
    await fechar(a);
  });

  it('names each panel by its tab, which names the panel it controls', async () => {
    const a = await naAba('alertas');
    for (const aba of ['alertas', 'monitores', 'canais', 'ajustes']) {
      await clicar(a, `[data-aba="${aba}"]`);
      const nome = await a.pagina.locator(`[data-aba="${aba}"]`).evaluate((b) => b.textContent.trim());
      const painel = a.pagina.getByRole('tabpanel', { name: nome, exact: true });
      assert.equal(await painel.getAttribute('id'), 'aba-' + aba, `the panel named "${nome}"`);
      assert.equal(await a.pagina.locator(`[data-aba="${aba}"]`).getAttribute('aria-controls'), 'aba-' + aba);
    }
    assert.deepEqual(await violacoes(a.pagina), []);
    await fechar(a);
  });
});

describe('the window focused again', () => {
  it('focuses its focused control again where it stands, so that a reader hears it; the body gets nothing', async () => {
    const a = await naAba('ajustes');
    const ver = () =>
      a.pagina.evaluate(() => {
        const main = document.querySelector('main');
        main.scrollTop = main.scrollHeight;
        const antes = main.scrollTop;
        window.__focos = [];
        const ouvir = (ev) => window.__focos.push(ev.target.id || ev.target.tagName.toLowerCase());
        document.addEventListener('focusin', ouvir);
        window.dispatchEvent(new FocusEvent('focus'));
        document.removeEventListener('focusin', ouvir);
        return { focos: window.__focos, ativo: document.activeElement.id || document.activeElement.tagName.toLowerCase(), rolou: main.scrollTop !== antes };
      });
    await a.pagina.locator('#aj-testar').focus();
    assert.deepEqual(await ver(), { focos: ['aj-testar'], ativo: 'aj-testar', rolou: false });
    // A text field: its cursor and selection stay.
    await clicar(a, '[data-aba="canais"]');
    await a.pagina.evaluate(() => {
      const campo = document.getElementById('novo-canal');
      campo.value = 'abcdef';
      campo.focus();
      campo.setSelectionRange(2, 4, 'backward');
    });
    assert.deepEqual(await ver(), { focos: ['novo-canal'], ativo: 'novo-canal', rolou: false });
    assert.deepEqual(await a.pagina.evaluate(() => { const c = document.activeElement; return [c.selectionStart, c.selectionEnd, c.selectionDirection]; }), [2, 4, 'backward']);
    await a.pagina.evaluate(() => document.activeElement.blur());
    assert.deepEqual(await ver(), { focos: [], ativo: 'body', rolou: false });
    await fechar(a);
  });
});
