// The program in its own web engine, driven through WebKitWebDriver in the test program's
// automation mode (the installed program has none):
// plain WebDriver over HTTP, one driver and one session per test file, a private HOME and
// database for each.
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as pausa } from 'node:timers/promises';
import { CAPTURAS } from './caminhos.mjs';
import { navegadorPadrao } from './navegador_padrao.mjs';

export const PROGRAMA = process.env.ZELVO_PROGRAMA;
const ELEMENTO = 'element-6066-11e4-a52e-4f735466cecc';

function portaLivre() {
  return new Promise((ok, erro) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
    s.on('error', erro);
  });
}

// The main page has drawn its first status line.
export const PRONTA = `return document.getElementById('status').textContent !== 'Iniciando…' && statusAtual !== null;`;

// The monitor dialog's store-search preview is written 250 ms after the last keystroke, and its
// line pushes what stands below it down: a click whose press and release straddle that write is
// released beside its button and lost (on a loaded machine the driver's click is slow enough to
// straddle it). A test clicks below the preview once it shows the query of the fields as typed; a
// write still pending then puts the same text back.
export function esperarPrevia(sessao, consulta) {
  const previa = `Vai buscar: “${consulta}”. As regras do monitor (termos, preço, lojas) filtram o resultado.`;
  return sessao.esperar(`return document.getElementById('previa-busca').textContent === ${JSON.stringify(previa)};`, 'preview written');
}

// Polls a condition on the test's side (a file, the X server, a page call) until it holds.
export async function esperarAte(teste, descricao, limite = 20000) {
  const fim = Date.now() + limite;
  for (;;) {
    const v = await teste();
    if (v) return v;
    if (Date.now() > fim) throw new Error('esperei demais por: ' + descricao);
    await pausa(100);
  }
}

export class Sessao {
  constructor(base) {
    this.base = base;
    this.id = null;
  }

  async pedir(metodo, caminho, corpo, limite) {
    const r = await fetch(this.base + caminho, {
      method: metodo,
      headers: { 'content-type': 'application/json' },
      body: corpo === undefined ? undefined : JSON.stringify(corpo),
      signal: limite === undefined ? undefined : AbortSignal.timeout(limite),
    });
    const json = await r.json();
    if (!r.ok) throw new Error(`${metodo} ${caminho}: ${JSON.stringify(json.value)}`);
    return json.value;
  }

  async abrir(argumentos) {
    const v = await this.pedir('POST', '/session', {
      capabilities: {
        alwaysMatch: { browserName: 'zelvo', 'webkitgtk:browserOptions': { binary: PROGRAMA, args: argumentos } },
      },
    });
    this.id = v.sessionId;
    await this.pedir('POST', `/session/${this.id}/timeouts`, { script: 20000, pageLoad: 10000, implicit: 0 });
  }

  rodar(script, ...args) {
    return this.pedir('POST', `/session/${this.id}/execute/sync`, { script, args });
  }

  // The driver answers once the new document has loaded, so nothing after it can still reach
  // the old one.
  recarregar() {
    return this.pedir('POST', `/session/${this.id}/refresh`, {});
  }

  rodarAssincrono(script, ...args) {
    return this.pedir('POST', `/session/${this.id}/execute/async`, { script, args });
  }

  async esperar(script, descricao, limite = 20000) {
    const fim = Date.now() + limite;
    for (;;) {
      const v = await this.rodar(script);
      if (v) return v;
      if (Date.now() > fim) {
        await this.capturar('falha-' + descricao.replace(/[^a-z0-9]+/gi, '-')).catch(() => {});
        throw new Error('esperei demais por: ' + descricao);
      }
      await pausa(50);
    }
  }

  async elemento(seletor) {
    const v = await this.pedir('POST', `/session/${this.id}/element`, { using: 'css selector', value: seletor });
    return v[ELEMENTO] ?? Object.values(v)[0];
  }

  async clicar(seletor) {
    const e = await this.elemento(seletor);
    await this.pedir('POST', `/session/${this.id}/element/${e}/click`, {});
  }

  // The name the engine's accessibility gives the element, as a screen reader hears it.
  async rotulo(seletor) {
    const e = await this.elemento(seletor);
    return this.pedir('GET', `/session/${this.id}/element/${e}/computedlabel`);
  }

  async digitar(seletor, texto) {
    const e = await this.elemento(seletor);
    await this.pedir('POST', `/session/${this.id}/element/${e}/clear`, {});
    await this.pedir('POST', `/session/${this.id}/element/${e}/value`, { text: texto });
  }

  // A capture is for people to look at, never a check: one the engine cannot draw in a minute
  // is left out with a line in the log instead of failing the test that asked for it.
  async capturar(nome) {
    let png;
    try {
      png = await this.pedir('GET', `/session/${this.id}/screenshot`, undefined, 60000);
    } catch (e) {
      console.log(`# captura ${nome} não saiu: ${e.message}`);
      return;
    }
    mkdirSync(CAPTURAS, { recursive: true });
    writeFileSync(join(CAPTURAS, nome + '.png'), Buffer.from(png, 'base64'));
  }

  // The pop-up's view is a second browsing context of the same session: its handle appears in
  // the list once the window exists, and commands go to whichever one was switched to last.
  janelas() {
    return this.pedir('GET', `/session/${this.id}/window/handles`);
  }

  janelaAtual() {
    return this.pedir('GET', `/session/${this.id}/window`);
  }

  trocarJanela(handle) {
    return this.pedir('POST', `/session/${this.id}/window`, { handle });
  }

  // One key pressed and released on the page that has the focus (WebDriver key codes: Escape is
  // \uE00C).
  teclar(tecla) {
    return this.pedir('POST', `/session/${this.id}/actions`, {
      actions: [
        {
          type: 'key',
          id: 'teclado',
          actions: [
            { type: 'keyDown', value: tecla },
            { type: 'keyUp', value: tecla },
          ],
        },
      ],
    });
  }

  async fechar() {
    if (this.id) await this.pedir('DELETE', `/session/${this.id}`).catch(() => {});
    this.id = null;
  }
}

// The processes started for one user: the program and its web processes carry the user's
// database path in their environment.
function processosDoUsuario(banco) {
  const marca = `\0ZELVO_DB=${banco}\0`;
  return readdirSync('/proc').filter((pid) => {
    if (!/^\d+$/.test(pid)) return false;
    try {
      return ('\0' + readFileSync(`/proc/${pid}/environ`, 'utf8')).includes(marca);
    } catch {
      return false; // gone meanwhile
    }
  });
}

// A fresh user (HOME, XDG folders, database) and the program started for it under the driver.
// `ambiente` adds to or overrides the user's environment; `argumentos` follow "--automacao".
// The program's own output goes to `saida` in the user's folder; `aberturas()` lists what it
// handed to the user's (stand-in) default browser.
export async function iniciarPrograma({ argumentos = [], ambiente = {} } = {}) {
  if (!PROGRAMA) throw new Error('ZELVO_PROGRAMA names the program');
  const pasta = mkdtempSync(join(tmpdir(), 'zelvo-programa-'));
  const casa = join(pasta, 'casa');
  mkdirSync(casa, { recursive: true });
  const banco = join(pasta, 'zelvo.db');
  const saida = join(pasta, 'saida.log');
  const config = join(casa, 'config');
  const dados = join(casa, 'dados');
  const navegador = navegadorPadrao(pasta, config, dados);
  const porta = await portaLivre();
  const log = openSync(saida, 'w');
  const driver = spawn('WebKitWebDriver', [`--port=${porta}`], {
    env: {
      ...process.env,
      HOME: casa,
      XDG_CONFIG_HOME: config,
      XDG_DATA_HOME: dados,
      XDG_CACHE_HOME: join(casa, 'cache'),
      ZELVO_DB: banco,
      LC_ALL: 'C.UTF-8',
      TZ: 'America/Sao_Paulo',
      ...ambiente,
    },
    stdio: ['ignore', log, log],
  });
  const base = `http://127.0.0.1:${porta}`;
  for (let i = 0; i < 100; i++) {
    try {
      await fetch(base + '/status');
      break;
    } catch {
      await pausa(100);
    }
  }
  const sessao = new Sessao(base);
  try {
    await sessao.abrir(['--automacao', ...argumentos]);
  } catch (e) {
    // A driver left running would hold the test run open until its time-out.
    driver.kill();
    throw e;
  }
  return {
    sessao,
    pasta,
    casa,
    banco,
    saida,
    aberturas: navegador.aberturas,
    // Ends the session and the driver, then removes the user's folders.
    async encerrar() {
      await sessao.fechar();
      if (driver.exitCode === null && driver.signalCode === null) {
        const saiu = new Promise((ok) => driver.once('exit', ok));
        driver.kill();
        await saiu;
      }
      // The driver ends the program, yet its web and network processes can outlive it for more
      // than a minute on a loaded machine, writing into its cache: they are ended here, and the
      // folders go once none is left.
      for (const pid of processosDoUsuario(banco)) {
        try {
          process.kill(Number(pid), 'SIGKILL');
        } catch {
          // ended meanwhile
        }
      }
      await esperarAte(() => processosDoUsuario(banco).length === 0, "the program's processes ended");
      rmSync(pasta, { recursive: true, force: true });
    },
  };
}
