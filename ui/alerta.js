'use strict';

const DURACAO_MS = 12000;
let restante = DURACAO_MS;
let inicio = 0;
let timer = null;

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

function reiniciarTempo() {
  restante = DURACAO_MS;
  tempo.classList.remove('correndo');
  // Reading the width forces a layout, without which the bar's animation would not start over.
  void tempo.offsetWidth;
  tempo.style.setProperty('--duracao', DURACAO_MS + 'ms');
  tempo.classList.add('correndo');
  if (!document.body.matches(':hover')) contar();
}

function fechar() {
  clearTimeout(timer);
  timer = null;
  chamar('fechar_popup');
}

function itemPopup(i) {
  const li = el('li', 'popup-item');
  li.append(el('div', 'popup-titulo', i.titulo));
  if (typeof i.preco === 'string' && i.preco !== '') li.append(el('div', 'popup-preco', i.preco));
  li.append(el('div', 'popup-detalhe', i.detalhe));
  if (typeof i.link === 'string' && i.link !== '') {
    const abrir = el('button', 'popup-abrir', 'Abrir oferta');
    abrir.type = 'button';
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
document.body.addEventListener('mouseenter', () => {
  clearTimeout(timer);
  timer = null;
  restante = Math.max(1500, restante - (Date.now() - inicio));
});
document.body.addEventListener('mouseleave', contar);

try {
  Promise.resolve(zelvo.event.listen('popup', (ev) => desenhar(ev.payload))).catch(() => {});
  Promise.resolve(zelvo.core.invoke('conteudo_popup', {})).then(desenhar, () => {});
} catch {
  // without the bridge the page has nothing to draw
}
