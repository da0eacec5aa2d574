// A pop-up page for the window tests: one 48-pixel line per item, then it asks to be placed at the
// height of its content, like the real page.
(() => {
  const z = window.__ZELVO__;
  const lista = document.getElementById('itens');
  function desenhar(conteudo) {
    lista.replaceChildren();
    for (const item of conteudo.itens) {
      const linha = document.createElement('div');
      linha.className = 'item';
      const titulo = document.createElement('div');
      titulo.className = 'titulo';
      titulo.textContent = item.titulo;
      const detalhe = document.createElement('div');
      detalhe.textContent = `${item.preco || ''} ${item.detalhe}`;
      linha.append(titulo, detalhe);
      lista.append(linha);
    }
    const altura = lista.getBoundingClientRect().height;
    z.core.invoke('teste_posicionar', {altura}).then(() =>
      z.core.invoke('teste_relatar', {chave: 'popup', valor: {itens: conteudo.itens.length, altura,
        largura: window.innerWidth, viewport: window.innerHeight}}));
  }
  z.event.listen('popup', (ev) => desenhar(ev.payload));
  // The test's own way to close it, as the real page's button does.
  z.event.listen('teste-fechar', () => z.core.invoke('teste_fechar', {}));
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') z.core.invoke('teste_fechar', {});
  });
  z.core.invoke('teste_conteudo', {}).then(desenhar);
})();
