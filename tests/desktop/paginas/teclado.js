// Relays every key the page receives to the test program's output, with its modifiers.
document.addEventListener('keydown', (ev) => {
  const valor = (ev.ctrlKey ? 'ctrl+' : '') + ev.key;
  window.__ZELVO__.core.invoke('teste_relatar', {chave: 'tecla', valor});
});
document.getElementById('campo').focus();
