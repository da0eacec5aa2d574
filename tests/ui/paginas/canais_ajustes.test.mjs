// The channels and settings tabs: channel lines and actions, adding, the settings' values and the
// rules that put a refused change back.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { abrirPrincipal, assentar, atras, chamadasDaAcao, clicar, fechar, usarNavegador } from '../apoio/navegador.mjs';
import { Retaguarda, canal } from '../apoio/retaguarda.mjs';

const ref = usarNavegador(before, after);

async function abrirAba(r, aba) {
  const a = await abrirPrincipal(ref.navegador, r);
  await clicar(a, `[data-aba="${aba}"]`);
  await assentar(a);
  return a;
}

function avisoAtual(pagina) {
  return pagina.evaluate(() => {
    const e = document.getElementById('aviso');
    return e.hidden ? null : [e.textContent, e.classList.contains('erro')];
  });
}

describe('channel lines', () => {
  const casos = [
    { c: { nome: 'nunca_lido' }, esperado: { classe: 'item', meta: 'ainda não lido', chip: null, erro: null, ativo: true } },
    { c: { nome: 'sem_post', ultima_leitura: atras(300) }, esperado: { meta: 'lido há 5 min · último post —' } },
    { c: { nome: 'com_post', ultima_leitura: atras(300), ultimo_post: 1234 }, esperado: { meta: 'lido há 5 min · último post 1234' } },
    {
      c: { nome: 'descansando', ultima_leitura: atras(60), ultimo_post: 5, descanso_ate: atras(-3600) },
      esperado: { meta: 'lido há 1 min · último post 5 descansando até 01/03, 10:00', chip: [' descansando até 01/03, 10:00', 'chip ruim'] },
    },
    { c: { nome: 'ja_descansou', ultima_leitura: atras(60), ultimo_post: 5, descanso_ate: atras(1) }, esperado: { meta: 'lido há 1 min · último post 5' } },
    { c: { nome: 'com_erro', ultimo_erro: 'HTTP 429 em t.me' }, esperado: { erro: 'HTTP 429 em t.me' } },
    { c: { nome: 'erro_vazio', ultimo_erro: '' }, esperado: { erro: null } },
    { c: { nome: 'desligado', ativo: false }, esperado: { classe: 'item inativo', ativo: false } },
  ];
  it('name, reading line, rest chip, error line and box', async () => {
    const r = new Retaguarda({ canais: casos.map((x) => canal(x.c)) });
    const a = await abrirAba(r, 'canais');
    for (const x of casos) {
      const lido = await a.pagina.evaluate((nome) => {
        const li = [...document.querySelectorAll('#lista-canais > li')].find((e) => e.querySelector('.nome').textContent === '@' + nome);
        const chip = li.querySelector('.chip');
        const erro = li.querySelector('.meta.erro');
        return {
          classe: li.className,
          meta: li.querySelector('.corpo > .meta').textContent,
          chip: chip ? [chip.textContent, chip.className] : null,
          erro: erro ? erro.textContent : null,
          ativo: li.querySelector('.acoes input[type="checkbox"]').checked,
          acoes: [...li.querySelector('.acoes').children].map((e) => e.textContent),
        };
      }, x.c.nome);
      const { acoes, ...resto } = lido;
      assert.deepEqual(resto, { classe: 'item', meta: resto.meta, chip: null, erro: null, ativo: true, ...x.esperado }, x.c.nome);
      assert.deepEqual(acoes, ['Ativo', 'Abrir', 'Remover']);
    }
    await fechar(a);
  });

  const acoes = [
    {
      nome: 'switching off reloads the list',
      agir: (p) => p.locator('#lista-canais input[type="checkbox"]').uncheck(),
      chamadas: [['ativar_canal', { nome: 'promocoes', ativo: false }], ['listar_canais', {}]],
    },
    {
      nome: 'a refused switch keeps the box and does not reload',
      falha: ['ativar_canal', 'banco indisponível'],
      // A click, not uncheck(): the refused box goes back by itself, maybe before uncheck() looks.
      agir: (p) => p.locator('#lista-canais input[type="checkbox"]').click(),
      chamadas: [['ativar_canal', { nome: 'promocoes', ativo: false }]],
      toast: ['banco indisponível', true],
    },
    {
      nome: 'open asks for the public preview address',
      agir: (p) => p.getByRole('button', { name: 'Abrir' }).click(),
      chamadas: [['abrir_link', { url: 'https://t.me/s/promocoes' }]],
    },
    {
      nome: 'the armed remove button removes and reloads',
      agir: async (p) => {
        await p.getByRole('button', { name: 'Remover' }).click();
        await p.getByRole('button', { name: 'Confirmar?' }).click();
      },
      chamadas: [['remover_canal', { nome: 'promocoes' }], ['listar_canais', {}]],
      restam: 0,
    },
    {
      nome: 'a refused removal leaves the channel',
      falha: ['remover_canal', 'banco: disk I/O error'],
      agir: async (p) => {
        await p.getByRole('button', { name: 'Remover' }).click();
        await p.getByRole('button', { name: 'Confirmar?' }).click();
      },
      chamadas: [['remover_canal', { nome: 'promocoes' }]],
      toast: ['banco: disk I/O error', true],
    },
  ];
  for (const c of acoes) {
    it(c.nome, async () => {
      const r = new Retaguarda({ canais: [canal()] });
      const a = await abrirAba(r, 'canais');
      assert.deepEqual(await chamadasDaAcao(a, c), c.chamadas);
      if (c.toast) assert.deepEqual(await avisoAtual(a.pagina), c.toast);
      assert.equal(await a.pagina.locator('#lista-canais > li').count(), c.restam ?? 1);
      if (c.restam !== 0) {
        // A refused switch is put back; an accepted one shows the list reloaded.
        const marcado = await a.pagina.locator('#lista-canais input[type="checkbox"]').isChecked();
        assert.equal(marcado, c.falha?.[0] === 'ativar_canal' || !c.chamadas.some(([n]) => n === 'ativar_canal'));
      }
      await fechar(a);
    });
  }
});

describe('adding a channel', () => {
  const casos = [
    {
      nome: 'sent as typed; the toast uses the answered name',
      digitado: '  @Promocoes_BR ',
      chamadas: [['adicionar_canal', { nome: '  @Promocoes_BR ' }], ['listar_canais', {}]],
      toast: ['@promocoes_br adicionado', false],
      campo: '',
    },
    {
      nome: 'a channel link',
      digitado: 'https://t.me/s/ofertas_dia',
      chamadas: [['adicionar_canal', { nome: 'https://t.me/s/ofertas_dia' }], ['listar_canais', {}]],
      toast: ['@ofertas_dia adicionado', false],
      campo: '',
    },
    {
      nome: 'spaces only are sent and the refusal shown; the field keeps its text',
      digitado: '   ',
      chamadas: [['adicionar_canal', { nome: '   ' }]],
      toast: ['"   " não é um canal público do Telegram', true],
      campo: '   ',
    },
    // In Portuguese: the engine's own check (its English bubble) never runs.
    { nome: 'an empty field is refused by the page itself', digitado: '', chamadas: [], toast: ['Digite o canal: @nome ou t.me/nome', true], campo: '' },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda();
      const a = await abrirAba(r, 'canais');
      await a.pagina.evaluate(() => {
        window.invalidos = [];
        document.addEventListener('invalid', (ev) => window.invalidos.push(ev.target.id), true);
      });
      r.esquecerChamadas();
      await a.pagina.fill('#novo-canal', c.digitado);
      await a.pagina.press('#novo-canal', 'Enter');
      await assentar(a);
      assert.deepEqual(r.chamadas.map((x) => [x.nome, x.args]), c.chamadas);
      assert.deepEqual(await avisoAtual(a.pagina), c.toast);
      assert.equal(await a.pagina.inputValue('#novo-canal'), c.campo);
      assert.deepEqual(await a.pagina.evaluate(() => window.invalidos), [], "no field went to the engine's check");
      await fechar(a);
    });
  }
});

function lerAjustes(pagina) {
  return pagina.evaluate(() => {
    const e = (id) => document.getElementById(id);
    return {
      inicio: e('aj-windows').checked,
      intervalo: e('aj-intervalo').value,
      banco: e('aj-banco').textContent,
      som: e('aj-som').value,
      busca: e('aj-busca').checked,
      buscaInt: e('aj-busca-int').value,
    };
  });
}

describe('settings', () => {
  it('filled from a fresh status; zero intervals show their defaults', async () => {
    const r = new Retaguarda({
      status: { iniciar_com_windows: true, intervalo_min: 0, banco: '/var/zelvo.db', som: 'sino', busca_ativa: true, busca_intervalo_min: 0 },
    });
    const a = await abrirAba(r, 'ajustes');
    assert.deepEqual(await lerAjustes(a.pagina), { inicio: true, intervalo: '2', banco: '/var/zelvo.db', som: 'sino', busca: true, buscaInt: '30' });
    await fechar(a);
  });

  it('the help line tells how to quit, with a tray and without one, and follows the tray', async () => {
    const COM = 'Fechar a janela não encerra o app: ele continua na bandeja. Para sair, use o menu do ícone.';
    const SEM =
      'Sem ícone na bandeja, fechar a janela só a minimiza. Para sair, tecle Ctrl+Q ou escolha Sair no menu do aplicativo no painel.';
    const ajuda = (p) => p.evaluate(() => document.getElementById('aj-sair').textContent);
    for (const [bandeja, texto, depois, textoDepois] of [
      [true, COM, false, SEM],
      [false, SEM, true, COM],
    ]) {
      const r = new Retaguarda({ status: { bandeja } });
      const a = await abrirAba(r, 'ajustes');
      assert.equal(await ajuda(a.pagina), texto, `bandeja ${bandeja}`);
      await r.emitir('bandeja', depois);
      assert.equal(await ajuda(a.pagina), textoDepois, `bandeja ${bandeja}, depois ${depois}`);
      assert.deepEqual(a.erros, []);
      await fechar(a);
    }
  });

  const ESTADO = { iniciar_com_windows: false, intervalo_min: 7, som: 'plim', busca_ativa: true, busca_intervalo_min: 30 };
  const mudarNumero = async (p, sel, valor) => {
    await p.fill(sel, valor);
    await p.locator(sel).blur();
  };
  const casos = [
    {
      nome: 'start with the system switched on',
      agir: (p) => p.locator('#aj-windows').click(),
      chamadas: [['definir_inicio_windows', { ligado: true }]],
      toast: ['Vai iniciar com o sistema', false],
      campos: { inicio: true },
    },
    {
      nome: 'start with the system: the answer sets the box',
      responder: (r) => {
        r.comandos.definir_inicio_windows = () => false;
      },
      agir: (p) => p.locator('#aj-windows').click(),
      chamadas: [['definir_inicio_windows', { ligado: true }]],
      toast: ['Não inicia mais com o sistema', false],
      campos: { inicio: false },
    },
    {
      nome: 'start with the system refused flips the box back',
      falha: ['definir_inicio_windows', 'não consegui gravar a entrada de início automático'],
      agir: (p) => p.locator('#aj-windows').click(),
      chamadas: [['definir_inicio_windows', { ligado: true }]],
      toast: ['não consegui gravar a entrada de início automático', true],
      campos: { inicio: false },
    },
    {
      nome: 'interval accepted',
      agir: (p) => mudarNumero(p, '#aj-intervalo', '60'),
      chamadas: [['definir_intervalo', { minutos: 60 }]],
      toast: ['Varrendo a cada 60 min', false],
      campos: { intervalo: '60' },
    },
    {
      nome: 'interval 0 refused: the last known interval returns',
      agir: (p) => mudarNumero(p, '#aj-intervalo', '0'),
      chamadas: [['definir_intervalo', { minutos: 0 }]],
      toast: ['intervalo: use de 1 a 60 minutos', true],
      campos: { intervalo: '7' },
    },
    {
      nome: 'interval 61 refused',
      agir: (p) => mudarNumero(p, '#aj-intervalo', '61'),
      chamadas: [['definir_intervalo', { minutos: 61 }]],
      toast: ['intervalo: use de 1 a 60 minutos', true],
      campos: { intervalo: '7' },
    },
    {
      nome: 'an empty interval is sent as 0 and gets the range message',
      agir: (p) => mudarNumero(p, '#aj-intervalo', ''),
      chamadas: [['definir_intervalo', { minutos: 0 }]],
      toast: ['intervalo: use de 1 a 60 minutos', true],
      campos: { intervalo: '7' },
    },
    {
      nome: 'sound "Sem som" stores nenhum and shows the test pop-up',
      agir: (p) => p.selectOption('#aj-som', 'nenhum'),
      chamadas: [['definir_som', { som: 'nenhum' }], ['testar_alerta', {}]],
      toast: null,
      campos: { som: 'nenhum' },
    },
    {
      nome: 'a refused sound is not tested and goes back to the stored one',
      falha: ['definir_som', 'banco indisponível'],
      agir: (p) => p.selectOption('#aj-som', 'sino'),
      chamadas: [['definir_som', { som: 'sino' }], ['status', {}]],
      toast: ['banco indisponível', true],
      campos: {},
    },
    {
      nome: 'test alert',
      agir: (p) => p.locator('#aj-testar').click(),
      chamadas: [['testar_alerta', {}]],
      toast: null,
      campos: {},
    },
    {
      nome: 'store search switched off sends both controls',
      agir: (p) => p.locator('#aj-busca').click(),
      chamadas: [['definir_busca_lojas', { ligada: false, intervaloMin: 30 }]],
      toast: ['Busca nas lojas desligada', false],
      campos: { busca: false },
    },
    {
      nome: 'store search interval changed while on',
      agir: (p) => mudarNumero(p, '#aj-busca-int', '45'),
      chamadas: [['definir_busca_lojas', { ligada: true, intervaloMin: 45 }]],
      toast: ['Buscando nas lojas a cada 45 min', false],
      campos: { buscaInt: '45' },
    },
    {
      nome: 'an interval of 10 is refused even with the search off; both controls return',
      agir: async (p) => {
        await p.locator('#aj-busca').click();
        await mudarNumero(p, '#aj-busca-int', '10');
      },
      chamadas: [['definir_busca_lojas', { ligada: false, intervaloMin: 30 }], ['definir_busca_lojas', { ligada: false, intervaloMin: 10 }], ['status', {}]],
      toast: ['intervalo da busca: use de 15 a 1440 minutos', true],
      campos: { busca: false, buscaInt: '30' },
    },
  ];
  for (const c of casos) {
    it(c.nome, async () => {
      const r = new Retaguarda({ status: ESTADO });
      if (c.responder) c.responder(r);
      const a = await abrirAba(r, 'ajustes');
      const antes = await lerAjustes(a.pagina);
      assert.deepEqual(await chamadasDaAcao(a, c), c.chamadas);
      assert.deepEqual(await avisoAtual(a.pagina), c.toast);
      assert.deepEqual(await lerAjustes(a.pagina), { ...antes, ...c.campos });
      assert.deepEqual(a.erros, []);
      await fechar(a);
    });
  }

  it('a failing status keeps the controls as they were and skips the AI refresh', async () => {
    const r = new Retaguarda({ status: ESTADO });
    const a = await abrirAba(r, 'ajustes');
    const antes = await lerAjustes(a.pagina);
    r.status = { ...r.status, intervalo_min: 9 };
    r.falhar('status', 'banco indisponível');
    r.esquecerChamadas();
    await clicar(a, '[data-aba="ajustes"]');
    assert.deepEqual(r.nomesChamados(), ['status']);
    assert.deepEqual(await lerAjustes(a.pagina), antes);
    assert.equal(await avisoAtual(a.pagina), null);
    await fechar(a);
  });
});


