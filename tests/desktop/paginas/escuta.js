// Relays every "status" event of the watcher to the test program's output.
window.__ZELVO__.event.listen('status', (ev) => {
  window.__ZELVO__.core.invoke('teste_relatar', {chave: 'status', valor: ev.payload});
});
