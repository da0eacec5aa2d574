// Used only while the desktop program's own bridge script is not in the tree: the same page-facing
// interface over the same native message handler.
(() => {
  'use strict';
  const ouvintes = new Map();
  const nativo = () => window.webkit.messageHandlers.zelvo;
  window.__ZELVO__ = {
    core: {
      invoke(nome, args) {
        return nativo()
          .postMessage({ nome, args: args === undefined ? {} : args })
          .then(
            (texto) => JSON.parse(texto),
            (e) => {
              throw e && typeof e.message === 'string' ? e.message : String(e);
            },
          );
      },
    },
    event: {
      listen(evento, tratador) {
        if (!ouvintes.has(evento)) ouvintes.set(evento, new Set());
        ouvintes.get(evento).add(tratador);
        return Promise.resolve(() => ouvintes.get(evento).delete(tratador));
      },
    },
    __receber(evento, cargaJson) {
      const payload = JSON.parse(cargaJson);
      for (const tratador of ouvintes.get(evento) || []) tratador({ event: evento, payload });
    },
  };
})();
