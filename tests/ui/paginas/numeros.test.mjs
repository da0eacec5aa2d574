// Every number field of both forms checks what was typed before any command sees it: the command
// layer reads whole numbers only and refuses anything else in its own English words ("invalid
// type: floating point `1.5`, expected u64"), so the user reads the page's Portuguese instead,
// and the field or the dialog stays as a refusal leaves it.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPrincipal, assentar, clicar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

// The real command layer's refusal of an argument it cannot read, which no user must see.
function recusarComoACamadaDeComandos(r, comando, nomeArg) {
  const corpo = r.comandos[comando];
  r.comandos[comando] = function (args) {
    const v = args[nomeArg];
    if (!Number.isSafeInteger(v) || v < 0) throw new Error(`invalid args \`${nomeArg}\` for command \`${comando}\`: invalid type`);
    return corpo.call(this, args);
  };
}

const AJUSTES = {
  abrir: (a) => clicar(a, '[data-aba="ajustes"]'),
  async ler(a) {
    return a.pagina.evaluate(() => {
      const e = document.getElementById('aviso');
      return {
        mensagem: e.hidden || !e.classList.contains('erro') ? null : e.textContent,
        campos: ['aj-intervalo', 'aj-busca-int'].map((id) => document.getElementById(id).value),
      };
    });
  },
};

const DIALOGO = {
  async abrir(a, tipo) {
    await clicar(a, '[data-aba="monitores"]');
    await clicar(a, '#btn-novo-monitor');
    await a.pagina.fill('#nome', 'Barra');
    await a.pagina.fill('#preco_max', '199,90');
    if (tipo) await a.pagina.locator(`input[name="tipo"][value="${tipo}"]`).check();
  },
  async ler(a) {
    return a.pagina.evaluate(() => {
      const e = document.getElementById('erro-monitor');
      return { mensagem: e.hidden ? null : e.textContent, aberto: document.getElementById('dlg-monitor').open };
    });
  },
};

// Typed into the field with the keyboard, then confirmed as a user does: Enter for a setting,
// "Salvar" for the dialog.
const casos = [
  { campo: 'aj-intervalo', texto: '1.5', forma: AJUSTES, mensagem: 'intervalo: use um número inteiro de 1 a 60 minutos', depois: { campos: ['2', '30'] }, comando: 'definir_intervalo' },
  { campo: 'aj-intervalo', texto: '-5', forma: AJUSTES, mensagem: 'intervalo: use um número inteiro de 1 a 60 minutos', depois: { campos: ['2', '30'] }, comando: 'definir_intervalo' },
  { campo: 'aj-intervalo', texto: '1e', forma: AJUSTES, mensagem: 'intervalo: use um número inteiro de 1 a 60 minutos', depois: { campos: ['2', '30'] }, comando: 'definir_intervalo' },
  {
    campo: 'aj-busca-int',
    texto: '17.5',
    forma: AJUSTES,
    mensagem: 'intervalo da busca: use um número inteiro de 15 a 1440 minutos',
    depois: { campos: ['2', '30'] },
    comando: 'definir_busca_lojas',
  },
  { campo: 'desconto_min_pct', texto: '2.5', forma: DIALOGO, mensagem: 'Desconto mínimo: use um número inteiro de 1 a 99%', depois: { aberto: true }, comando: 'salvar_monitor' },
  { campo: 'desconto_min_pct', texto: '-3', forma: DIALOGO, mensagem: 'Desconto mínimo: use um número inteiro de 1 a 99%', depois: { aberto: true }, comando: 'salvar_monitor' },
  {
    campo: 'cupom_min_pct',
    tipo: 'cupom',
    texto: '1.5',
    forma: DIALOGO,
    mensagem: 'Cupom mínimo em %: use um número inteiro de 1 a 99%',
    depois: { aberto: true },
    comando: 'salvar_monitor',
  },
];

describe('number fields: the page checks first', () => {
  for (const c of casos) {
    it(`${c.campo} "${c.texto}"`, async () => {
      const r = new Retaguarda({ status: { intervalo_min: 2, busca_intervalo_min: 30 } });
      recusarComoACamadaDeComandos(r, 'definir_intervalo', 'minutos');
      recusarComoACamadaDeComandos(r, 'definir_busca_lojas', 'intervaloMin');
      const a = await abrirPrincipal(ref.navegador, r);
      await c.forma.abrir(a, c.tipo);
      await assentar(a);
      const campo = a.pagina.locator('#' + c.campo);
      await campo.fill('');
      await campo.pressSequentially(c.texto);
      r.esquecerChamadas();
      if (c.forma === AJUSTES) await campo.press('Enter');
      else await clicar(a, '#btn-salvar');
      await assentar(a);
      assert.deepEqual(await c.forma.ler(a), { mensagem: c.mensagem, ...c.depois });
      assert.deepEqual(r.chamadasDe(c.comando), [], 'nothing sent');
      await fechar(a);
    });
  }
});
