// The real program finds an alert through a real scan: a monitor and a channel made in the page,
// "Escanear agora", and the watcher's ordinary fetch reads Telegram's preview and the Pelando
// search from the local stand-in sites (see apoio/sites_locais.mjs and rodar.sh). The alert then
// shows in the list, the badge and the corner pop-up, is opened from the pop-up in the user's
// default browser (a stand-in that writes down what it gets) and lands in the read group.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { paginaSalva, servirSites } from '../apoio/sites_locais.mjs';
import { esperarAte, iniciarPrograma, PRONTA } from '../apoio/webdriver.mjs';

const CANAL = 'ofertas_tech';
// The query the monitor below yields: its `todos` word, then its first `algum` word.
const BUSCA = '/busca/samsung%20tv';
const OFERTA = 'https://amzn.to/3AbCdEf';
const POST = `https://t.me/${CANAL}/4521`;

// A channel read for the first time only yields posts of the last 30 minutes: the saved page's
// dated posts are moved to a few minutes ago.
function paginaDoCanal() {
  const recente = new Date(Date.now() - 3 * 60 * 1000).toISOString().replace(/\.\d+Z$/, '+00:00');
  return paginaSalva('telegram_previa.html').replace(/datetime="\d{4}-[^"]*"/g, `datetime="${recente}"`);
}

function responder({ sni, caminho }) {
  if (sni === 't.me' && caminho === `/s/${CANAL}`) return { status: 200, corpo: paginaDoCanal() };
  // The channels every new database starts with: previews switched off.
  if (sni === 't.me' && caminho.startsWith('/s/')) return { status: 200, corpo: paginaSalva('telegram_sem_previa.html') };
  if (sni === 'www.pelando.com.br' && caminho === BUSCA) return { status: 200, corpo: paginaSalva('pelando_busca.html') };
  return null;
}

let sites;
let programa;
let sessao;

before(async () => {
  sites = await servirSites(responder);
  programa = await iniciarPrograma();
  sessao = programa.sessao;
});

after(async () => {
  if (programa) await programa.encerrar();
  if (sites) await sites.fechar();
});


// The pop-up's queue as the back end holds it, asked from the main page.
const filaDoPopup = () =>
  sessao.rodarAssincrono(`const fim = arguments[arguments.length - 1];
    window.__ZELVO__.core.invoke('conteudo_popup').then(fim, (e) => fim(String(e)));`);

// Moves the pointer onto the middle of an element of the current window, as a user's mouse would.
async function apontar(seletor) {
  const [x, y] = await sessao.rodar(
    `const r = document.querySelector(arguments[0]).getBoundingClientRect();
     return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];`,
    seletor,
  );
  await sessao.pedir('POST', `/session/${sessao.id}/actions`, {
    actions: [
      {
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pointerMove', duration: 0, origin: 'viewport', x, y }],
      },
    ],
  });
}

describe('an alert through a real scan', () => {
  it('is found, listed, counted, shown in the pop-up, opened from it and read', async () => {
    await sessao.esperar(PRONTA, 'status line');
    const principal = await sessao.janelaAtual();
    // Paused, the watcher runs no scheduled cycle: the one scan is the button's.
    await sessao.clicar('#btn-pausar');
    await sessao.esperar(`return document.getElementById('btn-pausar').textContent === 'Retomar';`, 'paused');

    await sessao.clicar('[data-aba="monitores"]');
    await sessao.clicar('#btn-novo-monitor');
    await sessao.digitar('#nome', 'TV Samsung');
    await sessao.digitar('#todos', 'samsung');
    await sessao.digitar('#algum', 'tv');
    await sessao.digitar('#preco_max', '2000');
    await sessao.clicar('#btn-salvar');
    await sessao.esperar(
      `return !document.getElementById('dlg-monitor').open && document.querySelectorAll('#lista-monitores > li').length === 1;`,
      'saved monitor',
    );

    await sessao.clicar('[data-aba="canais"]');
    await sessao.digitar('#novo-canal', '@' + CANAL);
    await sessao.clicar('#form-canal button[type="submit"]');
    await sessao.esperar(
      `return [...document.querySelectorAll('#lista-canais .nome')].some((e) => e.textContent === '@${CANAL}');`,
      'channel listed',
    );

    await sessao.clicar('[data-aba="alertas"]');
    assert.equal((await sessao.janelas()).length, 1, 'no pop-up before the first alert');
    await sessao.clicar('#btn-escanear');

    const item = await sessao.esperar(
      `const li = document.querySelectorAll('#lista-nao-lidos > li');
       if (li.length === 0) return null;
       const q = (s) => li[0].querySelector(s);
       // The post's text is built when its fold-out opens; closed again once read.
       const dobra = q('details'), pre = q('details pre');
       if (pre === null) { dobra.open = true; return null; }
       dobra.open = false;
       return { n: li.length, titulo: q('.titulo').textContent, motivo: q(':scope > div:first-child > .meta').textContent,
         preco: q('.preco').textContent, loja: q('.chip').textContent, fonte: q('.acoes > .meta').textContent,
         botoes: [...li[0].querySelectorAll('.acoes button')].map((b) => b.textContent),
         texto: q('details pre').textContent,
         badge: document.getElementById('badge').hidden ? null : document.getElementById('badge').textContent,
         contagem: document.getElementById('n-nao-lidos').textContent,
         lidos: !document.getElementById('grupo-lidos').hidden };`,
      'the alert in the unread list',
    );
    console.log('# listed: ' + JSON.stringify(item));
    assert.deepEqual(
      { n: item.n, badge: item.badge, contagem: item.contagem, lidos: item.lidos },
      { n: 1, badge: '1', contagem: '1', lidos: false },
    );
    assert.equal(item.titulo, 'Smart TV 50" 4K Samsung');
    assert.equal(item.motivo, 'R$ 1.899,00 ≤ alvo R$ 2.000,00');
    assert.equal(item.preco, 'R$\u00a01.899,00');
    assert.equal(item.loja, 'Amazon');
    assert.match(item.fonte, new RegExp(`^\\d\\d/\\d\\d, \\d\\d:\\d\\d · @${CANAL}$`));
    assert.deepEqual(item.botoes, ['Marcar como lido', 'Abrir oferta', 'Ver post']);
    assert.match(item.texto, /^🔥 Smart TV 50" 4K Samsung\n\nDe R\$ 2\.999 por R\$ 1\.899 à vista\n\n🛒 https:\/\/amzn\.to\/3AbCdEf\n/);
    // The pop-up is the program's second window; its page answers to the same session. The
    // pointer rests on it first, which holds its 12 s countdown while the screenshots are taken.
    let desde;
    const popup = await esperarAte(async () => (await sessao.janelas()).find((h) => h !== principal), 'the pop-up window');
    await sessao.trocarJanela(popup);
    try {
      const visto = await sessao.esperar(
        `const li = document.querySelectorAll('#itens > li');
         return li.length === 0 ? null : { titulo: document.title, n: li.length,
           item: [...li[0].children].map((e) => e.className + ': ' + e.textContent),
           mais: document.getElementById('mais').hidden };`,
        'the pop-up drawn',
      );
      desde = Date.now();
      await apontar('.popup-titulo');
      assert.equal(await sessao.rodar(`return document.body.matches(':hover');`), true, 'the pointer rests on the pop-up');
      console.log('# pop-up: ' + JSON.stringify(visto));
      assert.deepEqual(visto, {
        titulo: 'Zelvo — alerta',
        n: 1,
        item: [
          'popup-titulo: Smart TV 50" 4K Samsung',
          'popup-preco: R$ 1.899,00',
          'popup-detalhe: R$ 1.899,00 ≤ alvo R$ 2.000,00 · Amazon',
          'popup-abrir: Abrir oferta',
        ],
        mais: true,
      });
      await sessao.capturar('varredura-popup');
    } finally {
      await sessao.trocarJanela(principal);
    }
    console.log('# status line: ' + (await sessao.rodar(`return document.getElementById('status').textContent;`)));
    await sessao.capturar('varredura-alertas');

    const aberto = await filaDoPopup();
    console.log(`# pop-up still queued ${Date.now() - desde} ms after it was drawn`);
    assert.equal(aberto.itens.length, 1, 'the pointer on the pop-up keeps it open');
    await sessao.trocarJanela(popup);
    try {
      await sessao.clicar('#itens .popup-abrir');
    } finally {
      await sessao.trocarJanela(principal);
    }

    await esperarAte(() => programa.aberturas().length > 0, 'the default browser started');
    assert.deepEqual(programa.aberturas(), [OFERTA]);

    const lido = await sessao.esperar(
      `const g = document.getElementById('grupo-lidos');
       return g.hidden ? null : { lidos: document.getElementById('n-lidos').textContent,
         titulo: document.querySelector('#lista-lidos .titulo').textContent,
         naoLidos: !document.getElementById('grupo-nao-lidos').hidden,
         badge: !document.getElementById('badge').hidden,
         botoes: [...document.querySelectorAll('#lista-lidos .acoes button')].map((b) => b.textContent) };`,
      'the alert in the read group',
    );
    assert.deepEqual(lido, {
      lidos: '1',
      titulo: 'Smart TV 50" 4K Samsung',
      naoLidos: false,
      badge: false,
      botoes: ['Abrir oferta', 'Ver post'],
    });
    assert.deepEqual(await filaDoPopup(), { itens: [], mais: 0 }, 'the pop-up closed and emptied its queue');
    await sessao.capturar('varredura-lidos');

    // The read alert's post opens from the list as well.
    await sessao.clicar('#lista-lidos .acoes button.sec');
    await esperarAte(() => programa.aberturas().length > 1, 'the post opened');
    assert.deepEqual(programa.aberturas(), [OFERTA, POST]);

    const status = await sessao.rodar(`return [document.getElementById('status').textContent, statusAtual.resumo];`);
    console.log('# status after the scan: ' + JSON.stringify(status));
    // The Telegram phase's line, then the store search's: the same TV found there, no cheaper,
    // is a repeat of the channel's alert and makes no second one.
    const [telegram, pelando] = status[1].split(' || ');
    assert.match(telegram, /^canais ok 1\/\d+ \| .* \| achados 1 \(novos 1\)$/);
    assert.match(pelando, /^canais ok 1\/1 \| falhas \[\] \| .* \| achados 1 \(novos 0\)$/);

    // Each site was asked once by the one scan, over TLS, under its own name, with the agent
    // the watcher keeps for it.
    const canal = sites.pedidos.filter((p) => p.caminho === `/s/${CANAL}`);
    const busca = sites.pedidos.filter((p) => p.sni === 'www.pelando.com.br');
    assert.equal(canal.length, 1, JSON.stringify(sites.pedidos));
    assert.equal(busca.length, 1, JSON.stringify(sites.pedidos));
    assert.deepEqual(
      [canal[0].metodo, canal[0].tls, canal[0].sni, canal[0].host],
      ['GET', true, 't.me', 't.me'],
    );
    assert.deepEqual(
      [busca[0].metodo, busca[0].tls, busca[0].host, busca[0].caminho],
      ['GET', true, 'www.pelando.com.br', BUSCA],
    );
    assert.match(canal[0].agente, /^Mozilla\/5\.0 /);
    assert.match(busca[0].agente, /^ZelvoPlatform\//);
    for (const p of [canal[0], busca[0]]) assert.match(p.idioma, /^pt-BR,/);
  });
});
