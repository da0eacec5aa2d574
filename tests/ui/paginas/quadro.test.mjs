// The main page's frame: relative times, the status line, the toast, the remove button, the tabs,
// the header buttons, the start-up and the reactions to back-end events.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  abrirPagina,
  abrirPrincipal,
  assentar,
  atras,
  avancar,
  clicar,
  esperar,
  fechar,
  texto,
  usarNavegador,
  visivel,
} from '../apoio/navegador.mjs';
import { LOJAS, Retaguarda, alerta, monitor } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

describe('relativo', () => {
  it('distance from now in words', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    const casos = [
      [59, 'há 59s'],
      [60, 'há 1 min'],
      [89, 'há 1 min'],
      [90, 'há 2 min'],
      [3599, 'há 60 min'],
      [3600, 'há 1 h'],
      [86399, 'há 24 h'],
      [86400, 'há 1 d'],
      [-120, 'em 2 min'],
      [0, 'há 0s'],
      [0.5, 'há 1s'],
      [-0.5, 'há 0s'],
      [-1.5, 'em 1s'],
      [-90, 'em 2 min'],
      [5 * 86400 + 43200, 'há 6 d'],
    ];
    for (const [s, esperado] of casos) {
      assert.equal(await a.pagina.evaluate((i) => relativo(i), atras(s)), esperado, `${s} s`);
    }
    for (const vazio of [null, undefined, '']) {
      assert.equal(await a.pagina.evaluate((i) => relativo(i), vazio), '', String(vazio));
    }
    await fechar(a);
  });
});

describe('status line', () => {
  const base = { rodando: false, pausado: false, ultima: atras(180), canais_ok: 5, falhas: [], novos_na_ultima: 0 };
  const casos = [
    { nome: 'scan running', s: { ...base, rodando: true }, texto: 'Varrendo os canais…', rodando: true, escanear: false },
    { nome: 'paused before any scan', s: { ...base, ultima: null, pausado: true }, texto: 'Pausado', pausar: 'Retomar' },
    { nome: 'never scanned', s: { ...base, ultima: null }, texto: 'Primeira varredura em instantes' },
    {
      nome: 'every piece',
      s: {
        ...base,
        busca_ativa: true,
        busca_ultima: atras(720),
        falhas: [['@x', 'HTTP 429']],
        novos_na_ultima: 2,
        proxima: atras(-120),
        resumo: '5 canais, 2 novos',
      },
      texto: 'Última varredura há 3 min · 5 canais · lojas há 12 min · 1 com falha · 2 novo(s) · próxima em 2 min',
      titulo: '5 canais, 2 novos',
    },
    { nome: 'one channel, nothing new, no next time', s: { ...base, canais_ok: 1 }, texto: 'Última varredura há 3 min · 1 canais · nada novo' },
    {
      nome: 'paused after a scan drops the next time',
      s: { ...base, pausado: true, proxima: atras(-60), novos_na_ultima: 3 },
      texto: 'Última varredura há 3 min · 5 canais · 3 novo(s) · pausado',
      pausar: 'Retomar',
    },
    {
      nome: 'store search off hides its piece',
      s: { ...base, busca_ativa: false, busca_ultima: atras(60) },
      texto: 'Última varredura há 3 min · 5 canais · nada novo',
    },
    {
      nome: 'store search on but never run',
      s: { ...base, busca_ativa: true, busca_ultima: null },
      texto: 'Última varredura há 3 min · 5 canais · nada novo',
    },
    {
      nome: 'no channel wins even while scanning',
      s: { ...base, rodando: true, resumo: 'nenhum canal cadastrado e busca nas lojas desligada' },
      texto: 'Nenhum canal cadastrado: adicione na aba Canais',
      titulo: 'nenhum canal cadastrado e busca nas lojas desligada',
      rodando: true,
      escanear: false,
    },
    {
      // The watcher's status after a cycle whose database failed: nothing was stored, and the line
      // must not read as a quiet, healthy cycle.
      nome: 'a database failure counts as a failure',
      s: {
        ...base,
        canais_ok: 0,
        falhas: [['banco', 'database or disk is full']],
        proxima: atras(-120),
        resumo: 'erro no banco: database or disk is full',
      },
      texto: 'Última varredura há 3 min · 0 canais · 1 com falha · nada novo · próxima em 2 min',
      titulo: 'erro no banco: database or disk is full',
    },
    { nome: 'a null summary gives an empty tooltip', s: { ...base, resumo: null }, texto: 'Última varredura há 3 min · 5 canais · nada novo' },
  ];

  it('texts, tooltip, mark and buttons', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    for (const c of casos) {
      const lido = await a.pagina.evaluate((s) => {
        desenharStatus(s);
        const p = document.getElementById('status');
        return {
          texto: p.textContent,
          titulo: p.title,
          rodando: p.classList.contains('rodando'),
          pausar: document.getElementById('btn-pausar').textContent,
          escanear: document.getElementById('btn-escanear').getAttribute('aria-disabled') !== 'true',
        };
      }, c.s);
      assert.deepEqual(
        lido,
        { texto: c.texto, titulo: c.titulo ?? '', rodando: c.rodando ?? false, pausar: c.pausar ?? 'Pausar', escanear: c.escanear ?? true },
        c.nome,
      );
    }
    await fechar(a);
  });

  it('the redraw timer moves the relative times on without asking the back end', async () => {
    const r = new Retaguarda({ status: { ultima: atras(180), canais_ok: 2 } });
    const a = await abrirPrincipal(ref.navegador, r);
    assert.equal(await texto(a.pagina, '#status'), 'Última varredura há 3 min · 2 canais · nada novo');
    r.esquecerChamadas();
    await avancar(a, 60000);
    assert.equal(await texto(a.pagina, '#status'), 'Última varredura há 4 min · 2 canais · nada novo');
    assert.deepEqual(r.nomesChamados(), []);
    await fechar(a);
  });
});

describe('toast', () => {
  it('one toast: the newest text, class and time win', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    const estado = () => a.pagina.evaluate(() => {
      const e = document.getElementById('aviso');
      return e.hidden ? null : [e.textContent, e.classList.contains('erro')];
    });
    await a.pagina.evaluate(() => aviso('falhou', true));
    assert.deepEqual(await estado(), ['falhou', true]);
    await avancar(a, 5999);
    assert.deepEqual(await estado(), ['falhou', true]);
    await avancar(a, 2);
    assert.equal(await estado(), null);

    await a.pagina.evaluate(() => aviso('falhou', true));
    await avancar(a, 1000);
    await a.pagina.evaluate(() => aviso('pronto'));
    assert.deepEqual(await estado(), ['pronto', false]);
    await avancar(a, 2499);
    assert.deepEqual(await estado(), ['pronto', false]);
    await avancar(a, 2);
    assert.equal(await estado(), null);
    await fechar(a);
  });
});

describe('remove button', () => {
  it('arms on the first click, acts on every click while armed, disarms after 3000 ms', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    await a.pagina.evaluate(() => {
      window.__acoes = 0;
      const b = botaoRemover(async () => {
        window.__acoes++;
      });
      b.id = 'remover-teste';
      document.getElementById('aba-alertas').append(b);
    });
    const ver = () =>
      a.pagina.evaluate(() => {
        const b = document.getElementById('remover-teste');
        return [b.textContent, b.className, window.__acoes];
      });
    assert.deepEqual(await ver(), ['Remover', 'sec perigo', 0]);
    await clicar(a, '#remover-teste');
    assert.deepEqual(await ver(), ['Confirmar?', 'sec perigo confirmar', 0]);
    await avancar(a, 2000);
    await clicar(a, '#remover-teste');
    assert.deepEqual(await ver(), ['Confirmar?', 'sec perigo confirmar', 1]);
    await clicar(a, '#remover-teste');
    assert.deepEqual(await ver(), ['Confirmar?', 'sec perigo confirmar', 2]);
    await avancar(a, 1001);
    assert.deepEqual(await ver(), ['Remover', 'sec perigo', 2]);
    await clicar(a, '#remover-teste');
    assert.deepEqual(await ver(), ['Confirmar?', 'sec perigo confirmar', 2]);
    await fechar(a);
  });
});

describe('tabs', () => {
  const casos = [
    { aba: 'monitores', chamadas: [['listar_monitores', {}], ['pesquisas', { monitorId: null }], ['buscas_dos_monitores', {}]] },
    { aba: 'canais', chamadas: [['listar_canais', {}]] },
    { aba: 'ajustes', chamadas: [['status', {}], ['ia_status', {}]] },
    { aba: 'alertas', chamadas: [['alertas', { limite: 200 }]] },
    { aba: 'alertas', chamadas: [['alertas', { limite: 200 }]], nota: 'the current tab reloads' },
  ];

  it('a click selects the tab, shows its panel alone and reloads it', async () => {
    const r = new Retaguarda();
    const a = await abrirPrincipal(ref.navegador, r);
    for (const c of casos) {
      r.esquecerChamadas();
      await clicar(a, `[data-aba="${c.aba}"]`);
      await esperar(() => r.chamadas.length >= c.chamadas.length, 'loader of ' + c.aba);
      assert.deepEqual(
        r.chamadas.map((x) => [x.nome, x.args]),
        c.chamadas,
        c.nota ?? c.aba,
      );
      const estado = await a.pagina.evaluate(() => ({
        selecionadas: [...document.querySelectorAll('[data-aba]')].map((b) => b.getAttribute('aria-selected')),
        visiveis: [...document.querySelectorAll('.aba')].filter((s) => !s.hidden).map((s) => s.id),
        atual: abaAtual,
      }));
      const ordem = ['alertas', 'monitores', 'canais', 'ajustes'];
      assert.deepEqual(estado, {
        selecionadas: ordem.map((n) => String(n === c.aba)),
        visiveis: ['aba-' + c.aba],
        atual: c.aba,
      });
    }
    await fechar(a);
  });

  it('the settings loader asks the AI state only after its status call succeeded', async () => {
    const r = new Retaguarda();
    const a = await abrirPrincipal(ref.navegador, r);
    r.falhar('status', 'banco indisponível');
    r.esquecerChamadas();
    await clicar(a, '[data-aba="ajustes"]');
    await assentar(a);
    assert.deepEqual(r.nomesChamados(), ['status']);
    assert.equal(await visivel(a.pagina, '#aviso'), false, 'a failing status shows no toast');
    await fechar(a);
  });
});

describe('start-up', () => {
  it('asks in order, fills the store boxes and subscribes', async () => {
    const r = new Retaguarda();
    const a = await abrirPrincipal(ref.navegador, r);
    assert.deepEqual(
      r.chamadas.map((c) => [c.nome, c.args]),
      [['lojas', {}], ['status', {}], ['alertas', { limite: 200 }], ['ia_status', {}]],
    );
    const caixas = await a.pagina.evaluate(() =>
      [...document.querySelectorAll('#lojas > label.check')].map((l) => {
        const i = l.firstChild;
        return [i.type, i.name, i.value, l.textContent];
      }),
    );
    assert.deepEqual(caixas, LOJAS.map((l) => ['checkbox', 'loja', l.slug, l.nome]));
    r.esquecerChamadas();
    await r.emitir('alertas-novos', 3);
    await esperar(() => r.nomesChamados().includes('alertas'), 'reload on alertas-novos');
    r.esquecerChamadas();
    await r.emitir('alertas-lidos', null);
    await esperar(() => r.nomesChamados().includes('alertas'), 'reload on alertas-lidos');
    assert.deepEqual(a.erros, []);
    await fechar(a);
  });

  // Each failing load shows in its own place and the start goes on; the events are heard whatever
  // the loads answered.
  const falhas = [
    { comando: 'lojas', toast: 'banco indisponível', onde: ['#lojas', 'Não consegui carregar as lojas: banco indisponível'] },
    { comando: 'status', toast: null, onde: ['#status', 'Não consegui ler o estado: banco indisponível'] },
    { comando: 'alertas', toast: 'banco indisponível', onde: ['#erro-alertas', 'Não consegui carregar os alertas: banco indisponível'] },
  ];
  for (const f of falhas) {
    it(`a failing ${f.comando} shows in its place and the start goes on`, async () => {
      const r = new Retaguarda({ alertas: [alerta({ id: 1, titulo: 'Barra' })], status: { ultima: atras(60), canais_ok: 1 } });
      r.falhar(f.comando, 'banco indisponível');
      const a = await abrirPagina(ref.navegador, r);
      await esperar(() => r.nomesChamados().includes('ia_status'), 'the whole start');
      await assentar(a);
      assert.deepEqual(r.nomesChamados(), ['lojas', 'status', 'alertas', 'ia_status']);
      const aviso = await a.pagina.evaluate(() => {
        const e = document.getElementById('aviso');
        return e.hidden ? null : [e.textContent, e.classList.contains('erro')];
      });
      assert.deepEqual(aviso, f.toast === null ? null : [f.toast, true]);
      const [seletor, textoDaFalha] = f.onde;
      assert.equal(await texto(a.pagina, seletor), textoDaFalha);
      assert.equal(await visivel(a.pagina, seletor), seletor !== '#lojas', 'the stores fail inside the closed dialog');
      // What did load is drawn.
      const lojas = await a.pagina.locator('#lojas input[name="loja"]').count();
      assert.equal(lojas, f.comando === 'lojas' ? 0 : LOJAS.length);
      assert.equal(await a.pagina.locator('#lista-nao-lidos > li').count(), f.comando === 'alertas' ? 0 : 1);
      assert.equal(await visivel(a.pagina, '#vazio-alertas'), false, 'no "no alert" over a failed load');
      // The pause changed from the tray reaches the header.
      r.status.pausado = true;
      await r.emitir('status', { ...r.statusDoVigia(), proxima: null });
      await assentar(a);
      assert.equal(await texto(a.pagina, '#btn-pausar'), 'Retomar');
      assert.equal(await texto(a.pagina, '#status'), 'Última varredura há 1 min · 1 canais · nada novo · pausado');
      // New alerts load the list again, now whole, and the failure's text goes.
      r.curar(f.comando);
      r.esquecerChamadas();
      await r.emitir('alertas-novos', 1);
      await esperar(() => r.nomesChamados().includes('alertas'), 'reload on alertas-novos');
      await assentar(a);
      assert.equal(await a.pagina.locator('#lista-nao-lidos > li').count(), 1);
      assert.equal(await visivel(a.pagina, '#erro-alertas'), false);
      await r.emitir('bandeja', false);
      await assentar(a);
      assert.match(await texto(a.pagina, '#aj-sair'), /^Sem ícone na bandeja/);
      assert.deepEqual(a.erros, []);
      await fechar(a);
    });
  }

  it('a save with the stores not loaded keeps the stores the monitor had', async () => {
    const r = new Retaguarda({ monitores: [monitor({ id: 4, nome: 'Fone', lojas: ['kabum', 'amazon'] })] });
    r.falhar('lojas', 'banco indisponível');
    const a = await abrirPagina(ref.navegador, r);
    await esperar(() => r.nomesChamados().includes('ia_status'), 'the whole start');
    await clicar(a, '[data-aba="monitores"]');
    await clicar(a, '#lista-monitores [data-acao="editar"]');
    await clicar(a, '#btn-salvar');
    assert.deepEqual(r.chamadasDe('salvar_monitor').map((c) => c.form.lojas), [['kabum', 'amazon']]);
    await fechar(a);
  });
});

describe('header buttons', () => {
  const casos = [
    { nome: 'before any status pause is asked', falhaStatus: true, status: {}, pedido: true, depois: ['definir_pausa', 'status'] },
    { nome: 'running watcher is paused', status: { pausado: false }, pedido: true, depois: ['definir_pausa', 'status'], botao: 'Retomar' },
    { nome: 'paused watcher is resumed', status: { pausado: true }, pedido: false, depois: ['definir_pausa', 'status'], botao: 'Pausar' },
    { nome: 'a refused pause redraws nothing', status: {}, falha: 'banco indisponível', pedido: true, depois: ['definir_pausa'], botao: 'Pausar' },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ status: c.status });
      if (c.falhaStatus) r.falhar('status', 'banco indisponível');
      const a = await abrirPagina(ref.navegador, r);
      await esperar(() => r.nomesChamados().includes('status'), 'status');
      await assentar(a);
      r.curar('status');
      if (c.falha) r.falhar('definir_pausa', c.falha);
      r.esquecerChamadas();
      await clicar(a, '#btn-pausar');
      await assentar(a);
      assert.deepEqual(r.nomesChamados(), c.depois);
      assert.deepEqual(r.chamadasDe('definir_pausa'), [{ pausado: c.pedido }]);
      if (c.botao) assert.equal(await texto(a.pagina, '#btn-pausar'), c.botao);
      if (c.falha) assert.equal(await texto(a.pagina, '#aviso'), c.falha);
      await fechar(a);
    });
  }

  it('scan now only asks for the scan; its course arrives as status events', async () => {
    const r = new Retaguarda({ status: { ultima: atras(60), canais_ok: 3 } });
    const a = await abrirPrincipal(ref.navegador, r);
    r.esquecerChamadas();
    await clicar(a, '#btn-escanear');
    assert.deepEqual(r.chamadas, [{ nome: 'escanear_agora', args: {} }]);
    await r.emitir('status', { ...r.status, rodando: true });
    await assentar(a);
    assert.equal(await texto(a.pagina, '#status'), 'Varrendo os canais…');
    assert.equal(await a.pagina.locator('#btn-escanear').isDisabled(), true);
    await fechar(a);
  });
});

describe('status events', () => {
  it('lay their fields over the full record, keeping what they do not carry', async () => {
    const r = new Retaguarda({ status: { banco: '/dados/zelvo.db', som: 'sino', iniciar_com_windows: true, intervalo_min: 5 } });
    const a = await abrirPrincipal(ref.navegador, r);
    const { banco, som, iniciar_com_windows, ...apenasStatus } = r.status;
    await r.emitir('status', { ...apenasStatus, pausado: true, ultima: atras(30), canais_ok: 4 });
    await assentar(a);
    const atual = await a.pagina.evaluate(() => statusAtual);
    assert.equal(atual.banco, '/dados/zelvo.db');
    assert.equal(atual.som, 'sino');
    assert.equal(atual.iniciar_com_windows, true);
    assert.equal(atual.pausado, true);
    assert.equal(await texto(a.pagina, '#status'), 'Última varredura há 30s · 4 canais · nada novo · pausado');
    await fechar(a);
  });

  const fins = [
    { aba: 'canais', recarrega: true },
    { aba: 'alertas', recarrega: false },
    { aba: 'ajustes', recarrega: false },
  ];
  for (const f of fins) {
    it(`the end of a scan on the ${f.aba} tab ${f.recarrega ? 'reloads' : 'does not reload'} the channels`, async () => {
      const r = new Retaguarda();
      const a = await abrirPrincipal(ref.navegador, r);
      if (f.aba !== 'alertas') await clicar(a, `[data-aba="${f.aba}"]`);
      await assentar(a);
      r.esquecerChamadas();
      await r.emitir('status', { ...r.status, rodando: false });
      await assentar(a);
      assert.deepEqual(r.chamadasDe('listar_canais'), [], 'a status that was not running does not count');
      await r.emitir('status', { ...r.status, rodando: true });
      await r.emitir('status', { ...r.status, rodando: false });
      await assentar(a);
      assert.equal(r.chamadasDe('listar_canais').length, f.recarrega ? 1 : 0);
      await fechar(a);
    });
  }
});

describe('the pop-up asks for the alerts', () => {
  for (const aba of ['ajustes', 'monitores', 'canais', 'alertas']) {
    it(`from the ${aba} tab the page turns to the alerts and reloads them`, async () => {
      const r = new Retaguarda();
      const a = await abrirPrincipal(ref.navegador, r);
      await clicar(a, `[data-aba="${aba}"]`);
      r.esquecerChamadas();
      await r.emitir('ver-alertas', null);
      await esperar(() => r.nomesChamados().includes('alertas'), 'alerts reloaded');
      const estado = await a.pagina.evaluate(() => ({
        atual: abaAtual,
        selecionada: document.querySelector('[aria-selected="true"]').getAttribute('data-aba'),
        visiveis: [...document.querySelectorAll('.aba')].filter((s) => !s.hidden).map((s) => s.id),
      }));
      assert.deepEqual(estado, { atual: 'alertas', selecionada: 'alertas', visiveis: ['aba-alertas'] });
      await fechar(a);
    });
  }
});

describe('status line wrapping', () => {
  // Every piece at once, from the window's smallest width to its default one.
  const longa = {
    rodando: false,
    pausado: false,
    ultima: atras(600),
    canais_ok: 128,
    busca_ativa: true,
    busca_ultima: atras(1500),
    falhas: [['@a', 'HTTP 429'], ['@b', 'HTTP 503'], ['@c', 'tempo esgotado']],
    novos_na_ultima: 12,
    proxima: atras(-120),
  };

  it('breaks only between the parts, never inside one', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    await a.pagina.evaluate((s) => desenharStatus(s), longa);
    let quebrou = false;
    for (let largura = 720; largura <= 980; largura += 10) {
      await a.pagina.setViewportSize({ width: largura, height: 700 });
      const lido = await a.pagina.evaluate(() => {
        const p = document.getElementById('status');
        const nos = [];
        const w = document.createTreeWalker(p, NodeFilter.SHOW_TEXT);
        while (w.nextNode()) nos.push(w.currentNode);
        const ponto = (i) => {
          let k = i;
          for (const n of nos) {
            if (k <= n.length) return [n, k];
            k -= n.length;
          }
          throw new Error('fora do texto');
        };
        const linhas = (inicio, fim) => {
          const r = document.createRange();
          r.setStart(...ponto(inicio));
          r.setEnd(...ponto(fim));
          return new Set([...r.getClientRects()].filter((x) => x.width > 0).map((x) => Math.round(x.top))).size;
        };
        const texto = p.textContent;
        const partidas = [];
        let inicio = 0;
        for (const parte of texto.split(' · ')) {
          if (linhas(inicio, inicio + parte.length) > 1) partidas.push(parte);
          inicio += parte.length + ' · '.length;
        }
        return { texto, partidas, linhas: linhas(0, texto.length) };
      });
      assert.equal(lido.texto, 'Última varredura há 10 min · 128 canais · lojas há 25 min · 3 com falha · 12 novo(s) · próxima em 2 min');
      assert.deepEqual(lido.partidas, [], `at ${largura}px`);
      if (lido.linhas > 1) quebrou = true;
    }
    assert.ok(quebrou, 'the line wraps at some of these widths');
    await fechar(a);
  });
});

describe('context menu', () => {
  // The engine's menu (Voltar, Avançar, Recarregar) stays only where text is typed.
  const casos = [
    { onde: '#status', menu: false },
    { onde: '#btn-escanear', menu: false },
    { onde: '[data-aba="canais"]', menu: false },
    { onde: '#novo-canal', menu: true, aba: 'canais' },
    { onde: '#aj-intervalo', menu: true, aba: 'ajustes' },
    { onde: '#aj-busca', menu: false, aba: 'ajustes' },
    { onde: '#nome', menu: true, dialogo: true },
    { onde: '#desconto_min_pct', menu: true, dialogo: true },
    { onde: '#ativo', menu: false, dialogo: true },
    { onde: '#dlg-titulo', menu: false, dialogo: true },
  ];
  it('none outside text fields; text fields keep theirs', async () => {
    const a = await abrirPrincipal(ref.navegador, new Retaguarda());
    await a.pagina.evaluate(() => {
      window.menus = [];
      window.addEventListener('contextmenu', (ev) => window.menus.push(ev.defaultPrevented));
    });
    for (const c of casos) {
      if (c.aba) await clicar(a, `[data-aba="${c.aba}"]`);
      if (c.dialogo) {
        await clicar(a, '[data-aba="monitores"]');
        await clicar(a, '#btn-novo-monitor');
      }
      await a.pagina.evaluate(() => (window.menus = []));
      await a.pagina.locator(c.onde).click({ button: 'right' });
      assert.deepEqual(await a.pagina.evaluate(() => window.menus), [!c.menu], c.onde);
      if (c.dialogo) await a.pagina.keyboard.press('Escape');
    }
    await fechar(a);
  });
});

describe('a reload after an internal failure', () => {
  const casos = [
    { pagina: 'index.html', aviso: null },
    { pagina: 'index.html#recarregada', aviso: ['A janela foi recarregada após uma falha interna', true] },
  ];
  for (const c of casos) {
    it(`${c.pagina} ${c.aviso ? 'says so' : 'says nothing'}`, async () => {
      const r = new Retaguarda();
      const a = await abrirPrincipal(ref.navegador, r, { pagina: c.pagina });
      const aviso = await a.pagina.evaluate(() => {
        const e = document.getElementById('aviso');
        return e.hidden ? null : [e.textContent, e.classList.contains('erro')];
      });
      assert.deepEqual(aviso, c.aviso);
      await fechar(a);
    });
  }
});

describe('a status answer older than an event', () => {
  it('the event that came while the call was on its way stands over the answer', async () => {
    const r = new Retaguarda({ status: { ultima: atras(60), canais_ok: 1 } });
    const a = await abrirPrincipal(ref.navegador, r);
    r.segurar('status');
    await clicar(a, '[data-aba="ajustes"]');
    await r.emitir('status', { ...r.statusDoVigia(), rodando: true });
    await assentar(a);
    r.soltar('status');
    await assentar(a);
    assert.equal(await texto(a.pagina, '#status'), 'Varrendo os canais…');
    assert.equal(await a.pagina.locator('#btn-escanear').isDisabled(), true);
    await fechar(a);
  });
});
