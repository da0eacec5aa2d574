'use strict';

// The desktop program injects its script interface before this file runs.
const zelvo = window.__ZELVO__;

function invoke(comando, args) {
  return zelvo.core.invoke(comando, args === undefined ? {} : args);
}

function listen(evento, tratador) {
  return zelvo.event.listen(evento, tratador);
}

// ---------------------------------------------------------------------------
// Frame: shared helpers and page state

let abaAtual = 'alertas';
let statusAtual = null;
let lojas = [];
let avisoTimer = null;
const brl = new Intl.NumberFormat('pt-BR', { style: 'currency', currency: 'BRL' });
const fmtHora = new Intl.DateTimeFormat('pt-BR', {
  day: '2-digit',
  month: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
});

function $(seletor) {
  return document.querySelector(seletor);
}

function el(tag, props, ...filhos) {
  const e = document.createElement(tag);
  for (const [nome, valor] of Object.entries(props || {})) {
    if (valor === undefined || valor === null || valor === false) continue;
    if (nome === 'class') e.className = valor;
    else if (nome === 'text') e.textContent = valor;
    else if (nome.startsWith('on')) e.addEventListener(nome.slice(2), valor);
    else e.setAttribute(nome, valor === true ? '' : valor);
  }
  for (const f of filhos.flat()) {
    if (f === null || f === undefined || f === false) continue;
    e.append(f);
  }
  return e;
}

// A command's failure is a plain text that `chamar` has already shown; anything else is a fault of
// this script and must stay visible as an uncaught error.
function engolir(e) {
  if (e instanceof Error) throw e;
}

function solto(promessa) {
  Promise.resolve(promessa).catch(engolir);
}

function acao(fn) {
  return (ev) => solto(fn(ev));
}

function reais(centavos) {
  if (centavos === null || centavos === undefined) return '';
  return brl.format(centavos / 100);
}

function reaisCampo(centavos) {
  if (centavos === null || centavos === undefined) return '';
  return (centavos / 100).toFixed(2).replace('.', ',');
}

function hora(instante) {
  if (instante === null || instante === undefined || instante === '') return '—';
  return fmtHora.format(new Date(instante));
}

function relativo(instante) {
  if (instante === null || instante === undefined || instante === '') return '';
  // Math.round takes halves toward positive infinity, as the wording of the line wants.
  const s = Math.round((Date.now() - new Date(instante).getTime()) / 1000);
  const a = Math.abs(s);
  let t;
  if (a < 60) t = a + 's';
  else if (a < 3600) t = Math.round(a / 60) + ' min';
  else if (a < 86400) t = Math.round(a / 3600) + ' h';
  else t = Math.round(a / 86400) + ' d';
  return (s < 0 ? 'em ' : 'há ') + t;
}

function aviso(texto, erro = false) {
  const caixa = $('#aviso');
  caixa.textContent = texto;
  caixa.classList.toggle('erro', erro === true);
  alojarAviso();
  caixa.hidden = false;
  clearTimeout(avisoTimer);
  avisoTimer = setTimeout(() => {
    caixa.hidden = true;
    avisoTimer = null;
  }, erro === true ? 6000 : 2500);
}

// While a modal dialog is open, all of the document outside it lies under its backdrop and is
// inert: out of reach of the pointer and of screen readers. The toast then lives inside the
// dialog, which does not clip it, and goes back to the body when the dialog closes.
function alojarAviso() {
  const caixa = $('#aviso');
  const casa = document.querySelector('dialog[open]') || document.body;
  if (caixa.parentElement !== casa) casa.append(caixa);
}

async function chamar(comando, args) {
  try {
    return await invoke(comando, args);
  } catch (e) {
    aviso(String(e), true);
    throw e;
  }
}

// The number fields' own check, ahead of the commands: the command layer reads whole numbers
// only and refuses anything else (a fraction, a sign, a number past its type, text the engine
// could not read) before its body runs, in English. An empty field gives null; what is no whole
// number is refused here, with the field's name and the limits of the markup.
const NOMES_DOS_NUMEROS = {
  'aj-intervalo': ['intervalo', ' minutos'],
  'aj-busca-int': ['intervalo da busca', ' minutos'],
  desconto_min_pct: ['Desconto mínimo', '%'],
  cupom_min_pct: ['Cupom mínimo em %', '%'],
};

function inteiroDoCampo(entrada) {
  const texto = entrada.value.trim();
  if (!entrada.validity.badInput) {
    if (texto === '') return null;
    const n = Number(texto);
    if (Number.isSafeInteger(n) && n >= 0) return n;
  }
  const [nome, unidade] = NOMES_DOS_NUMEROS[entrada.id];
  throw nome + ': use um número inteiro de ' + entrada.min + ' a ' + entrada.max + unidade;
}

// Minutes for a settings command: an empty field sends 0, so that the back end answers with its
// own range message; a refusal of the field's own check shows as an error toast.
function minutosDoCampo(entrada) {
  try {
    return inteiroDoCampo(entrada) ?? 0;
  } catch (e) {
    aviso(String(e), true);
    throw e;
  }
}

function botaoRemover(acaoRemover) {
  let armado = false;
  const botao = el('button', { type: 'button', class: 'sec perigo', text: 'Remover' });
  botao.addEventListener('click', () => {
    if (!armado) {
      armado = true;
      botao.textContent = 'Confirmar?';
      botao.classList.add('confirmar');
      setTimeout(() => {
        armado = false;
        botao.textContent = 'Remover';
        botao.classList.remove('confirmar');
      }, 3000);
      return;
    }
    solto(acaoRemover());
  });
  return botao;
}

// The "Ativo" box of a monitor or channel line: `mudar` sends the new state and redraws the list.
function interruptorAtivo(ativo, mudar, nomeDoItem) {
  const caixa = el('input', { type: 'checkbox', 'data-acao': 'ativo' });
  caixa.checked = ativo === true;
  caixa.addEventListener(
    'change',
    acao(async () => {
      try {
        await mudar(caixa.checked);
      } catch (e) {
        caixa.checked = ativo === true;
        throw e;
      }
    }),
  );
  const texto = el('span', { id: idNovo(), text: 'Ativo' });
  caixa.setAttribute('aria-labelledby', texto.id + ' ' + nomeDoItem.id);
  return el('label', { class: 'check' }, caixa, texto);
}

// Every line of a list has the same buttons ("Editar", "Remover", "Abrir oferta"): each is named
// by its own text followed by its line's name, so that a screen reader says which one it acts on;
// the text it shows at the moment ("Confirmar?") stays first.
let idsCriados = 0;

function idNovo() {
  idsCriados += 1;
  return 'gerado-' + idsCriados;
}

function doItem(controle, nomeDoItem, chave) {
  if (!controle.id) controle.id = idNovo();
  controle.setAttribute('aria-labelledby', controle.id + ' ' + nomeDoItem.id);
  controle.setAttribute('data-acao', chave);
  return controle;
}

// A list drawn anew would drop the focus to the page's body when it stood on one of its lines.
// Where it stood is taken before the drawing and given back after it, in the same list: the same
// control of the same line; else, when the line left the list (an alert gone to the read ones), the
// line that took its place, or the one before when it was the last; else the heading of the list,
// which is then empty. The user reading down a list keeps his place in it.
function lugarDoFoco(listas) {
  const ativo = document.activeElement;
  for (const lista of listas) {
    const item = Array.from(lista.children).find((li) => li.contains(ativo));
    if (item) return { lista, chave: item.dataset.chave, acao: ativo.dataset.acao, indice: Array.from(lista.children).indexOf(item) };
  }
  return null;
}

function controleDe(item, chave) {
  return (chave && item.querySelector('[data-acao="' + chave + '"]')) || item.querySelector('[data-acao]');
}

function devolverFoco(lugar, titulo) {
  if (lugar === null) return;
  const vizinhos = Array.from(lugar.lista.children);
  const mesmo = vizinhos.find((li) => li.dataset.chave === lugar.chave);
  const noMesmo = mesmo && lugar.acao ? mesmo.querySelector('[data-acao="' + lugar.acao + '"]') : null;
  const vizinho = vizinhos[Math.min(lugar.indice, vizinhos.length - 1)];
  const alvo = noMesmo || (vizinho && controleDe(vizinho, lugar.acao));
  if (alvo) alvo.focus();
  else focarTitulo(titulo);
}

function focarTitulo(titulo) {
  titulo.tabIndex = -1;
  titulo.focus();
}

// A button that the page makes unavailable while its work runs keeps the focus of the keyboard
// and its place in the Tab order: a disabled one would drop the focus to the body of the page, and
// moving it elsewhere would make a screen reader speak up at every scan the watcher starts on its
// own. It is only marked unavailable, and its presses stop here, before any handler of its own.
function habilitar(botao, ligado) {
  if (ligado) botao.removeAttribute('aria-disabled');
  else botao.setAttribute('aria-disabled', 'true');
}

document.addEventListener(
  'click',
  (ev) => {
    if (ev.target instanceof Element && ev.target.closest('button[aria-disabled="true"]')) {
      ev.preventDefault();
      ev.stopImmediatePropagation();
    }
  },
  true,
);

const carregar = {
  alertas: () => carregarAlertas(),
  monitores: () => carregarMonitores(),
  canais: () => carregarCanais(),
  ajustes: async () => {
    await carregarAjustes();
    await atualizarIa();
  },
};

// The content area is the one scroll container of the four tabs: each opens where it was left.
const conteudo = $('main');
const rolagemDasAbas = new Map();

function mostrarAba(nome) {
  const mudou = nome !== abaAtual;
  if (mudou) rolagemDasAbas.set(abaAtual, conteudo.scrollTop);
  abaAtual = nome;
  for (const b of document.querySelectorAll('[data-aba]')) {
    const escolhida = b.getAttribute('data-aba') === nome;
    b.setAttribute('aria-selected', escolhida ? 'true' : 'false');
    b.tabIndex = escolhida ? 0 : -1;
  }
  for (const painel of document.querySelectorAll('.aba')) painel.hidden = painel.id !== 'aba-' + nome;
  if (mudou) conteudo.scrollTop = rolagemDasAbas.get(nome) ?? 0;
  solto(carregar[nome]());
}

// The tab bar is one stop of the Tab key, on the shown tab; the arrows, Home and End go from tab to
// tab and open the one they reach. A tab opens before the focus comes to it, so that the focus
// event that a screen reader hears already finds it selected.
const botoesAba = Array.from(document.querySelectorAll('[data-aba]'));

function teclaNasAbas(ev) {
  const i = botoesAba.indexOf(ev.target);
  if (i < 0 || ev.altKey || ev.ctrlKey || ev.metaKey || ev.shiftKey) return;
  const n = botoesAba.length;
  const destino = { ArrowRight: (i + 1) % n, ArrowLeft: (i + n - 1) % n, Home: 0, End: n - 1 }[ev.key];
  if (destino === undefined) return;
  ev.preventDefault();
  const aba = botoesAba[destino];
  if (aba.getAttribute('aria-selected') !== 'true') mostrarAba(aba.getAttribute('data-aba'));
  aba.focus();
}

// ---------------------------------------------------------------------------
// Header: status line, pause and scan

const linhaStatus = $('#status');
// The words of the line, apart from its mark while a scan runs: they name the line, which its
// tooltip would name otherwise.
const textoDaLinha = $('#status-texto');
const btnPausar = $('#btn-pausar');
const btnEscanear = $('#btn-escanear');

function textoStatus(s) {
  if (typeof s.resumo === 'string' && s.resumo.startsWith('nenhum canal')) {
    return 'Nenhum canal cadastrado: adicione na aba Canais';
  }
  // Paused during a scan, the scan under way still runs to its end.
  if (s.rodando === true) return s.pausado === true ? 'Pausado · terminando a varredura em curso' : 'Varrendo os canais…';
  if (!s.ultima) return s.pausado ? 'Pausado' : 'Primeira varredura em instantes';
  let t = 'Última varredura ' + relativo(s.ultima) + ' · ' + s.canais_ok + ' canais';
  if (s.busca_ativa === true && s.busca_ultima) t += ' · lojas ' + relativo(s.busca_ultima);
  if (Array.isArray(s.falhas) && s.falhas.length > 0) t += ' · ' + s.falhas.length + ' com falha';
  t += s.novos_na_ultima ? ' · ' + s.novos_na_ultima + ' novo(s)' : ' · nada novo';
  if (s.pausado === true) t += ' · pausado';
  else if (s.proxima) t += ' · próxima ' + relativo(s.proxima);
  return t;
}

// Each part of the text (textoStatus joins them with " · ") is kept whole, so that the line wraps
// only between parts: never inside "próxima em 2 min".
function desenharStatus(s) {
  statusAtual = s;
  linhaStatus.classList.toggle('rodando', s.rodando === true);
  textoDaLinha.replaceChildren(
    ...textoStatus(s)
      .split(' · ')
      .flatMap((p, i) => [...(i === 0 ? [] : [' · ']), el('span', { class: 'parte', text: p })]),
  );
  linhaStatus.title = s.resumo || '';
  btnPausar.textContent = s.pausado === true ? 'Retomar' : 'Pausar';
  habilitar(btnEscanear, s.rodando !== true);
}

// The watcher's events are heard from the page's start on: one that came while a status call was
// on its way is newer than the call's answer, and its fields stand over the answer's.
let ultimoStatusDoVigia = null;

async function atualizarStatus() {
  const antes = ultimoStatusDoVigia;
  let s = await invoke('status');
  if (ultimoStatusDoVigia !== antes) s = Object.assign({}, s, ultimoStatusDoVigia);
  desenharStatus(s);
  return s;
}

function aoStatus(ev) {
  const rodava = statusAtual !== null && statusAtual.rodando === true;
  ultimoStatusDoVigia = ev.payload;
  desenharStatus(Object.assign({}, statusAtual, ev.payload));
  if (rodava && ev.payload.rodando === false && abaAtual === 'canais') solto(carregarCanais());
}

// ---------------------------------------------------------------------------
// Alerts tab

const badge = $('#badge');
const btnVistos = $('#btn-vistos');
const listaNaoLidos = $('#lista-nao-lidos');
const listaLidos = $('#lista-lidos');
const tituloAlertas = $('#aba-alertas h2');

function linkDoPost(origem) {
  const achado = /https:\/\/\S+/.exec(origem || '');
  return achado ? achado[0] : null;
}

async function abrirAlerta(a, endereco) {
  await chamar('abrir_link', { url: endereco });
  if (!a.visto) await chamar('marcar_visto', { id: a.id });
}

function itemAlerta(a) {
  const origem = a.origem || '';
  const espaco = origem.indexOf(' ');
  const fonte = espaco < 0 ? origem : origem.slice(0, espaco);
  const post = linkDoPost(origem);
  const titulo = el('div', { id: idNovo(), class: 'titulo', text: a.titulo });
  return el(
    'li',
    { class: a.visto ? 'alerta' : 'alerta novo', 'data-chave': String(a.id) },
    el('div', {}, titulo, el('div', { class: 'meta', text: a.motivo })),
    el('div', { class: 'preco', text: reais(a.preco) }),
    el(
      'div',
      { class: 'acoes' },
      typeof a.loja === 'string' && a.loja !== '' ? el('span', { class: 'chip', text: a.loja }) : null,
      el('span', { class: 'meta', text: hora(a.criado_em) + ' · ' + fonte }),
      el('span', { class: 'espaco' }),
      a.visto
        ? null
        : doItem(
            el('button', {
              type: 'button',
              class: 'sec',
              text: 'Marcar como lido',
              onclick: acao(() => chamar('marcar_visto', { id: a.id })),
            }),
            titulo,
            'lido',
          ),
      doItem(el('button', { type: 'button', text: 'Abrir oferta', onclick: acao(() => abrirAlerta(a, a.link)) }), titulo, 'abrir'),
      post !== null && post !== a.link
        ? doItem(
            el('button', { type: 'button', class: 'sec', text: 'Ver post', onclick: acao(() => abrirAlerta(a, post)) }),
            titulo,
            'post',
          )
        : null,
    ),
    dobraDoTexto(a.texto, titulo),
  );
}

// The text of a post is built when its fold-out first opens: few are ever opened, and 200 whole
// texts made the heap of the page and its first paint heavier.
function dobraDoTexto(texto, titulo) {
  const dobra = el('details', {}, doItem(el('summary', { text: 'Texto do post' }), titulo, 'texto'));
  dobra.addEventListener('toggle', () => {
    if (dobra.open && dobra.querySelector('pre') === null) dobra.append(el('pre', { text: texto }));
  });
  return dobra;
}

// About a screenful of items in a maximised window, drawn at once; the rest follow in
// batches, each in a task of its own so that the engine paints in between. A message, not a timer:
// timers are clamped when nested and throttled in a hidden window.
const ITENS_DA_PRIMEIRA_TELA = 10;
const ITENS_POR_TAREFA = 40;
let desenhoDosAlertas = 0; // every load counts one; the batches of an older one stop

const proximaTarefa = (() => {
  const canal = new MessageChannel();
  const esperando = [];
  canal.port1.onmessage = () => esperando.shift()();
  return () =>
    new Promise((continuar) => {
      esperando.push(continuar);
      canal.port2.postMessage(null);
    });
})();

const erroAlertas = $('#erro-alertas');

async function carregarAlertas() {
  let lista;
  try {
    lista = await chamar('alertas', { limite: 200 });
  } catch (e) {
    erroAlertas.textContent = 'Não consegui carregar os alertas: ' + String(e);
    erroAlertas.hidden = false;
    $('#vazio-alertas').hidden = true;
    throw e;
  }
  erroAlertas.hidden = true;
  const naoLidos = lista.filter((a) => !a.visto);
  const lidos = lista.filter((a) => a.visto);
  const desenho = ++desenhoDosAlertas;
  const lugar = lugarDoFoco([listaNaoLidos, listaLidos]);
  const vistosComFoco = document.activeElement === btnVistos;
  $('#grupo-nao-lidos').hidden = naoLidos.length === 0;
  $('#grupo-lidos').hidden = lidos.length === 0;
  $('#n-nao-lidos').textContent = String(naoLidos.length);
  $('#n-lidos').textContent = String(lidos.length);
  $('#vazio-alertas').hidden = lista.length !== 0;
  badge.hidden = naoLidos.length === 0;
  badge.textContent = String(naoLidos.length);
  btnVistos.disabled = naoLidos.length === 0;
  // In the order of the tab: the unread group, then the read one. Only empty lists fill in batches: a
  // reload replaces what is drawn at once, so that the reader keeps his place in it.
  const itens = [...naoLidos.map((a) => [listaNaoLidos, a]), ...lidos.map((a) => [listaLidos, a])];
  const vazias = listaNaoLidos.childElementCount + listaLidos.childElementCount === 0;
  const primeiroLote = vazias ? ITENS_DA_PRIMEIRA_TELA : itens.length;
  listaNaoLidos.replaceChildren();
  listaLidos.replaceChildren();
  for (let feitos = 0; ; ) {
    const lote = itens.slice(feitos, feitos + (feitos === 0 ? primeiroLote : ITENS_POR_TAREFA));
    for (const ul of [listaNaoLidos, listaLidos]) {
      ul.append(...lote.filter(([destino]) => destino === ul).map(([, a]) => itemAlerta(a)));
    }
    feitos += lote.length;
    if (feitos === lote.length) {
      devolverFoco(lugar, tituloAlertas);
      if (vistosComFoco && btnVistos.disabled) focarTitulo(tituloAlertas);
    }
    if (feitos >= itens.length) return;
    await proximaTarefa();
    if (desenho !== desenhoDosAlertas) return;
  }
}

// ---------------------------------------------------------------------------
// Monitors tab and monitor dialog

let buscaPorMonitor = new Map();
let pesquisaAplicada = new Map();
const nomeConfianca = { baixa: 'baixa', media: 'média', alta: 'alta' };
const formM = $('#form-monitor');
const dlg = $('#dlg-monitor');
const erroMonitor = $('#erro-monitor');
const rodape = $('#form-monitor .rodape');
// Room left between the field in use and the foot of the dialog, as between two fields.
const FOLGA_DO_RODAPE = 12;
const previaBusca = $('#previa-busca');
let previaTimer = null;
// A save of this opening of the dialog went through: the list must show it however the dialog
// closes, Cancelar and Escape after a refused research application included.
let monitorGravado = false;

function campo(nome) {
  return formM.elements.namedItem(nome);
}

// The two radios share the name of the field set that carries the id; the form's list of them
// answers the checked value.
function tipoEscolhido() {
  return formM.elements.namedItem('tipo').value === 'cupom' ? 'cupom' : 'produto';
}

// The monitor's stored stores, kept as they are by a save when the list of stores failed to load
// and the dialog has no box to show them in.
let lojasDoMonitor = [];

function caixasLoja() {
  return Array.from(formM.querySelectorAll('input[name="loja"]'));
}

function rotuloConfianca(c) {
  return Object.hasOwn(nomeConfianca, c) ? nomeConfianca[c] : String(c);
}

function nomeLoja(slug) {
  const l = lojas.find((x) => x.slug === slug);
  return l ? l.nome : slug;
}

function descreverMonitor(m) {
  const c = m.casamento || {};
  const partes = [];
  if (c.algum && c.algum.length) partes.push('algum de: ' + c.algum.join(', '));
  if (c.todos && c.todos.length) partes.push('todos: ' + c.todos.join(', '));
  if (c.nenhum && c.nenhum.length) partes.push('sem: ' + c.nenhum.join(', '));
  if (m.tipo === 'produto') {
    if (m.preco_max != null) partes.push('até ' + reais(m.preco_max));
    if (m.desconto_min_pct != null) partes.push('desconto ≥ ' + m.desconto_min_pct + '%');
  } else {
    if (m.cupom_min_reais != null) partes.push('cupom ≥ ' + reais(m.cupom_min_reais));
    if (m.cupom_min_pct != null) partes.push('cupom ≥ ' + m.cupom_min_pct + '%');
  }
  partes.push(m.lojas && m.lojas.length ? m.lojas.map(nomeLoja).join(', ') : 'qualquer loja');
  return partes.join(' · ');
}

function origemAlvo(m) {
  const p = pesquisaAplicada.get(m.id);
  if (!p || p.preco_alvo !== m.preco_max) return null;
  return (
    'alvo pesquisado pela IA em ' +
    hora(p.criado_em) +
    ' · confiança ' +
    rotuloConfianca(p.confianca) +
    ' · ' +
    p.fontes.length +
    ' fonte(s)'
  );
}

function itemMonitor(m) {
  const origem = origemAlvo(m);
  const nome = el('span', { id: idNovo(), class: 'nome', text: m.nome });
  return el(
    'li',
    { class: m.ativo ? 'item' : 'item inativo', 'data-chave': String(m.id) },
    el(
      'div',
      { class: 'corpo' },
      el('div', {}, el('span', { class: 'chip', text: m.tipo === 'cupom' ? 'Cupom' : 'Produto' }), nome),
      el('div', { class: 'meta', text: descreverMonitor(m) }),
      m.nota ? el('div', { class: 'meta', text: m.nota }) : null,
      buscaPorMonitor.has(m.id)
        ? el('div', { class: 'meta', text: 'busca nas lojas: “' + buscaPorMonitor.get(m.id) + '”' })
        : null,
      origem ? el('div', { class: 'meta', text: origem }) : null,
    ),
    el(
      'div',
      { class: 'acoes' },
      interruptorAtivo(
        m.ativo,
        async (ativo) => {
          await chamar('ativar_monitor', { id: m.id, ativo });
          await carregarMonitores();
        },
        nome,
      ),
      doItem(el('button', { type: 'button', class: 'sec', text: 'Editar', onclick: () => abrirMonitor(m) }), nome, 'editar'),
      doItem(
        botaoRemover(async () => {
          await chamar('remover_monitor', { id: m.id });
          await carregarMonitores();
        }),
        nome,
        'remover',
      ),
    ),
  );
}

async function carregarMonitores() {
  const [monitores, pesquisas, buscas] = await Promise.all([
    chamar('listar_monitores'),
    chamar('pesquisas', { monitorId: null }),
    chamar('buscas_dos_monitores'),
  ]);
  buscaPorMonitor = new Map(buscas.map(([id, termo]) => [id, termo]));
  pesquisaAplicada = new Map();
  for (const p of pesquisas) {
    if (p.aplicada === true && p.monitor_id !== null && !pesquisaAplicada.has(p.monitor_id)) {
      pesquisaAplicada.set(p.monitor_id, p);
    }
  }
  const lista = $('#lista-monitores');
  const lugar = lugarDoFoco([lista]);
  lista.replaceChildren(...monitores.map(itemMonitor));
  $('#vazio-monitores').hidden = monitores.length !== 0;
  devolverFoco(lugar, $('#aba-monitores h2'));
}

// The browser cannot point at an invalid control it does not show, so the inputs of the hidden
// kind are disabled as well: they then take no part in the form check.
function ajustarTipo() {
  const cupom = tipoEscolhido() === 'cupom';
  for (const bloco of formM.querySelectorAll('.so-produto')) mostrarBloco(bloco, !cupom);
  for (const bloco of formM.querySelectorAll('.so-cupom')) mostrarBloco(bloco, cupom);
}

function mostrarBloco(bloco, visivel) {
  bloco.hidden = !visivel;
  for (const entrada of bloco.querySelectorAll('input')) entrada.disabled = !visivel;
}

function abrirMonitor(m) {
  formM.reset();
  erroMonitor.hidden = true;
  $('#dlg-titulo').textContent = m ? 'Editar monitor #' + m.id : 'Novo monitor';
  const c = (m && m.casamento) || { algum: [], todos: [], nenhum: [] };
  campo('id').value = String(m ? m.id : 0);
  campo('nome').value = m ? m.nome : '';
  formM.elements.namedItem('tipo').value = m && m.tipo === 'cupom' ? 'cupom' : 'produto';
  campo('algum').value = c.algum.join(', ');
  campo('todos').value = c.todos.join(', ');
  campo('nenhum').value = c.nenhum.join(', ');
  campo('preco_max').value = m ? reaisCampo(m.preco_max) : '';
  campo('desconto_min_pct').value = m && m.desconto_min_pct != null ? String(m.desconto_min_pct) : '';
  campo('cupom_min_reais').value = m ? reaisCampo(m.cupom_min_reais) : '';
  campo('cupom_min_pct').value = m && m.cupom_min_pct != null ? String(m.cupom_min_pct) : '';
  campo('avisar_horario_marcado').checked = m ? m.avisar_horario_marcado === true : true;
  campo('nota').value = m ? m.nota : '';
  campo('ativo').checked = m ? m.ativo === true : true;
  campo('buscar_lojas').checked = m ? m.buscar_lojas === true : true;
  campo('busca').value = m ? m.busca : '';
  const marcadas = m && Array.isArray(m.lojas) ? m.lojas : [];
  lojasDoMonitor = marcadas;
  for (const caixa of caixasLoja()) caixa.checked = marcadas.includes(caixa.value);
  pesquisaUsada = null;
  iaResultado.hidden = true;
  iaResultado.replaceChildren();
  desenharIa();
  ajustarTipo();
  atualizarPrevia();
  monitorGravado = false;
  dlg.showModal();
  // The engine keeps the scroll position of the last opening, which may hide the heading.
  dlg.scrollTop = 0;
  campo('nome').focus();
  alojarAviso();
}

// The form is not checked by the engine, whose bubbles speak its own language: a percentage that
// is no whole number stops at the page's own check, and one out of the limits of the markup
// travels as 0, which the back end refuses with its own range message.
function percentualDoCampo(nome) {
  const entrada = campo(nome);
  const n = inteiroDoCampo(entrada);
  if (n === null) return null;
  return entrada.validity.valid ? n : 0;
}

function formDoDialogo() {
  const cupom = tipoEscolhido() === 'cupom';
  return {
    id: Number(campo('id').value),
    nome: campo('nome').value,
    tipo: cupom ? 'cupom' : 'produto',
    ativo: campo('ativo').checked,
    algum: campo('algum').value,
    todos: campo('todos').value,
    nenhum: campo('nenhum').value,
    preco_max: cupom ? '' : campo('preco_max').value,
    desconto_min_pct: cupom ? null : percentualDoCampo('desconto_min_pct'),
    cupom_min_reais: cupom ? campo('cupom_min_reais').value : '',
    cupom_min_pct: cupom ? percentualDoCampo('cupom_min_pct') : null,
    lojas:
      caixasLoja().length === 0
        ? lojasDoMonitor
        : caixasLoja()
            .filter((caixa) => caixa.checked)
            .map((caixa) => caixa.value),
    avisar_horario_marcado: campo('avisar_horario_marcado').checked,
    nota: campo('nota').value,
    buscar_lojas: campo('buscar_lojas').checked,
    busca: campo('busca').value,
  };
}

// A monitor with no usable term searches for its name; a name of punctuation alone searches for
// nothing, so the stand-in of an empty name never shows as the query.
const NOME_DA_PREVIA = '.';

function formParaPrevia() {
  return {
    id: 0,
    nome: campo('nome').value === '' ? NOME_DA_PREVIA : campo('nome').value,
    tipo: tipoEscolhido(),
    ativo: true,
    algum: campo('algum').value,
    todos: campo('todos').value,
    nenhum: campo('nenhum').value,
    preco_max: '',
    desconto_min_pct: null,
    cupom_min_reais: '',
    cupom_min_pct: null,
    lojas: [],
    avisar_horario_marcado: true,
    nota: '',
    buscar_lojas: campo('buscar_lojas').checked,
    busca: campo('busca').value,
  };
}

async function salvarMonitor() {
  try {
    const form = formDoDialogo();
    const id = await invoke('salvar_monitor', { form });
    // The monitor exists from here on: when what follows fails and the dialog stays open, its
    // next Salvar must update this monitor, not create a second one.
    campo('id').value = String(id);
    monitorGravado = true;
    if (pesquisaUsada !== null && Centavos(form.preco_max) === pesquisaUsada.preco_alvo) {
      await invoke('aplicar_pesquisa', { pesquisaId: pesquisaUsada.id, monitorId: id });
    }
  } catch (e) {
    erroMonitor.textContent = String(e);
    erroMonitor.hidden = false;
    manterAcimaDoRodape(document.activeElement);
    return;
  }
  dlg.close();
  aviso('Monitor salvo');
}

// The text of a refused save shows in the foot of the dialog, with its buttons, and is read out as
// an alert: the view stays on the field the user is in, moved only as far as the grown foot would
// cover it.
function manterAcimaDoRodape(ativo) {
  if (!formM.contains(ativo) || rodape.contains(ativo)) return;
  const coberto = ativo.getBoundingClientRect().bottom - rodape.getBoundingClientRect().top;
  if (coberto > 0) dlg.scrollTop += coberto + FOLGA_DO_RODAPE;
}

async function mostrarPrevia() {
  if (!campo('buscar_lojas').checked) {
    previaBusca.textContent = 'Só os canais do Telegram.';
    return;
  }
  if (statusAtual !== null && statusAtual.busca_ativa === false) {
    previaBusca.textContent = 'A busca nas lojas está desligada em Ajustes.';
    return;
  }
  let consulta = null;
  try {
    consulta = await invoke('previa_busca', { form: formParaPrevia() });
  } catch {
    consulta = null;
  }
  previaBusca.textContent =
    typeof consulta === 'string' && consulta !== ''
      ? 'Vai buscar: “' + consulta + '”. As regras do monitor (termos, preço, lojas) filtram o resultado.'
      : 'Preencha os termos.';
}

function atualizarPrevia() {
  clearTimeout(previaTimer);
  previaTimer = setTimeout(() => {
    previaTimer = null;
    solto(mostrarPrevia());
  }, 250);
}

// ---------------------------------------------------------------------------
// AI research

const URL_INSTALAR_CLAUDE = 'https://docs.anthropic.com/en/docs/claude-code/setup';
let ia = { instalado: false, logado: false, metodo: null, plano: null, conta: null, erro: null, ativa: false };
let pesquisando = false;
let iaGravando = false;
let pesquisaUsada = null;
const iaSituacao = $('#ia-situacao');
const iaInstalar = $('#ia-instalar');
const iaConectar = $('#ia-conectar');
const iaVerificar = $('#ia-verificar');
const iaAtiva = $('#ia-ativa');
const btnIa = $('#btn-ia');
const iaEstado = $('#ia-estado');
const iaResultado = $('#ia-resultado');

function desenharIa() {
  let situacao;
  if (ia.erro) situacao = 'Não consegui verificar: ' + ia.erro;
  else if (!ia.instalado) situacao = 'Claude Code não está instalado neste computador.';
  else if (!ia.logado) situacao = 'Claude Code instalado, mas sem login.';
  else {
    const detalhe =
      ia.metodo === 'claude.ai'
        ? 'assinatura ' + (ia.plano === null || ia.plano === undefined ? 'do Claude' : ia.plano)
        : 'conta de API (cobrada por uso)';
    situacao = 'Conectado (' + detalhe + ').';
  }
  iaSituacao.textContent = situacao;
  iaSituacao.classList.toggle('ok', ia.logado === true);
  iaInstalar.hidden = ia.instalado === true;
  iaConectar.hidden = ia.instalado !== true || ia.logado === true;
  iaAtiva.disabled = ia.logado !== true;
  // While the switch's own call runs it keeps the state asked for.
  if (!iaGravando) iaAtiva.checked = ia.ativa === true;
  habilitar(btnIa, ia.ativa === true && !pesquisando);
  if (!pesquisando) {
    iaEstado.textContent =
      ia.ativa === true
        ? 'Usa o Claude Code da sua assinatura; leva alguns minutos.'
        : '🔒 Requer assinatura do Claude: conecte e ative em Ajustes.';
    iaEstado.classList.toggle('bloqueado', ia.ativa !== true);
  }
}

async function atualizarIa() {
  try {
    ia = await invoke('ia_status');
  } catch (e) {
    ia = { instalado: false, logado: false, metodo: null, plano: null, conta: null, erro: String(e), ativa: false };
  }
  desenharIa();
}

function produtoDoForm() {
  const pecas = (campo('todos').value + ',' + campo('algum').value)
    .split(',')
    .map((p) => {
      const t = p.trim();
      return t.endsWith('!') ? t.slice(0, -1) : t;
    })
    .filter((p) => p !== '' && !p.startsWith('re:'));
  const nome = campo('nome').value.trim();
  return pecas.length ? nome + ' (' + pecas.join(', ') + ')' : nome;
}

function Centavos(texto) {
  const limpo = String(texto === null || texto === undefined ? '' : texto)
    .replaceAll('R$', '')
    .replace(/\s/g, '')
    .replaceAll('.', '')
    .replace(',', '.');
  if (limpo === '') return null;
  const n = Number(limpo);
  return Number.isFinite(n) ? Math.round(n * 100) : null;
}

function metaFonte(f) {
  let t = '';
  if (f.preco !== null && f.preco !== undefined) t += ' ' + reais(f.preco);
  if (f.quando) t += ' (' + f.quando + ')';
  return t;
}

// A source is a link without an address of its own, which the engine leaves out of the Tab order
// and does not open with Enter: both are given to it here.
function fonteDaPesquisa(f) {
  const abrir = acao(() => chamar('abrir_link', { url: f.url }));
  return el('a', {
    role: 'link',
    tabindex: '0',
    text: f.descricao ? f.descricao : f.url,
    onclick: abrir,
    onkeydown: (ev) => {
      if (ev.key === 'Enter') abrir(ev);
    },
  });
}

function mostrarPesquisa(p) {
  const partes = [];
  if (p.menor_visto !== null && p.menor_visto !== undefined) partes.push('menor visto ' + reais(p.menor_visto));
  if (p.preco_tipico !== null && p.preco_tipico !== undefined) partes.push('típico ' + reais(p.preco_tipico));
  partes.push('confiança ' + rotuloConfianca(p.confianca));
  if (typeof p.custo_usd === 'number') partes.push('custo US$ ' + p.custo_usd.toFixed(2));
  iaResultado.replaceChildren(
    el('div', { class: 'alvo', text: 'Alvo sugerido: ' + reais(p.preco_alvo) }),
    el('div', { class: 'meta', text: partes.join(' · ') }),
    el('div', { text: p.justificativa }),
    el(
      'ul',
      {},
      (p.fontes || []).map((f) =>
        el(
          'li',
          {},
          fonteDaPesquisa(f),
          el('span', { class: 'meta', text: metaFonte(f) }),
        ),
      ),
    ),
    el(
      'div',
      {},
      el('button', {
        type: 'button',
        text: 'Usar ' + reais(p.preco_alvo) + ' como preço máximo',
        onclick: () => {
          campo('preco_max').value = reaisCampo(p.preco_alvo);
          pesquisaUsada = p;
          aviso('Alvo preenchido: salve o monitor para gravar');
        },
      }),
    ),
  );
  iaResultado.hidden = false;
}

async function pesquisarPreco() {
  if (pesquisando) return;
  if (campo('nome').value.trim() === '') {
    aviso('Dê um nome ao monitor primeiro', true);
    return;
  }
  const produto = produtoDoForm();
  pesquisando = true;
  habilitar(btnIa, false);
  const inicio = Date.now();
  const ticker = setInterval(() => {
    iaEstado.textContent = 'Pesquisando "' + produto + '"… ' + Math.round((Date.now() - inicio) / 1000) + 's';
  }, 1000);
  const idMonitor = Number(campo('id').value);
  try {
    const p = await invoke('pesquisar_preco', {
      produto,
      detalhes: campo('nota').value,
      monitorId: idMonitor === 0 ? null : idMonitor,
    });
    iaEstado.textContent = 'Pesquisa gravada. Confira as fontes antes de usar o alvo.';
    mostrarPesquisa(p);
  } catch (e) {
    iaEstado.textContent = String(e);
  } finally {
    clearInterval(ticker);
    pesquisando = false;
    habilitar(btnIa, ia.ativa === true);
  }
}

// ---------------------------------------------------------------------------
// Channels tab

const listaCanais = $('#lista-canais');
const formCanal = $('#form-canal');
const novoCanal = $('#novo-canal');

function itemCanal(c, agora) {
  const descansa = c.descanso_ate !== null && c.descanso_ate !== undefined && new Date(c.descanso_ate).getTime() > agora;
  const meta = el('div', {
    class: 'meta',
    text: c.ultima_leitura
      ? 'lido ' + relativo(c.ultima_leitura) + ' · último post ' + (c.ultimo_post === null ? '—' : String(c.ultimo_post))
      : 'ainda não lido',
  });
  if (descansa) meta.append(el('span', { class: 'chip ruim', text: ' descansando até ' + hora(c.descanso_ate) }));
  const nome = el('div', { id: idNovo(), class: 'nome', text: '@' + c.nome });
  return el(
    'li',
    { class: c.ativo ? 'item' : 'item inativo', 'data-chave': c.nome },
    el(
      'div',
      { class: 'corpo' },
      nome,
      meta,
      typeof c.ultimo_erro === 'string' && c.ultimo_erro !== '' ? el('div', { class: 'meta erro', text: c.ultimo_erro }) : null,
    ),
    el(
      'div',
      { class: 'acoes' },
      interruptorAtivo(
        c.ativo,
        async (ativo) => {
          await chamar('ativar_canal', { nome: c.nome, ativo });
          await carregarCanais();
        },
        nome,
      ),
      doItem(
        el('button', {
          type: 'button',
          class: 'sec',
          text: 'Abrir',
          onclick: acao(() => chamar('abrir_link', { url: 'https://t.me/s/' + c.nome })),
        }),
        nome,
        'abrir',
      ),
      doItem(
        botaoRemover(async () => {
          await chamar('remover_canal', { nome: c.nome });
          await carregarCanais();
        }),
        nome,
        'remover',
      ),
    ),
  );
}

async function carregarCanais() {
  const canais = await chamar('listar_canais');
  const agora = Date.now();
  const lugar = lugarDoFoco([listaCanais]);
  listaCanais.replaceChildren(...canais.map((c) => itemCanal(c, agora)));
  devolverFoco(lugar, $('#aba-canais h2'));
}

async function adicionarCanal() {
  // The form is not checked by the engine, whose bubble speaks its own language.
  if (novoCanal.value === '') {
    aviso('Digite o canal: @nome ou t.me/nome', true);
    novoCanal.focus();
    return;
  }
  const nome = await chamar('adicionar_canal', { nome: novoCanal.value });
  novoCanal.value = '';
  aviso('@' + nome + ' adicionado');
  await carregarCanais();
}

// ---------------------------------------------------------------------------
// Settings tab

const ajWindows = $('#aj-windows');
const ajIntervalo = $('#aj-intervalo');
const ajSom = $('#aj-som');
const ajTestar = $('#aj-testar');
const ajBanco = $('#aj-banco');
const ajBusca = $('#aj-busca');
const ajBuscaInt = $('#aj-busca-int');
const ajSair = $('#aj-sair');

// Without a tray showing the icon, closing only minimises the window and no tray menu can quit.
const SAIR_COM_BANDEJA = ajSair.textContent;
const SAIR_SEM_BANDEJA =
  'Sem ícone na bandeja, fechar a janela só a minimiza. Para sair, tecle Ctrl+Q ou escolha Sair no menu do aplicativo no painel.';

function desenharSaida(bandeja) {
  ajSair.textContent = bandeja ? SAIR_COM_BANDEJA : SAIR_SEM_BANDEJA;
}

async function carregarAjustes() {
  const s = await atualizarStatus();
  ajWindows.checked = s.iniciar_com_windows === true;
  ajIntervalo.value = String(s.intervalo_min || 2);
  ajBanco.textContent = s.banco;
  desenharSaida(s.bandeja === true);
  ajSom.value = s.som;
  ajBusca.checked = s.busca_ativa === true;
  ajBuscaInt.value = String(s.busca_intervalo_min || 30);
}

async function mudarInicio() {
  const pedido = ajWindows.checked;
  let ligado;
  try {
    ligado = await chamar('definir_inicio_windows', { ligado: pedido });
  } catch (e) {
    ajWindows.checked = !pedido;
    throw e;
  }
  ajWindows.checked = ligado === true;
  aviso(ligado === true ? 'Vai iniciar com o sistema' : 'Não inicia mais com o sistema');
}

async function mudarIntervalo() {
  let minutos;
  try {
    minutos = minutosDoCampo(ajIntervalo);
    await chamar('definir_intervalo', { minutos });
  } catch (e) {
    ajIntervalo.value = String((statusAtual !== null && statusAtual.intervalo_min) || 2);
    throw e;
  }
  aviso('Varrendo a cada ' + minutos + ' min');
}

async function mudarSom() {
  try {
    await chamar('definir_som', { som: ajSom.value });
  } catch (e) {
    await carregarAjustes();
    throw e;
  }
  await chamar('testar_alerta');
}

async function salvarBusca() {
  try {
    await chamar('definir_busca_lojas', { ligada: ajBusca.checked, intervaloMin: minutosDoCampo(ajBuscaInt) });
  } catch (e) {
    await carregarAjustes();
    throw e;
  }
  aviso(ajBusca.checked ? 'Buscando nas lojas a cada ' + ajBuscaInt.value + ' min' : 'Busca nas lojas desligada');
}

// The switch shows what the back end stored: busy while its call runs, when it takes no second
// click, and back where it was on a failure.
async function ativarIa() {
  iaGravando = true;
  iaAtiva.setAttribute('aria-busy', 'true');
  try {
    // The state of the tool may be read anew while the call runs: the answer goes to the newest.
    const ativa = await chamar('ia_definir_ativa', { ativa: iaAtiva.checked });
    ia.ativa = ativa === true;
  } finally {
    iaGravando = false;
    iaAtiva.removeAttribute('aria-busy');
    desenharIa();
  }
}

// ---------------------------------------------------------------------------
// Handlers first, then the start-up sequence

for (const b of botoesAba) {
  b.addEventListener('click', () => mostrarAba(b.getAttribute('data-aba')));
}
$('.abas').addEventListener('keydown', teclaNasAbas);
setInterval(() => {
  if (statusAtual !== null) desenharStatus(statusAtual);
}, 15000);
btnEscanear.addEventListener('click', acao(() => chamar('escanear_agora')));
btnPausar.addEventListener(
  'click',
  acao(async () => {
    await chamar('definir_pausa', { pausado: statusAtual === null ? true : !statusAtual.pausado });
    await atualizarStatus();
  }),
);

btnVistos.addEventListener(
  'click',
  acao(async () => {
    await chamar('marcar_vistos');
    await carregarAlertas();
  }),
);

$('#btn-novo-monitor').addEventListener('click', () => abrirMonitor(null));
$('#btn-cancelar').addEventListener('click', () => dlg.close());
dlg.addEventListener('close', () => {
  alojarAviso();
  if (!monitorGravado) return;
  monitorGravado = false;
  solto(carregarMonitores());
});
for (const radio of formM.querySelectorAll('input[name="tipo"]')) radio.addEventListener('change', ajustarTipo);
for (const nome of ['nome', 'algum', 'todos', 'busca']) campo(nome).addEventListener('input', atualizarPrevia);
campo('buscar_lojas').addEventListener('change', atualizarPrevia);
formM.addEventListener('submit', (ev) => {
  ev.preventDefault();
  solto(salvarMonitor());
});

btnIa.addEventListener('click', acao(pesquisarPreco));
iaInstalar.addEventListener('click', acao(() => chamar('abrir_link', { url: URL_INSTALAR_CLAUDE })));
iaConectar.addEventListener(
  'click',
  acao(async () => {
    await chamar('ia_conectar');
    iaSituacao.textContent = 'Termine o login na janela que abriu e no navegador; depois clique em Verificar de novo.';
  }),
);
iaVerificar.addEventListener(
  'click',
  acao(async () => {
    iaSituacao.textContent = 'Verificando…';
    await atualizarIa();
  }),
);
iaAtiva.addEventListener('click', (ev) => {
  if (iaGravando) ev.preventDefault();
});
iaAtiva.addEventListener('change', acao(ativarIa));

formCanal.addEventListener('submit', (ev) => {
  ev.preventDefault();
  solto(adicionarCanal());
});

ajWindows.addEventListener('change', acao(mudarInicio));
ajIntervalo.addEventListener('change', acao(mudarIntervalo));
ajSom.addEventListener('change', acao(mudarSom));
ajTestar.addEventListener('click', acao(() => chamar('testar_alerta')));
ajBusca.addEventListener('change', acao(salvarBusca));
ajBuscaInt.addEventListener('change', acao(salvarBusca));

// A window shown again, from the tray or from another window, takes the focus back as a whole: the
// engine tells a screen reader that its view has it, and not which control inside the page does.
// That control is focused again where it stands, which is what the reader hears; a text field keeps
// its cursor and selection.
window.addEventListener('focus', (ev) => {
  const ativo = document.activeElement;
  if (ev.target !== window || ativo === null || ativo === document.body) return;
  const { selectionStart: inicio, selectionEnd: fim, selectionDirection: sentido } = ativo;
  ativo.blur();
  ativo.focus({ preventScroll: true });
  if (typeof inicio === 'number') ativo.setSelectionRange(inicio, fim, sentido);
});

// The menu of the engine (Voltar, Avançar, Recarregar) has no place in the window of a program;
// text fields keep theirs, for copy and paste.
document.addEventListener('contextmenu', (ev) => {
  const alvo = ev.target;
  const texto = alvo instanceof Element && alvo.matches('input:not([type="checkbox"], [type="radio"]), textarea');
  if (!texto) ev.preventDefault();
});

async function carregarLojas() {
  try {
    lojas = await chamar('lojas');
  } catch (e) {
    $('#lojas').replaceChildren(el('p', { class: 'erro', text: 'Não consegui carregar as lojas: ' + String(e) }));
    throw e;
  }
  $('#lojas').replaceChildren(
    ...lojas.map((l) =>
      el('label', { class: 'check' }, el('input', { type: 'checkbox', name: 'loja', value: l.slug }), l.nome),
    ),
  );
}

async function primeiroStatus() {
  try {
    await atualizarStatus();
  } catch (e) {
    if (statusAtual === null) textoDaLinha.textContent = 'Não consegui ler o estado: ' + String(e);
    throw e;
  }
}

// The events are heard before anything loads, and each load that fails shows it in its own place
// while the others go on: the header and the tray follow the watcher whatever the store answers.
async function iniciar() {
  await listen('status', aoStatus);
  await listen('bandeja', (ev) => desenharSaida(ev.payload === true));
  await listen('alertas-novos', () => solto(carregarAlertas()));
  await listen('alertas-lidos', () => solto(carregarAlertas()));
  await listen('ver-alertas', () => mostrarAba('alertas'));
  for (const carga of [carregarLojas, primeiroStatus, carregarAlertas]) {
    try {
      await carga();
    } catch (e) {
      engolir(e);
    }
  }
  solto(atualizarIa());
}

// The desktop program loads the page again with this mark after its web process ended: what was
// being typed is gone, and the user is told why.
if (location.hash === '#recarregada') aviso('A janela foi recarregada após uma falha interna', true);
solto(iniciar());
