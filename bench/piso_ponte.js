// A stand-in for the program's bridge, for the floor serving the program's own pages: every
// command answers at once from RESPOSTAS_PISO (written before this file by the benchmark script),
// and no event ever comes.
(() => {
  'use strict';
  const respostas = RESPOSTAS_PISO;
  function invoke(nome) {
    const r = Object.prototype.hasOwnProperty.call(respostas, nome) ? respostas[nome] : null;
    return Promise.resolve(JSON.parse(JSON.stringify(r)));
  }
  function listen() {
    return Promise.resolve(() => {});
  }
  Object.defineProperty(window, '__ZELVO__', {
    value: Object.freeze({core: Object.freeze({invoke}), event: Object.freeze({listen})}),
  });
})();
