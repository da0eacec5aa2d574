// Checks of the six files as they are embedded, without a browser.
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { UI } from './apoio/caminhos.mjs';

const ler = (nome) => readFileSync(join(UI, nome), 'utf8');
const PAGINAS = ['index.html', 'alerta.html'];

// The opening tags of a page with their attributes; the pages are plain enough for this reading.
function tags(html) {
  const saida = [];
  const semComentarios = html.replace(/<!--[\s\S]*?-->/g, '');
  for (const m of semComentarios.matchAll(/<([a-zA-Z][a-zA-Z0-9-]*)((?:\s+[^\s=>/]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))?)*)\s*\/?>/g)) {
    const atributos = {};
    for (const a of m[2].matchAll(/([^\s=>/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g)) {
      atributos[a[1].toLowerCase()] = a[2] ?? a[3] ?? a[4] ?? '';
    }
    saida.push({ nome: m[1].toLowerCase(), atributos, indice: m.index });
  }
  return saida;
}

function textoVisivel(html) {
  return html
    .replace(/<!--[\s\S]*?-->/g, '')
    .replace(/<[^>]+>/g, ' ')
    .replace(/\s+/g, ' ');
}

describe('pages hold nothing the policy refuses', () => {
  for (const nome of PAGINAS) {
    it(nome, () => {
      const html = ler(nome);
      const todas = tags(html);
      assert.ok(todas.length > 5);
      for (const t of todas) {
        assert.notEqual(t.nome, 'style', nome + ': style element');
        assert.notEqual(t.nome, 'iframe', nome + ': iframe');
        for (const [a, v] of Object.entries(t.atributos)) {
          assert.ok(!/^on/.test(a), `${nome}: handler attribute ${a} on <${t.nome}>`);
          assert.notEqual(a, 'style', `${nome}: style attribute on <${t.nome}>`);
          if (['href', 'src', 'action', 'formaction', 'srcset', 'poster', 'data'].includes(a)) {
            assert.match(v, /^[a-z]+\.(css|js)$/, `${nome}: <${t.nome} ${a}="${v}"> is not one of the embedded files`);
          }
        }
      }
      // Every script is external and empty.
      for (const m of html.matchAll(/<script\b([^>]*)>([\s\S]*?)<\/script>/g)) {
        assert.match(m[1], /\ssrc="[a-z]+\.js"/, nome + ': inline script');
        assert.equal(m[2].trim(), '', nome + ': script with a body');
        assert.doesNotMatch(m[1], /\b(type="module"|defer|async)\b/, nome + ': script must be ordinary');
      }
      assert.doesNotMatch(html, /https?:|\/\/[a-z]/i, nome + ': outside address');
    });
  }
});

describe('each page loads exactly its own files, in order', () => {
  const casos = [
    { nome: 'index.html', estilos: ['style.css'], script: 'app.js', titulo: 'Zelvo' },
    { nome: 'alerta.html', estilos: ['style.css', 'alerta.css'], script: 'alerta.js', titulo: 'Zelvo — alerta' },
  ];
  for (const c of casos) {
    it(c.nome, () => {
      const html = ler(c.nome);
      assert.match(html, /^<!DOCTYPE html>\s*<html lang="pt-BR">/);
      assert.match(html, /<meta charset="utf-8">/);
      assert.match(html, new RegExp('<title>' + c.titulo + '</title>'));
      const todas = tags(html);
      const links = todas.filter((t) => t.nome === 'link').map((t) => [t.atributos.rel, t.atributos.href]);
      assert.deepEqual(links, c.estilos.map((e) => ['stylesheet', e]));
      const scripts = todas.filter((t) => t.nome === 'script').map((t) => t.atributos.src);
      assert.deepEqual(scripts, [c.script]);
      // The script is the body's last element.
      assert.match(html, new RegExp('<script src="' + c.script.replace('.', '\\.') + '"></script>\\s*</body>\\s*</html>\\s*$'));
    });
  }

  it('the folder holds the six files and nothing else', () => {
    assert.deepEqual(readdirSync(UI).sort(), ['alerta.css', 'alerta.html', 'alerta.js', 'app.js', 'index.html', 'style.css']);
  });
});

const IDS_PRINCIPAL = [
  'status', 'btn-pausar', 'btn-escanear', 'badge', 'aba-alertas', 'aba-monitores', 'aba-canais', 'aba-ajustes',
  'dlg-monitor', 'form-monitor', 'aviso',
  'btn-vistos', 'grupo-nao-lidos', 'n-nao-lidos', 'lista-nao-lidos', 'grupo-lidos', 'n-lidos', 'lista-lidos', 'vazio-alertas',
  'btn-novo-monitor', 'lista-monitores', 'vazio-monitores', 'dlg-titulo', 'id', 'nome', 'tipo', 'algum', 'todos', 'nenhum',
  'preco_max', 'desconto_min_pct', 'buscar_lojas', 'busca', 'previa-busca', 'btn-ia', 'ia-estado', 'ia-resultado',
  'cupom_min_reais', 'cupom_min_pct', 'avisar_horario_marcado', 'lojas', 'nota', 'ativo', 'erro-monitor', 'btn-cancelar',
  'btn-salvar',
  'form-canal', 'novo-canal', 'lista-canais', 'aj-windows', 'aj-intervalo', 'aj-som', 'aj-testar', 'aj-banco', 'aj-busca',
  'aj-busca-int', 'ia-situacao', 'ia-instalar', 'ia-conectar', 'ia-verificar', 'ia-ativa',
];
const IDS_POPUP = ['fechar', 'itens', 'mais', 'tempo'];

describe('every element id the scripts look up exists exactly once', () => {
  for (const [nome, ids] of [['index.html', IDS_PRINCIPAL], ['alerta.html', IDS_POPUP]]) {
    it(nome, () => {
      const contagem = new Map();
      for (const t of tags(ler(nome))) {
        if (t.atributos.id !== undefined) contagem.set(t.atributos.id, (contagem.get(t.atributos.id) || 0) + 1);
      }
      for (const id of ids) assert.equal(contagem.get(id), 1, `${nome}: id ${id}`);
      for (const [id, n] of contagem) assert.equal(n, 1, `${nome}: id ${id} repeated`);
    });
  }

  it('the four tabs and their panels', () => {
    const todas = tags(ler('index.html'));
    const abas = todas.filter((t) => t.atributos['data-aba'] !== undefined);
    assert.deepEqual(
      abas.map((t) => [t.nome, t.atributos['data-aba'], t.atributos.role, t.atributos['aria-selected'], t.atributos.type]),
      [
        ['button', 'alertas', 'tab', 'true', undefined],
        ['button', 'monitores', 'tab', 'false', undefined],
        ['button', 'canais', 'tab', 'false', undefined],
        ['button', 'ajustes', 'tab', 'false', undefined],
      ],
    );
    const paineis = todas.filter((t) => t.atributos.class === 'aba');
    assert.deepEqual(
      paineis.map((t) => [t.nome, t.atributos.id, t.atributos.role, t.atributos.hidden !== undefined]),
      [
        ['section', 'aba-alertas', 'tabpanel', false],
        ['section', 'aba-monitores', 'tabpanel', true],
        ['section', 'aba-canais', 'tabpanel', true],
        ['section', 'aba-ajustes', 'tabpanel', true],
      ],
    );
  });

  it('the kind is two radios named tipo inside the field set that carries the id', () => {
    const html = ler('index.html');
    const conjunto = /<fieldset id="tipo" class="tipo">([\s\S]*?)<\/fieldset>/.exec(html);
    assert.ok(conjunto);
    const radios = tags(conjunto[1]).filter((t) => t.nome === 'input');
    assert.deepEqual(
      radios.map((t) => [t.atributos.type, t.atributos.name, t.atributos.value, t.atributos.checked !== undefined]),
      [
        ['radio', 'tipo', 'produto', true],
        ['radio', 'tipo', 'cupom', false],
      ],
    );
  });

  it('form limits as the dialog table sets them', () => {
    const porId = new Map(tags(ler('index.html')).filter((t) => t.atributos.id).map((t) => [t.atributos.id, t.atributos]));
    const casos = [
      ['nome', { type: 'text', required: '', maxlength: '80', placeholder: 'Barra de porta Domyos' }],
      ['busca', { type: 'text', maxlength: '100', placeholder: 'vazio = usa os termos' }],
      ['nota', { type: 'text', maxlength: '200', placeholder: 'opcional' }],
      ['desconto_min_pct', { type: 'number', min: '1', max: '99', step: '1' }],
      ['cupom_min_pct', { type: 'number', min: '1', max: '99', step: '1' }],
      ['preco_max', { type: 'text', inputmode: 'decimal', placeholder: '239,90' }],
      ['cupom_min_reais', { type: 'text', inputmode: 'decimal', placeholder: '100' }],
      ['aj-intervalo', { type: 'number', min: '1', max: '60', step: '1' }],
      ['aj-busca-int', { type: 'number', min: '15', max: '1440', step: '5' }],
      ['novo-canal', { type: 'text', required: '', autocomplete: 'off', placeholder: '@canal ou t.me/canal' }],
      ['id', { type: 'hidden', value: '0' }],
      ['buscar_lojas', { type: 'checkbox', checked: '' }],
      ['avisar_horario_marcado', { type: 'checkbox', checked: '' }],
      ['ativo', { type: 'checkbox', checked: '' }],
      ['ia-ativa', { type: 'checkbox', disabled: '' }],
      ['form-monitor', { method: 'dialog' }],
      ['erro-monitor', { class: 'erro', role: 'alert', hidden: '' }],
      ['status', { class: 'status', 'aria-live': 'polite' }],
      ['aviso', { class: 'aviso', role: 'status', hidden: '' }],
      ['badge', { class: 'badge', hidden: '' }],
    ];
    for (const [id, esperado] of casos) {
      const a = porId.get(id);
      for (const [k, v] of Object.entries(esperado)) assert.equal(a[k], v, `#${id} ${k}`);
    }
    for (const id of ['desconto_min_pct', 'cupom_min_pct', 'aj-intervalo', 'aj-busca-int']) {
      assert.equal(porId.get(id).placeholder, undefined, `#${id} carries no placeholder`);
    }
  });
});

describe('fixed texts', () => {
  const casos = {
    'index.html': [
      'Iniciando…', 'Pausar', 'Escanear agora', 'Alertas', 'Monitores', 'Canais', 'Ajustes', 'Marcar todos como lidos',
      'Não lidos', 'Lidos',
      'Nenhum alerta ainda. Quando um monitor bater, ele aparece aqui e num pop-up no canto da tela.',
      'Novo monitor', 'Nenhum monitor. Crie um para dizer o que procurar e a partir de que preço avisar.',
      'Nome', 'Tipo', 'Produto', 'Cupom', 'Pelo menos um destes', 'Todos estes', 'Nenhum destes',
      'Separe por vírgula. game casa o começo da palavra (games, gamer); tv! só a palavra inteira; re:… é expressão regular. Acentos e maiúsculas não importam.',
      'Preço máximo (R$)', 'Desconto mínimo (%)', 'Buscar também nas lojas (Amazon, Mercado Livre, Magalu… via Pelando)',
      'Buscar por', 'Pesquisar preço-alvo com IA', 'Usa o Claude Code da sua assinatura; leva alguns minutos.',
      'Cupom de pelo menos (R$)', 'ou de pelo menos (%)', 'Avisar cupons com horário marcado',
      'Lojas (nenhuma marcada = qualquer loja)', 'Nota', 'Ativo', 'Cancelar', 'Salvar',
      'Canais do Telegram', 'Adicionar',
      'Só canais públicos (que abrem em t.me/s/nome). Grupos privados e links de convite não são lidos.',
      'Iniciar com o sistema (minimizado na bandeja)', 'Varrer a cada', 'minutos', 'Som do alerta', 'Plim', 'Sino', 'Sem som',
      'Testar alerta',
      'Fechar a janela não encerra o app: ele continua na bandeja. Para sair, use o menu do ícone.', 'Banco de dados:',
      'Busca nas lojas',
      'Além dos canais, procura o produto de cada monitor nas ofertas do Pelando, que reúne Amazon, Mercado Livre, Magalu, Shopee, KaBuM e outras. Grátis e sem IA. As lojas em si não são consultadas direto: elas proíbem robôs ou só liberam por API de parceiro.',
      'Buscar nas lojas', 'Buscar a cada', 'Pesquisa de preço com IA', 'opcional',
      'Sugere um preço-alvo pesquisando o histórico de preço na web, com as fontes. Usa o Claude Code com uma assinatura do Claude (Pro ou Max). Sem isso, o resto do app funciona normalmente: você digita o preço-alvo.',
      'Verificando…', 'Como instalar o Claude Code', 'Conectar ao Claude', 'Verificar de novo',
      'Usar pesquisa com IA nos monitores',
    ],
    'alerta.html': ['Zelvo encontrou', '✕'],
    'app.js': [
      'Varrendo os canais…', 'Primeira varredura em instantes', 'Nenhum canal cadastrado: adicione na aba Canais',
      'Última varredura ', ' com falha', ' novo(s)', ' · nada novo', ' · pausado', ' · próxima ', 'Retomar',
      'Confirmar?', 'Remover', 'Marcar como lido', 'Abrir oferta', 'Ver post', 'Texto do post', 'Editar monitor #',
      'Só os canais do Telegram.', 'A busca nas lojas está desligada em Ajustes.', 'Preencha os termos.', 'Monitor salvo',
      'alvo pesquisado pela IA em ', 'Não consegui verificar: ', 'Claude Code não está instalado neste computador.',
      'Claude Code instalado, mas sem login.', 'conta de API (cobrada por uso)',
      '🔒 Requer assinatura do Claude: conecte e ative em Ajustes.',
      'Termine o login na janela que abriu e no navegador; depois clique em Verificar de novo.',
      'Dê um nome ao monitor primeiro', 'Pesquisa gravada. Confira as fontes antes de usar o alvo.',
      'Alvo preenchido: salve o monitor para gravar', 'ainda não lido', ' descansando até ', 'Vai iniciar com o sistema',
      'Não inicia mais com o sistema', 'Busca nas lojas desligada',
      'Sem ícone na bandeja, fechar a janela só a minimiza. Para sair, tecle Ctrl+Q ou escolha Sair no menu do aplicativo no painel.', '/en/docs/claude-code/setup', 'https://t.me/s/',
    ],
    'alerta.js': ['+1 alerta — ver todos', ' alertas — ver todos', 'Abrir oferta'],
  };
  for (const [nome, textos] of Object.entries(casos)) {
    it(nome, () => {
      const conteudo = nome.endsWith('.html') ? textoVisivel(ler(nome)) : ler(nome);
      for (const t of textos) assert.ok(conteudo.includes(t), `${nome}: "${t}"`);
    });
  }

  it('no user-facing text names an operating system the program does not run on', () => {
    for (const nome of ['index.html', 'alerta.html']) assert.doesNotMatch(textoVisivel(ler(nome)), /Windows/);
    for (const nome of ['app.js', 'alerta.js']) {
      for (const m of ler(nome).matchAll(/'([^'\\]|\\.)*'/g)) {
        if (/Windows/.test(m[0])) assert.match(m[0], /^'(definir_inicio_windows|iniciar_com_windows)'$/, nome + ': ' + m[0]);
      }
    }
  });
});

describe('scripts build the page from text only', () => {
  for (const nome of ['app.js', 'alerta.js']) {
    it(nome, () => {
      const js = ler(nome);
      assert.match(js, /^'use strict';/);
      for (const proibido of [
        /innerHTML/, /outerHTML/, /insertAdjacentHTML/, /document\.write/, /\beval\(/, /new Function/, /srcdoc/,
        /setAttribute\(\s*['"](href|src|style|on)/, /\.href\s*=/, /\.src\s*=/, /\.style\.(?!setProperty\('--duracao')/,
        /\bimport\s*\(/, /\bfetch\(/, /XMLHttpRequest/, /WebSocket/,
      ]) {
        assert.doesNotMatch(js, proibido, nome + ' ' + proibido);
      }
      // The pages talk to the back end only through the bridge's two functions.
      assert.match(js, /__ZELVO__/);
      assert.doesNotMatch(js, /webkit\.messageHandlers/);
    });
  }
});

describe('style sheets', () => {
  it('the palette in light and dark, declared once each', () => {
    const css = ler('style.css');
    const paleta = {
      '--fundo': ['#f6f7f7', '#141817'], '--cartao': ['#ffffff', '#1c2221'], '--texto': ['#1c2321', '#e6ebe9'],
      '--suave': ['#5f6b68', '#9aa6a3'], '--borda': ['#dfe4e2', '#2e3836'], '--marca': ['#0f766e', '#2bb3a6'],
      '--marca-forte': ['#0b5c56', '#5fd0c4'], '--marca-fundo': ['#e3f3f1', '#173230'], '--perigo': ['#b42318', '#f97066'],
      '--novo': ['#fff7e0', '#2b2717'],
    };
    const escuro = css.slice(css.indexOf('@media (prefers-color-scheme: dark)'));
    const claro = css.slice(0, css.indexOf('@media (prefers-color-scheme: dark)'));
    for (const [nome, [c, e]] of Object.entries(paleta)) {
      assert.ok(claro.includes(`${nome}: ${c};`), nome + ' light');
      assert.ok(escuro.includes(`${nome}: ${e};`), nome + ' dark');
    }
    assert.match(css, /color-scheme: light dark/);
  });

  it('text is set in the desktop\'s own faces: sans-serif, and monospace for code', () => {
    const familias = ['style.css', 'alerta.css'].flatMap((nome) =>
      [...ler(nome).matchAll(/font-family:\s*([^;]+);/g)].map((m) => nome + ': ' + m[1].trim()),
    );
    assert.deepEqual(familias, ['style.css: sans-serif', 'style.css: monospace']);
  });

  it('no sheet loads anything from outside', () => {
    for (const nome of ['style.css', 'alerta.css']) {
      assert.doesNotMatch(ler(nome), /@import|url\(/, nome);
      assert.doesNotMatch(ler(nome), /@media[^{]*(max|min)-width/, nome + ' has no breakpoints');
    }
  });
});
