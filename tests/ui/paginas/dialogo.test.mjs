// The monitor dialog over the page: toasts drawn above it, and the monitor list after a dialog
// that saved closes. Where each opening starts is the real engine's matter (tests/ui/programa).
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirMonitores, abrirPrincipal, assentar, clicar, esperar, fechar, texto, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, monitor } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);
const CONECTADA = { instalado: true, logado: true, metodo: 'claude.ai', plano: 'pro', conta: 'eu@x', ativa: true };

const abrirAba = (r) => abrirMonitores(ref.navegador, r);

const aberto = (pagina) => pagina.locator('#dlg-monitor').evaluate((d) => d.open);

// What the user sees at the toast's centre: the toast itself, or what covers it.
function noCentroDoAviso(pagina) {
  return pagina.evaluate(() => {
    const caixa = document.getElementById('aviso');
    const r = caixa.getBoundingClientRect();
    const alvo = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return { texto: caixa.textContent, visivel: !caixa.hidden, noCentro: alvo === null ? null : alvo.id || alvo.tagName.toLowerCase() };
  });
}

describe('toasts over the open dialog', () => {
  const casos = [
    {
      nome: 'the AI research asked with an empty name',
      agir: (a) => clicar(a, '#btn-ia'),
      texto: 'Dê um nome ao monitor primeiro',
    },
    {
      nome: 'a research target taken over',
      agir: async (a) => {
        await a.pagina.fill('#nome', 'Barra');
        await clicar(a, '#btn-ia');
        await clicar(a, '#ia-resultado button');
      },
      texto: 'Alvo preenchido: salve o monitor para gravar',
    },
    {
      nome: 'the error of a command called from the dialog',
      agir: async (a) => {
        await a.pagina.fill('#nome', 'Barra');
        await clicar(a, '#btn-ia');
        a.retaguarda.falhar('abrir_link', 'não consegui abrir o navegador');
        await clicar(a, '#ia-resultado a');
      },
      texto: 'não consegui abrir o navegador',
    },
    {
      nome: 'a toast shown before the dialog opened',
      antes: (a) => a.pagina.evaluate(() => aviso('@promocoes adicionado')),
      agir: async () => {},
      texto: '@promocoes adicionado',
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ ia: CONECTADA });
      const a = await abrirAba(r);
      if (c.antes) await c.antes(a);
      await clicar(a, '#btn-novo-monitor');
      await c.agir(a);
      assert.equal(await aberto(a.pagina), true);
      assert.deepEqual(await noCentroDoAviso(a.pagina), { texto: c.texto, visivel: true, noCentro: 'aviso' });
      // The toast takes nothing from the dialog: its fields still answer the pointer.
      await a.pagina.locator('#nota').click();
      assert.equal(await a.pagina.evaluate(() => document.activeElement.id), 'nota');
      await fechar(a);
    });
  }
});

describe('the list after the dialog closes', () => {
  // A new monitor whose save went through while the research application was refused: the
  // dialog stays open with the error, and however it is closed the list must show the monitor.
  const fechamentos = [
    { nome: 'Cancelar', fechar: (a) => clicar(a, '#btn-cancelar') },
    { nome: 'Escape', fechar: (a) => a.pagina.keyboard.press('Escape') },
  ];
  for (const f of fechamentos) {
    it(`${f.nome} after a refused research application shows the saved monitor`, async () => {
      const r = new Retaguarda({ ia: CONECTADA });
      const a = await abrirAba(r);
      await clicar(a, '#btn-novo-monitor');
      await a.pagina.fill('#nome', 'Barra');
      await a.pagina.fill('#todos', 'barra');
      await clicar(a, '#btn-ia');
      await clicar(a, '#ia-resultado button');
      r.falhar('aplicar_pesquisa', 'banco de dados ocupado');
      await clicar(a, '#btn-salvar');
      assert.equal(await texto(a.pagina, '#erro-monitor'), 'banco de dados ocupado');
      assert.equal(r.monitores.length, 1);
      r.esquecerChamadas();
      await f.fechar(a);
      await esperar(() => r.nomesChamados().includes('buscas_dos_monitores'), 'list reloaded');
      await assentar(a);
      assert.deepEqual(r.nomesChamados(), ['listar_monitores', 'pesquisas', 'buscas_dos_monitores']);
      assert.deepEqual(await a.pagina.locator('#lista-monitores .nome').allTextContents(), ['Barra']);
      await fechar(a);
    });
  }

  it('a dialog closed without a save reloads nothing, and a later opening starts afresh', async () => {
    const r = new Retaguarda({ ia: CONECTADA, monitores: [monitor({ id: 6, nome: 'Barra', preco_max: 100 })] });
    const a = await abrirAba(r);
    await a.pagina.getByRole('button', { name: 'Editar' }).click();
    r.falhar('aplicar_pesquisa', 'banco de dados ocupado');
    await clicar(a, '#btn-ia');
    await clicar(a, '#ia-resultado button');
    await clicar(a, '#btn-salvar');
    await clicar(a, '#btn-cancelar');
    await esperar(() => r.nomesChamados().includes('buscas_dos_monitores'), 'reload after the save');
    await assentar(a);
    r.esquecerChamadas();
    await a.pagina.getByRole('button', { name: 'Editar' }).click();
    await clicar(a, '#btn-cancelar');
    await a.pagina.getByRole('button', { name: 'Editar' }).click();
    await a.pagina.keyboard.press('Escape');
    await assentar(a);
    assert.deepEqual(
      r.nomesChamados().filter((n) => n !== 'previa_busca'),
      [],
    );
    await fechar(a);
  });
});
