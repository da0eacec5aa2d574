// Texts from posts, the database and the AI tool placed in every field that comes from outside:
// each shows exactly as written, and no element, address or script comes of it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPagina, abrirPrincipal, assentar, avancar, clicar, esperar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, alerta, canal, monitor } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

const HOSTIS = [
  '<img src=x onerror="window.__invadido=1">',
  '</pre><b>x</b><pre>',
  '&amp; &lt;b&gt;',
  'javascript:window.__invadido=1',
  '<script>window.__invadido=1</script>',
  '"><svg onload=window.__invadido=1>',
];

// Nothing but the page's own markup: no element the texts could have made, no address on any
// element, no script that ran.
async function semInvasao(a, nome) {
  const achado = await a.pagina.evaluate(() => ({
    elementos: document.querySelectorAll('img, b, svg, iframe, object, embed, script:not([src]), style').length,
    enderecos: [...document.querySelectorAll('[href], [src], [srcdoc], [style]')]
      .map((e) => e.tagName + ' ' + (e.getAttribute('href') ?? e.getAttribute('src') ?? e.getAttribute('style') ?? ''))
      .filter((t) => !/^(LINK (style|alerta)\.css|SCRIPT (app|alerta)\.js)$/.test(t) && !/^DIV --duracao/.test(t)),
    invadido: window.__invadido === 1,
  }));
  assert.deepEqual(achado, { elementos: 0, enderecos: [], invadido: false }, nome);
  assert.deepEqual(a.erros, [], nome);
  const proprios = new Set(['/index.html', '/style.css', '/app.js', '/alerta.html', '/alerta.css', '/alerta.js']);
  assert.deepEqual(a.buscados.filter((b) => !proprios.has(b)), [], nome + ': requests');
  assert.deepEqual(a.recusados, [], nome + ': outside requests');
}

describe('hostile texts in the main page', () => {
  for (const h of HOSTIS) {
    it(JSON.stringify(h), async () => {
      const r = new Retaguarda({
        alertas: [alerta({ id: 1, titulo: h, motivo: h, texto: h, loja: h, origem: h + ' https://t.me/canal/1', link: h })],
        canais: [canal({ nome: 'canal_x', ultima_leitura: '2026-03-01T11:00:00Z', ultimo_erro: h })],
        monitores: [monitor({ id: 2, nome: h, nota: h, busca: h, casamento: { algum: [h] }, preco_max: 100 })],
        ia: { instalado: true, logado: true, metodo: 'claude.ai', plano: h, ativa: true },
        proximaPesquisa: { justificativa: h, fontes: [{ url: h, descricao: h, preco: null, quando: h }, { url: h, descricao: '', preco: 1, quando: null }] },
        status: { ultima: '2026-03-01T11:58:00Z', resumo: h, falhas: [[h, h]] },
      });
      const a = await abrirPrincipal(ref.navegador, r);
      await clicar(a, 'li.alerta summary');
      const alertaLido = await a.pagina.evaluate(() => {
        const li = document.querySelector('li.alerta');
        return [li.querySelector('.titulo').textContent, li.querySelector('.meta').textContent, li.querySelector('pre').textContent, li.querySelector('.chip').textContent];
      });
      assert.deepEqual(alertaLido, [h, h, h, h]);
      assert.equal(await a.pagina.locator('#status').getAttribute('title'), h);
      await a.pagina.getByRole('button', { name: 'Abrir oferta' }).click();
      await assentar(a);
      assert.deepEqual(r.chamadasDe('abrir_link'), [{ url: h }], 'the link travels to the back end as text');

      await clicar(a, '[data-aba="canais"]');
      assert.equal(await a.pagina.locator('#lista-canais .meta.erro').textContent(), h);

      await clicar(a, '[data-aba="monitores"]');
      await esperar(() => a.pagina.locator('#lista-monitores .nome').count(), 'monitor drawn');
      assert.equal(await a.pagina.locator('#lista-monitores .nome').textContent(), h);
      await a.pagina.getByRole('button', { name: 'Editar' }).click();
      assert.equal(await a.pagina.inputValue('#nome'), h);
      await clicar(a, '#btn-ia');
      await avancar(a, 10);
      const pesquisa = await a.pagina.evaluate(() => {
        const box = document.getElementById('ia-resultado');
        return [box.children[2].textContent, ...[...box.querySelectorAll('li')].map((li) => li.textContent)];
      });
      assert.deepEqual(pesquisa, [h, h + ' (' + h + ')', h + ' R$\u00a00,01']);
      await a.pagina.locator('#ia-resultado a').first().click();
      await assentar(a);
      assert.deepEqual(r.chamadasDe('abrir_link').at(-1), { url: h });

      await clicar(a, '#btn-cancelar');
      await clicar(a, '[data-aba="ajustes"]');
      assert.equal(await a.pagina.locator('#ia-situacao').textContent(), 'Conectado (assinatura ' + h + ').');
      await semInvasao(a, h);
      await fechar(a);
    });
  }
});

describe('hostile texts in the pop-up', () => {
  for (const h of HOSTIS) {
    it(JSON.stringify(h), async () => {
      const r = new Retaguarda({ popup: { itens: [{ id: 1, titulo: h, preco: h, detalhe: h, link: h }], mais: 1 } });
      const a = await abrirPagina(ref.navegador, r, { pagina: 'alerta.html', largura: 380, altura: 300 });
      await esperar(() => r.nomesChamados().includes('conteudo_popup'), 'content');
      await avancar(a, 20);
      const lido = await a.pagina.evaluate(() =>
        [...document.querySelectorAll('.popup-titulo, .popup-preco, .popup-detalhe')].map((e) => e.textContent),
      );
      assert.deepEqual(lido, [h, h, h]);
      await a.pagina.getByRole('button', { name: 'Abrir oferta' }).click();
      await assentar(a);
      assert.deepEqual(r.chamadasDe('abrir_link'), [{ url: h }]);
      await semInvasao(a, h);
      await fechar(a);
    });
  }
});

describe('the policy holds in the browser', () => {
  it('an inline script and a style attribute added to the page are refused', async () => {
    const r = new Retaguarda();
    const a = await abrirPrincipal(ref.navegador, r);
    const resultado = await a.pagina.evaluate(() => {
      const s = document.createElement('script');
      s.textContent = 'window.__invadido = 1';
      document.body.append(s);
      const d = document.createElement('div');
      d.setAttribute('style', 'width: 123px');
      document.body.append(d);
      return { script: window.__invadido === 1, estilo: getComputedStyle(d).width };
    });
    assert.equal(resultado.script, false);
    assert.notEqual(resultado.estilo, '123px');
    assert.ok(a.console.some((m) => /Content Security Policy/.test(m)), 'the engine reports the refusal');
    await fechar(a);
  });
});
