// The shared look: both palettes following the system setting live, the hidden rule, the few
// layout rules that matter, and screenshots of every tab and of the pop-up in both schemes.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPagina, abrirPrincipal, assentar, atras, avancar, capturar, clicar, esperar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, alerta, canal, monitor, pesquisa } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

const PALETA = {
  light: { '--fundo': '#f6f7f7', '--cartao': '#ffffff', '--texto': '#1c2321', '--marca': '#0f766e', '--perigo': '#b42318', '--novo': '#fff7e0' },
  dark: { '--fundo': '#141817', '--cartao': '#1c2221', '--texto': '#e6ebe9', '--marca': '#2bb3a6', '--perigo': '#f97066', '--novo': '#2b2717' },
};
const FUNDO_RGB = { light: 'rgb(246, 247, 247)', dark: 'rgb(20, 24, 23)' };
const CARTAO_RGB = { light: 'rgb(255, 255, 255)', dark: 'rgb(28, 34, 33)' };

function lerPaleta(pagina) {
  return pagina.evaluate((nomes) => {
    const raiz = getComputedStyle(document.documentElement);
    const saida = {};
    for (const n of nomes) saida[n] = raiz.getPropertyValue(n).trim();
    return { paleta: saida, fundo: getComputedStyle(document.body).backgroundColor };
  }, Object.keys(PALETA.light));
}

describe('palettes', () => {
  for (const pagina of ['index.html', 'alerta.html']) {
    it(`${pagina} follows the system between light and dark without a reload`, async () => {
      const r = new Retaguarda({ popup: { itens: [], mais: 0 } });
      const a = await abrirPagina(ref.navegador, r, { pagina });
      await assentar(a);
      const corDoCorpo = pagina === 'index.html' ? FUNDO_RGB : CARTAO_RGB;
      for (const esquema of ['light', 'dark', 'light']) {
        await a.pagina.emulateMedia({ colorScheme: esquema });
        assert.deepEqual(await lerPaleta(a.pagina), { paleta: PALETA[esquema], fundo: corDoCorpo[esquema] }, esquema);
      }
      assert.equal(a.buscados.length, pagina === 'index.html' ? 3 : 4, 'no reload');
      await fechar(a);
    });
  }
});

describe('layout rules', () => {
  it('the hidden attribute wins over every display rule', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda({ ia: { instalado: true } }));
    await clicar(a, '[data-aba="monitores"]');
    await clicar(a, '#btn-novo-monitor');
    const mostrados = await a.pagina.evaluate(() =>
      [...document.querySelectorAll('[hidden]')].filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.id || e.className),
    );
    assert.deepEqual(mostrados, []);
    const ocultos = await a.pagina.evaluate(() => [...document.querySelectorAll('[hidden]')].map((e) => e.id || e.className));
    for (const esperado of ['grade so-cupom', 'ia-resultado', 'badge', 'grupo-nao-lidos', 'aba-alertas', 'ia-instalar']) {
      assert.ok(ocultos.includes(esperado), esperado + ' is hidden here');
    }
    await fechar(a);
  });

  it('number inputs are 7em wide, other inputs fill their container', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    await clicar(a, '[data-aba="monitores"]');
    await clicar(a, '#btn-novo-monitor');
    await a.pagina.locator('input[name="tipo"][value="cupom"]').check();
    await a.pagina.evaluate(() => {
      for (const s of document.querySelectorAll('.aba')) s.hidden = false;
    });
    const medidas = await a.pagina.evaluate(() =>
      ['aj-intervalo', 'aj-busca-int', 'cupom_min_pct', 'nome', 'cupom_min_reais', 'novo-canal'].map((id) => {
        const e = document.getElementById(id);
        const r = e.getBoundingClientRect();
        return { id, largura: r.width, em: parseFloat(getComputedStyle(e).fontSize), pai: e.parentElement.getBoundingClientRect().width };
      }),
    );
    for (const m of medidas.slice(0, 3)) assert.ok(Math.abs(m.largura - 7 * m.em) < 0.5, `${m.id}: ${m.largura} vs 7em`);
    for (const m of medidas.slice(3, 5)) assert.ok(Math.abs(m.largura - m.pai) < 0.5, `${m.id} fills its label`);
    const canalLargura = medidas[5];
    assert.ok(canalLargura.largura > 300, 'the channel field takes the row');
    await fechar(a);
  });

  const larguras = [
    [980, 680],
    [724, 680],
    [720, 676.8],
  ];
  for (const [janela, dialogo] of larguras) {
    it(`the dialog is ${dialogo}px wide in a ${janela}px window`, async () => {
      const a = await abrirPrincipal(ref.navegador, new Retaguarda(), { largura: janela, altura: 600 });
      await clicar(a, '[data-aba="monitores"]');
      await clicar(a, '#btn-novo-monitor');
      const medida = await a.pagina.evaluate(() => {
        const r = document.getElementById('dlg-monitor').getBoundingClientRect();
        return { largura: r.width, altura: r.height, janela: innerHeight };
      });
      assert.ok(Math.abs(medida.largura - dialogo) < 0.5, `${medida.largura}`);
      assert.ok(medida.altura <= medida.janela * 0.92 + 0.5, 'at most 92 % of the window height');
      await fechar(a);
    });
  }

  it('unread and read items line their text up; a long name shrinks instead of pushing the buttons out', async () => {
    const r = new Retaguarda({
      alertas: [alerta({ id: 1, visto: true }), alerta({ id: 2 })],
      monitores: [monitor({ id: 3, nome: 'n'.repeat(300), preco_max: 100 })],
    });
    const a = await abrirPrincipal(ref.navegador, r);
    const x = await a.pagina.evaluate(() =>
      ['#lista-nao-lidos .titulo', '#lista-lidos .titulo'].map((s) => document.querySelector(s).getBoundingClientRect().left),
    );
    assert.equal(x[0], x[1]);
    await clicar(a, '[data-aba="monitores"]');
    await esperar(() => a.pagina.locator('#lista-monitores > li').count(), 'monitor drawn');
    const caixa = await a.pagina.evaluate(() => {
      const li = document.querySelector('#lista-monitores > li');
      const botao = li.querySelector('.acoes button:last-child');
      return { li: li.getBoundingClientRect().right, botao: botao.getBoundingClientRect().right, rolagem: document.documentElement.scrollWidth, janela: innerWidth };
    });
    assert.ok(caixa.botao <= caixa.li, 'buttons stay in the row');
    assert.ok(caixa.rolagem <= caixa.janela, 'no horizontal scroll');
    await fechar(a);
  });
});

describe('screenshots', () => {
  function retaguardaDeExemplo() {
    return new Retaguarda({
      status: {
        ultima: atras(180),
        proxima: atras(-120),
        canais_ok: 5,
        novos_na_ultima: 2,
        busca_ativa: true,
        busca_ultima: atras(720),
        falhas: [['@ofertas_tech', 'HTTP 429']],
        resumo: '5 canais lidos, 2 alertas novos',
        intervalo_min: 2,
        busca_intervalo_min: 30,
      },
      alertas: [
        alerta({ id: 1, titulo: 'Tênis Nike Revolution 7', preco: 24990, loja: 'Nike', visto: true, motivo: 'preço ≤ R$ 300,00' }),
        alerta({ id: 2, titulo: 'Cupom AliExpress R$ 30 em R$ 200', preco: null, loja: 'AliExpress', motivo: 'cupom de R$ 30,00', visto: true }),
        alerta({
          id: 3,
          titulo: 'Barra de porta Domyos 100 kg',
          preco: 11990,
          loja: 'Decathlon',
          motivo: 'preço ≤ R$ 150,00 · desconto 25%',
          link: 'https://www.pelando.com.br/d/barra',
          origem: 'Pelando https://www.pelando.com.br/d/barra',
        }),
        alerta({ id: 4, titulo: 'SSD Kingston NV2 1 TB', preco: 34990, loja: 'KaBuM!', motivo: 'preço ≤ R$ 400,00' }),
      ],
      monitores: [
        monitor({ id: 1, nome: 'Barra de porta', casamento: { algum: ['domyos', 'barra fixa'], nenhum: ['usad'] }, preco_max: 15000, lojas: ['decathlon', 'amazon'] }),
        monitor({ id: 2, nome: 'Cupons AliExpress', tipo: 'cupom', cupom_min_reais: 2000, lojas: ['aliexpress'], buscar_lojas: false }),
        monitor({ id: 3, nome: 'SSD 1 TB', ativo: false, casamento: { todos: ['ssd', '1tb'] }, preco_max: 40000, nota: 'NVMe' }),
      ],
      pesquisas: [pesquisa({ monitor_id: 3, aplicada: true, preco_alvo: 40000 })],
      canais: [
        canal({ nome: 'promocoes', ultima_leitura: atras(60), ultimo_post: 81234 }),
        canal({ nome: 'ofertas_tech', ultima_leitura: atras(60), ultimo_post: 5521, ultimo_erro: 'HTTP 429: muitas requisições', descanso_ate: atras(-1800) }),
        canal({ nome: 'cupons_br', ativo: false }),
      ],
      ia: { instalado: true, logado: true, metodo: 'claude.ai', plano: 'pro', ativa: true },
      proximaPesquisa: { preco_alvo: 12990 },
      popup: {
        itens: [
          { id: 3, titulo: 'Barra de porta Domyos 100 kg', preco: 'R$ 119,90', detalhe: 'preço ≤ R$ 150,00 · Decathlon', link: 'https://www.pelando.com.br/d/barra' },
          { id: 4, titulo: 'SSD Kingston NV2 1 TB NVMe M.2 2280, leitura 3500 MB/s, com dissipador', preco: 'R$ 349,90', detalhe: 'preço ≤ R$ 400,00 · KaBuM! · oferta relâmpago de fim de semana', link: 'https://www.kabum.com.br/p/1' },
          { id: null, titulo: 'Teste do Zelvo', preco: null, detalhe: 'Assim aparece um alerta', link: '' },
        ],
        mais: 2,
      },
    });
  }

  for (const esquema of ['light', 'dark']) {
    it(`main window, each tab and the dialog, ${esquema}`, async () => {
      const r = retaguardaDeExemplo();
      const a = await abrirPrincipal(ref.navegador, r, { esquema });
      await capturar(a.pagina, `principal-alertas-${esquema}`, { inteira: true });
      for (const aba of ['monitores', 'canais', 'ajustes']) {
        await clicar(a, `[data-aba="${aba}"]`);
        await assentar(a);
        await capturar(a.pagina, `principal-${aba}-${esquema}`, { inteira: true });
      }
      await clicar(a, '[data-aba="monitores"]');
      await a.pagina.getByRole('button', { name: 'Editar' }).first().click();
      await clicar(a, '#btn-ia');
      await avancar(a, 300);
      await capturar(a.pagina, `principal-dialogo-${esquema}`);
      assert.deepEqual(a.erros, []);
      assert.deepEqual(a.recusados, []);
      await fechar(a);
    });

    it(`pop-up, ${esquema}`, async () => {
      const r = retaguardaDeExemplo();
      const a = await abrirPagina(ref.navegador, r, { pagina: 'alerta.html', esquema, largura: 380, altura: 140 });
      r.comandos.posicionar_popup = async ({ altura }) => {
        await a.pagina.setViewportSize({ width: 380, height: Math.min(720, Math.max(80, Math.round(altura))) });
        return null;
      };
      await esperar(() => r.nomesChamados().includes('conteudo_popup'), 'content');
      await avancar(a, 2000);
      await esperar(() => r.nomesChamados().includes('posicionar_popup'), 'placed');
      await assentar(a);
      await capturar(a.pagina, `popup-${esquema}`);
      await fechar(a);
    });
  }
});
