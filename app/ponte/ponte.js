// The pages' one door to the back end, injected before any page script runs.
//
// window.__ZELVO__.core.invoke(nome, args)   -> Promise of the parsed JSON reply; rejected with
//                                               the back end's error as a plain string
// window.__ZELVO__.event.listen(evento, fn)  -> Promise of an unlisten function, settled once
//                                               subscribed; fn receives {event, payload}
//
// Calls go to the native handler "zelvo" as {nome, args}; its reply is the command's JSON as
// text. Events come in through __receber(evento, cargaJson): the payload always travels as one
// JSON string argument, never as script source, since it carries post titles and texts.
(() => {
  'use strict';
  if (window.__ZELVO__) return;

  const ouvintes = new Map();  // event name -> Map(id -> handler)
  let proximoId = 1;

  // The handler's error reply arrives as an Error whose message is the text; the page must see
  // exactly the back end's text, so it is unwrapped to a plain string.
  function textoDoErro(erro) {
    if (typeof erro === 'string') return erro;
    if (erro && typeof erro.message === 'string') return erro.message;
    return String(erro);
  }

  function invoke(nome, args) {
    let manipulador;
    try {
      manipulador = window.webkit.messageHandlers.zelvo;
    } catch (_) {
      manipulador = undefined;
    }
    if (!manipulador) return Promise.reject('ponte indisponível');
    let envio;
    try {
      envio = manipulador.postMessage({nome: String(nome), args: args === undefined ? {} : args});
    } catch (erro) {
      return Promise.reject(textoDoErro(erro));
    }
    return Promise.resolve(envio).then(
        (resposta) => (typeof resposta === 'string' ? JSON.parse(resposta) : resposta),
        (erro) => { throw textoDoErro(erro); });
  }

  function listen(evento, handler) {
    if (typeof handler !== 'function') return Promise.reject('handler inválido');
    const nome = String(evento);
    const id = proximoId++;
    if (!ouvintes.has(nome)) ouvintes.set(nome, new Map());
    ouvintes.get(nome).set(id, handler);
    const unlisten = () => {
      const deste = ouvintes.get(nome);
      if (deste) deste.delete(id);
    };
    return Promise.resolve(unlisten);
  }

  function receber(evento, cargaJson) {
    const deste = ouvintes.get(String(evento));
    if (!deste || deste.size === 0) return;
    let payload = null;
    try {
      payload = typeof cargaJson === 'string' ? JSON.parse(cargaJson) : null;
    } catch (_) {
      payload = null;
    }
    for (const handler of Array.from(deste.values())) {
      // One failing handler must not keep the event from the others.
      try {
        handler({event: String(evento), payload});
      } catch (erro) {
        setTimeout(() => { throw erro; });
      }
    }
  }

  Object.defineProperty(window, '__ZELVO__', {
    value: Object.freeze({
      core: Object.freeze({invoke}),
      event: Object.freeze({listen}),
      __receber: receber,
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
