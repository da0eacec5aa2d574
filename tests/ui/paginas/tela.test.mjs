// The main window at the sizes a laptop screen of 1366×768 gives it (the default window, the
// window maximised under a top bar and its title bar) and at its minimum: the monitor dialog's
// buttons and the window's header and tabs stay in view, however far what lies under them is
// scrolled.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPrincipal, assentar, clicar, esperar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, alerta, monitor } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

const JANELAS = [
  [980, 700],
  [1366, 700],
  [720, 480],
];

// Each selector's element is what the pointer finds at its centre, inside the window: in view and
// covered by nothing.
function emVista(pagina, seletores) {
  return pagina.evaluate((lista) => {
    const fora = [];
    for (const s of lista) {
      const e = document.querySelector(s);
      const r = e.getBoundingClientRect();
      const x = r.left + r.width / 2;
      const y = r.top + r.height / 2;
      const achado = x >= 0 && y >= 0 && x < innerWidth && y < innerHeight ? document.elementFromPoint(x, y) : null;
      if (achado === null || !(achado === e || e.contains(achado) || achado.contains(e))) fora.push(s);
    }
    return fora;
  }, seletores);
}

// Scrolls an element's scrolling box to a fraction of its way down, whichever box that is.
function rolarAte(pagina, seletor, fracao) {
  return pagina.evaluate(
    ([s, f]) => {
      let caixa = document.querySelector(s);
      while (caixa && !(caixa.scrollHeight > caixa.clientHeight && getComputedStyle(caixa).overflowY !== 'visible')) caixa = caixa.parentElement;
      caixa = caixa || document.scrollingElement;
      caixa.scrollTop = (caixa.scrollHeight - caixa.clientHeight) * f;
    },
    [seletor, fracao],
  );
}

// Two refusals of a save: the form's own, and a store held by another program, whose text takes
// more than a line at the foot of a small dialog.
const RECUSA = 'monitor inválido: monitor de produto precisa de preço máximo ou desconto mínimo';
const OCUPADO =
  'banco: /home/u/.local/share/zelvo-platform/zelvo.db: o arquivo está em uso por outro programa; tente de novo (database is locked)';
const CABECALHO = ['#btn-pausar', '#btn-escanear', '#status', '[data-aba="alertas"]', '[data-aba="ajustes"]'];

for (const [largura, altura] of JANELAS) {
  describe(`a ${largura}×${altura} window`, () => {
    it("the dialog's buttons stay in view from its top to its end, and the save error above them", async () => {
      const a = await abrirPrincipal(ref.navegador, new Retaguarda(), { largura, altura });
      await clicar(a, '[data-aba="monitores"]');
      await clicar(a, '#btn-novo-monitor');
      const dialogo = await a.pagina.evaluate(() => {
        const d = document.getElementById('dlg-monitor');
        return { rola: d.scrollHeight > d.clientHeight };
      });
      assert.equal(dialogo.rola, true, 'the fields are taller than the dialog here');
      for (const fracao of [0, 0.5, 1]) {
        await rolarAte(a.pagina, '#nota', fracao);
        assert.deepEqual(await emVista(a.pagina, ['#btn-salvar', '#btn-cancelar']), [], `scrolled ${fracao * 100}%`);
      }
      // At its end the last fields are not hidden under the buttons.
      assert.deepEqual(await emVista(a.pagina, ['#ativo', '#nota']), []);
      // A refused save brings its text into view above the buttons.
      await rolarAte(a.pagina, '#nota', 0);
      await clicar(a, '#btn-salvar');
      await assentar(a);
      assert.deepEqual(await emVista(a.pagina, ['#erro-monitor', '#btn-salvar']), []);
      await fechar(a);
    });

    // Enter in a field sends the form: the field keeps the focus and stays where the user sees it,
    // at the dialog's top or at its end, while the refusal shows with the buttons.
    it('a refused save by Enter keeps the field in use in view, and its refusal above the buttons', async () => {
      const r = new Retaguarda();
      const a = await abrirPrincipal(ref.navegador, r, { largura, altura });
      await clicar(a, '[data-aba="monitores"]');
      const topo = (campo) => a.pagina.locator('#' + campo).evaluate((e) => Math.round(e.getBoundingClientRect().top));
      for (const [campo, fracao, recusa] of [
        ['todos', 0, RECUSA],
        ['nota', 1, OCUPADO],
      ]) {
        r.falhar('salvar_monitor', recusa);
        await clicar(a, '#btn-novo-monitor');
        await a.pagina.fill('#nome', 'Barra');
        await a.pagina.fill('#todos', 'barra');
        await rolarAte(a.pagina, '#nota', fracao);
        await a.pagina.locator('#' + campo).focus();
        const antes = await topo(campo);
        await a.pagina.keyboard.press('Enter');
        await esperar(() => a.pagina.locator('#erro-monitor').isVisible(), 'the refusal');
        await assentar(a);
        assert.equal(await a.pagina.evaluate(() => document.activeElement.id), campo);
        assert.equal(await a.pagina.locator('#erro-monitor').textContent(), recusa);
        assert.deepEqual(await emVista(a.pagina, ['#' + campo, '#erro-monitor', '#btn-salvar']), [], campo);
        // Whole, between the dialog's top and its foot.
        const [dialogo, caixa, pe] = await a.pagina.evaluate((c) =>
          ['#dlg-monitor', '#' + c, '#form-monitor .rodape'].map((s) => document.querySelector(s).getBoundingClientRect()).map((r) => [r.top, r.bottom]),
        campo);
        assert.ok(caixa[0] >= dialogo[0] && caixa[1] <= pe[0], `${campo} ${caixa} lies between ${dialogo[0]} and ${pe[0]}`);
        if (fracao === 0) assert.equal(await topo(campo), antes, 'the view did not move');
        await a.pagina.keyboard.press('Escape');
      }
      await fechar(a);
    });

    it('the header and the tabs stay in view when the settings or a long list are scrolled to their end', async () => {
      const alertas = Array.from({ length: 30 }, (_, i) => alerta({ id: i + 1 }));
      const r = new Retaguarda({ alertas, status: { intervalo_min: 2, busca_intervalo_min: 30 } });
      const a = await abrirPrincipal(ref.navegador, r, { largura, altura });
      await rolarAte(a.pagina, '#lista-nao-lidos', 1);
      assert.deepEqual(await emVista(a.pagina, [...CABECALHO, '#lista-nao-lidos > li:last-child .acoes button']), [], 'alerts');
      await clicar(a, '[data-aba="ajustes"]');
      await rolarAte(a.pagina, '#ia-ativa', 1);
      assert.deepEqual(await emVista(a.pagina, [...CABECALHO, '#ia-ativa']), [], 'settings');
      // The toast still shows over the content, at the window's foot.
      await a.pagina.evaluate(() => aviso('Varrendo a cada 2 min'));
      assert.deepEqual(await emVista(a.pagina, ['#aviso']), []);
      await fechar(a);
    });
  });
}

// The content area is the one scroll box of the four tabs; what one tab was scrolled to is no
// place in another.
describe('each tab opens at its top or where it was left', () => {
  it('the settings scrolled to their end, then a long list of monitors', async () => {
    const monitores = Array.from({ length: 15 }, (_, i) => monitor({ id: i + 1, nome: 'Monitor ' + (i + 1), nota: 'nota' }));
    const alertas = Array.from({ length: 30 }, (_, i) => alerta({ id: i + 1 }));
    const a = await abrirPrincipal(ref.navegador, new Retaguarda({ monitores, alertas, status: { intervalo_min: 2 } }));
    const rolagem = () => a.pagina.evaluate(() => document.querySelector('main').scrollTop);
    await clicar(a, '[data-aba="ajustes"]');
    await rolarAte(a.pagina, '#ia-ativa', 1);
    const fimDosAjustes = await rolagem();
    assert.ok(fimDosAjustes > 100, 'the settings are taller than the window here');
    await clicar(a, '[data-aba="monitores"]');
    assert.equal(await rolagem(), 0);
    assert.deepEqual(await emVista(a.pagina, [...CABECALHO, '#aba-monitores h2', '#btn-novo-monitor']), []);
    await rolarAte(a.pagina, '#lista-monitores', 0.5);
    const meioDosMonitores = await rolagem();
    assert.ok(meioDosMonitores > 100, 'the list is taller than the window here');
    // Each tab comes back where it was left, a tab not yet scrolled at its top; a click on the open
    // tab moves nothing.
    const voltas = [
      ['ajustes', fimDosAjustes],
      ['ajustes', fimDosAjustes],
      ['alertas', 0],
      ['monitores', meioDosMonitores],
      ['canais', 0],
      ['ajustes', fimDosAjustes],
    ];
    for (const [aba, esperada] of voltas) {
      await clicar(a, `[data-aba="${aba}"]`);
      assert.equal(await rolagem(), esperada, aba);
    }
    assert.deepEqual(await emVista(a.pagina, [...CABECALHO, '#ia-ativa']), []);
    await fechar(a);
  });
});
