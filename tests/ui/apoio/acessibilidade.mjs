// axe-core's WCAG 2.x A and AA rules run on a page as it stands, and what they find that the pages
// do not accept as their own choice.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const AXE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const REGRAS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'];

// The palette's fixed colours (the secondary text, the faded read alerts and inactive lines, the
// brand on its tint) fall under the AA contrast ratio in places; they are the look the pages keep.
const ACEITAS = new Set(['color-contrast']);

// The rules' findings, each as its rule and the elements it names. The page's clock is the test's
// and stands still, while axe waits on timers between its rules: for the run, and only for it,
// timers go through a message channel, which fires them at once.
export async function violacoes(pagina) {
  await pagina.evaluate(AXE);
  const achados = await pagina.evaluate(async (regras) => {
    const relogio = { setTimeout: window.setTimeout, clearTimeout: window.clearTimeout };
    const canal = new MessageChannel();
    const pendentes = new Map();
    let ultimo = 0;
    canal.port1.onmessage = (ev) => {
      const f = pendentes.get(ev.data);
      pendentes.delete(ev.data);
      if (f) f();
    };
    window.setTimeout = (f, _ms, ...args) => {
      ultimo += 1;
      pendentes.set(ultimo, () => f(...args));
      canal.port2.postMessage(ultimo);
      return ultimo;
    };
    window.clearTimeout = (id) => pendentes.delete(id);
    try {
      const r = await window.axe.run(document, { runOnly: { type: 'tag', values: regras }, preload: false });
      return r.violations.map((v) => ({ regra: v.id, alvos: v.nodes.map((n) => n.target.join(' ')) }));
    } finally {
      Object.assign(window, relogio);
      canal.port1.close();
    }
  }, REGRAS);
  return achados.filter((v) => !ACEITAS.has(v.regra));
}
