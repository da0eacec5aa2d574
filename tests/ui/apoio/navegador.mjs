// Headless Chromium serving the six files from a made-up origin with the program's policy header,
// the desktop program's bridge script injected over a stand-in of the native message handler, and
// the page's clock under the test's control.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as pausa } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import { CAPTURAS, PONTE, UI } from './caminhos.mjs';
import { POLITICA_SERVIDA } from './politica.mjs';

export const ORIGEM = 'http://zelvo.test';
// 12:00 in UTC, 09:00 in the pinned time zone.
export const AGORA = new Date('2026-03-01T12:00:00Z');
export const FUSO = 'America/Sao_Paulo';

const TIPOS = { '.html': 'text/html; charset=utf-8', '.css': 'text/css; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };

// The native side of the bridge: a promise of the reply as JSON text, or an Error carrying the
// command's text, as the web engine's message handler answers.
const NATIVO = `(() => {
  const portao = window.__zelvoRetaguarda;
  window.webkit = { messageHandlers: { zelvo: { postMessage(msg) {
    return portao(JSON.stringify(msg)).then((r) => {
      if (r.erro !== undefined) throw new Error(r.erro);
      return r.json;
    });
  } } } };
})();`;

// The desktop program's own bridge script, exactly as it injects it into both pages.
const PONTE_JS = readFileSync(PONTE, 'utf8');

export async function abrirNavegador() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium-headless-shell',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

export async function abrirPagina(navegador, retaguarda, opcoes = {}) {
  const { pagina: nomePagina = 'index.html', esquema = 'light', largura = 980, altura = 700, agora = AGORA } = opcoes;
  const contexto = await navegador.newContext({
    locale: 'pt-BR',
    timezoneId: FUSO,
    colorScheme: esquema,
    viewport: { width: largura, height: altura },
  });
  const buscados = [];
  const recusados = [];
  await contexto.route('**/*', async (rota) => {
    const url = new URL(rota.request().url());
    if (url.origin !== ORIGEM) {
      recusados.push(url.href);
      return rota.abort();
    }
    buscados.push(url.pathname);
    const nome = url.pathname.slice(1);
    const caminho = join(UI, nome);
    const ext = nome.slice(nome.lastIndexOf('.'));
    if (!/^[a-z]+\.(html|css|js)$/.test(nome) || !existsSync(caminho)) return rota.fulfill({ status: 404, body: '' });
    const headers = { 'content-type': TIPOS[ext], 'x-content-type-options': 'nosniff' };
    if (ext === '.html') headers['content-security-policy'] = POLITICA_SERVIDA;
    return rota.fulfill({ status: 200, headers, body: readFileSync(caminho) });
  });
  const pagina = await contexto.newPage();
  const erros = [];
  const console_ = [];
  pagina.on('pageerror', (e) => erros.push(String(e)));
  pagina.on('console', (m) => console_.push(m.type() + ': ' + m.text()));
  // The installed clock runs until it is paused; a loaded machine may take seconds in between.
  await pagina.clock.install({ time: new Date(agora.getTime() - 60000) });
  await pagina.clock.pauseAt(agora);
  await pagina.exposeFunction('__zelvoRetaguarda', async (msg) => {
    const { nome, args } = JSON.parse(msg);
    try {
      const valor = await retaguarda.receber(nome, args);
      return { json: JSON.stringify(valor === undefined ? null : valor) };
    } catch (e) {
      return { erro: e.message };
    }
  });
  await pagina.addInitScript({ content: NATIVO });
  await pagina.addInitScript({ content: PONTE_JS });
  retaguarda.emissor = (evento, carga) =>
    pagina
      .evaluate(([e, c]) => window.__ZELVO__.__receber(e, c), [evento, JSON.stringify(carga)])
      .catch(() => {});
  await pagina.goto(ORIGEM + '/' + nomePagina);
  const aberta = { pagina, contexto, buscados, recusados, erros, console: console_, retaguarda };
  return aberta;
}

// Polls in real time, outside the page's frozen clock.
export async function esperar(teste, descricao = 'condição', limite = 30000) {
  const fim = Date.now() + limite;
  let ultimo;
  for (;;) {
    try {
      ultimo = await teste();
      if (ultimo) return ultimo;
    } catch (e) {
      ultimo = e;
    }
    if (Date.now() > fim) throw new Error('esperei demais por: ' + descricao + ' (último: ' + String(ultimo) + ')');
    await pausa(20);
  }
}

// The main page has started once it asked the AI state and its three subscriptions stand.
export async function esperarInicio(aberta) {
  await esperar(() => aberta.retaguarda.nomesChamados().includes('ia_status'), 'início da página');
  await esperar(
    () => aberta.pagina.evaluate(() => document.getElementById('status').textContent !== 'Iniciando…'),
    'linha de status',
  );
  await assentar(aberta);
}

// Lets the page settle its pending replies and promise chains: round trips into the page until
// the back end has seen no new call for a few of them, so a loaded machine only makes it slower.
export async function assentar(aberta) {
  let quietas = 0;
  let visto = aberta.retaguarda.chamadas.length;
  for (let i = 0; i < 60 && (i < 5 || quietas < 3); i++) {
    await aberta.pagina.evaluate(() => new Promise((r) => queueMicrotask(r)));
    await pausa(15);
    const agora = aberta.retaguarda.chamadas.length;
    quietas = agora === visto ? quietas + 1 : 0;
    visto = agora;
  }
}

// One row of a table of page actions: arms the row's failure, acts on a clean call record, and
// answers the calls the action made once as many as the row expects came and the page settled.
export async function chamadasDaAcao(aberta, caso) {
  const r = aberta.retaguarda;
  if (caso.falha) r.falhar(...caso.falha);
  r.esquecerChamadas();
  await caso.agir(aberta.pagina);
  await esperar(() => r.chamadas.length >= caso.chamadas.length, 'calls');
  await assentar(aberta);
  return r.chamadas.map((x) => [x.nome, x.args]);
}

export async function abrirPrincipal(navegador, retaguarda, opcoes) {
  const aberta = await abrirPagina(navegador, retaguarda, opcoes);
  await esperarInicio(aberta);
  return aberta;
}

// The main page on the monitors tab, its list loaded.
export async function abrirMonitores(navegador, retaguarda) {
  const aberta = await abrirPrincipal(navegador, retaguarda);
  await clicar(aberta, '[data-aba="monitores"]');
  await esperar(() => retaguarda.nomesChamados().includes('buscas_dos_monitores'), 'monitors loaded');
  await assentar(aberta);
  return aberta;
}

export async function texto(pagina, seletor) {
  return pagina.locator(seletor).evaluate((e) => e.textContent);
}

export async function visivel(pagina, seletor) {
  return pagina.locator(seletor).isVisible();
}

export async function capturar(pagina, nome, { inteira = false } = {}) {
  mkdirSync(CAPTURAS, { recursive: true });
  const caminho = join(CAPTURAS, nome + '.png');
  await pagina.screenshot({ path: caminho, fullPage: inteira });
  return caminho;
}

export async function fechar(aberta) {
  await aberta.contexto.close();
}

// Moves the page's clock on, firing the timers due on the way, then lets the replies settle.
export async function avancar(aberta, ms) {
  await aberta.pagina.clock.runFor(ms);
  await assentar(aberta);
}

export async function clicar(aberta, seletor) {
  await aberta.pagina.locator(seletor).click();
  await assentar(aberta);
}

// Opens a browser for the whole file and closes it at the end.
export function usarNavegador(before, after) {
  const ref = { navegador: null };
  before(async () => {
    ref.navegador = await abrirNavegador();
  });
  after(async () => {
    if (ref.navegador) await ref.navegador.close();
  });
  return ref;
}

export function atras(segundos, agora = AGORA) {
  return new Date(agora.getTime() - segundos * 1000).toISOString();
}
