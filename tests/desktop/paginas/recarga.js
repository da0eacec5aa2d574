// Tells the test program of every load of the page, and answers the test's "teste-status" event
// with what the status command replied: the page lives and its bridge works both ways.
(() => {
  const z = window.__ZELVO__;
  const relatar = (chave, valor) => z.core.invoke('teste_relatar', {chave, valor});
  z.event.listen('teste-status', () => {
    z.core.invoke('status', {}).then((s) => relatar('resposta_status', {banco: s.banco}),
        (e) => relatar('resposta_status', {erro: String(e)}));
  }).then(() => relatar('carregada', location.href));
})();
