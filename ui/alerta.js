'use strict';

const DURACAO_MS = 12000;
let restante = DURACAO_MS;
let inicio = 0;
let timer = null;
let aberto = false;
// Whether the pointer rests on the pop-up: on its body, by the page's own enter and leave, and on
// its window, by the shell's word. The engine's word alone can hold the pop-up for good: a window
// hidden under the pointer keeps, when it comes back, the pointer the engine last saw inside, and
// the leave of a body whose children were replaced under the pointer may never come. The shell
// sees the window's own crossings and its hiding, so once it says the pointer is off the window
// the countdown runs, whatever the page's events said last.
let noCorpo = false;
let naJanela = true;

const zelvo = window.__ZELVO__;
const itens = document.getElementById('itens');
const mais = document.getElementById('mais');
const tempo = document.getElementById('tempo');

// Every reply and refusal is ignored: the pop-up shows nothing of a failed call and still closes.
function chamar(comando, args) {
  try {
    Promise.resolve(zelvo.core.invoke(comando, args === undefined ? {} : args)).catch(() => {});
  } catch {
    // the bridge itself failed; nothing to show
  }
}

function el(tag, cls, texto) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (texto !== null && texto !== undefined) e.textContent = texto;
  return e;
}

function contar() {
  clearTimeout(timer);
  inicio = Date.now();
  timer = setTimeout(fechar, restante);
}

function sobOPonteiro() {
  return noCorpo && naJanela;
}

function segurar() {
  if (timer !== null) restante = Math.max(1500, restante - (Date.now() - inicio));
  clearTimeout(timer);
  timer = null;
}

// Any change of either word: the countdown holds while both say the pointer is there, and runs
// otherwise. A repeated word changes nothing, so enters and leaves may come in any order.
function ponteiro(mudanca) {
  const antes = sobOPonteiro();
  mudanca();
  const agora = sobOPonteiro();
  document.body.classList.toggle('sob-ponteiro', agora);
  if (!aberto || agora === antes) return;
  if (agora) segurar();
  else contar();
}

function reiniciarTempo() {
  aberto = true;
  restante = DURACAO_MS;
  tempo.classList.remove('correndo');
  // Reading the width forces a layout, without which the bar's animation would not start over.
  void tempo.offsetWidth;
  tempo.style.setProperty('--duracao', DURACAO_MS + 'ms');
  tempo.classList.add('correndo');
  if (sobOPonteiro()) {
    clearTimeout(timer);
    timer = null;
  } else {
    contar();
  }
}

function fechar() {
  aberto = false;
  clearTimeout(timer);
  timer = null;
  chamar('fechar_popup');
}

// Up to three items each have their "Abrir oferta": each button is named by its text and its
// item's title, so that a screen reader tells them apart.
let itensDesenhados = 0;

function itemPopup(i) {
  const li = el('li', 'popup-item');
  const titulo = el('div', 'popup-titulo', i.titulo);
  itensDesenhados += 1;
  titulo.id = 'titulo-' + itensDesenhados;
  li.append(titulo);
  if (typeof i.preco === 'string' && i.preco !== '') li.append(el('div', 'popup-preco', i.preco));
  li.append(el('div', 'popup-detalhe', i.detalhe));
  if (typeof i.link === 'string' && i.link !== '') {
    const abrir = el('button', 'popup-abrir', 'Abrir oferta');
    abrir.type = 'button';
    abrir.id = 'abrir-' + itensDesenhados;
    abrir.setAttribute('aria-labelledby', abrir.id + ' ' + titulo.id);
    abrir.addEventListener('click', () => {
      chamar('abrir_link', { url: i.link });
      if (i.id !== null && i.id !== undefined) chamar('marcar_visto', { id: i.id });
      fechar();
    });
    li.append(abrir);
  }
  return li;
}

// The window cannot measure itself from the root element: its scroll height never falls below the
// viewport, so the window could only grow. The body's own box is the content's height.
function alturaDoConteudo() {
  return Math.ceil(document.body.getBoundingClientRect().height);
}

function desenhar(c) {
  itens.replaceChildren(...(Array.isArray(c.itens) ? c.itens : []).map(itemPopup));
  mais.hidden = c.mais === 0;
  mais.textContent = c.mais === 1 ? '+1 alerta — ver todos' : '+' + c.mais + ' alertas — ver todos';
  reiniciarTempo();
  requestAnimationFrame(() => chamar('posicionar_popup', { altura: alturaDoConteudo() }));
}

document.getElementById('fechar').addEventListener('click', fechar);
mais.addEventListener('click', () => {
  chamar('mostrar_janela');
  fechar();
});
document.addEventListener('keydown', (ev) => {
  if (ev.key === 'Escape') fechar();
});
// The menu of the engine (Voltar, Avançar, Recarregar) has no place in the window of a program,
// and the pop-up has no text to copy.
document.addEventListener('contextmenu', (ev) => ev.preventDefault());
document.body.addEventListener('mouseenter', () => ponteiro(() => (noCorpo = true)));
document.body.addEventListener('mouseleave', () => ponteiro(() => (noCorpo = false)));

try {
  Promise.resolve(zelvo.event.listen('popup', (ev) => desenhar(ev.payload))).catch(() => {});
  Promise.resolve(
    zelvo.event.listen('ponteiro', (ev) => ponteiro(() => (naJanela = ev.payload === true))),
  ).catch(() => {});
  Promise.resolve(zelvo.core.invoke('conteudo_popup', {})).then(desenhar, () => {});
} catch {
  // without the bridge the page has nothing to draw
}
