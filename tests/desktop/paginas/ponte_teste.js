// Exercises the bridge from inside a page of ours and reports every finding to the test program,
// which prints it for the test script.
const LINK_HOSTIL =
    'https://example.invalid/o?a=1;b=$(touch${IFS}/tmp/zelvo-pwned)&c=`id`&d="aspas"&e=\'simples\'&f=\\x';

(async () => {
  const z = window.__ZELVO__;
  const r = {};
  const relatar = (chave, valor) => z.core.invoke('teste_relatar', {chave, valor});
  r.inline = window.inlineRodou === true ? 'rodou' : 'bloqueado';
  try {
    r.resposta = await z.core.invoke('teste_eco', {a: [1, 'dois', {tres: null}], b: 'é"\\'});
  } catch (e) {
    r.resposta = {erro: String(e)};
  }
  try {
    r.eco_de_outra_thread = await z.core.invoke('teste_eco_de_outra_thread', {n: 7});
  } catch (e) {
    r.eco_de_outra_thread = {erro: String(e)};
  }
  try {
    await z.core.invoke('nao_existe', {});
    r.rejeicao = 'resolvida';
  } catch (e) {
    r.rejeicao = e;
    r.rejeicao_tipo = typeof e;
  }
  try {
    await z.core.invoke('teste_falhar', {texto: 'não foi: "x"'});
    r.falha = 'resolvida';
  } catch (e) {
    r.falha = e;
    r.falha_tipo = typeof e;
  }
  try {
    r.lojas = (await z.core.invoke('lojas', {})).length;
  } catch (e) {
    r.lojas = String(e);
  }
  try {
    await z.core.invoke('abrir_link', {url: 'javascript:alert(1)'});
    r.link_recusado = 'aberto';
  } catch (e) {
    r.link_recusado = e;
  }
  try {
    await z.core.invoke('abrir_link', {url: LINK_HOSTIL});
    r.link = 'aberto';
  } catch (e) {
    r.link = e;
  }
  const hostil = '</script><script>window.injetado=1</script>"\'`${window.injetado}` \\ \n\u2028 ção 😀';
  const recebido = new Promise((resolver) => {
    z.event.listen('teste-evento', (ev) => resolver(ev)).then((desligar) => {
      r.desligar = typeof desligar;
      z.core.invoke('teste_emitir', {evento: 'teste-evento', carga: JSON.stringify({texto: hostil})});
    });
  });
  const ev = await Promise.race([recebido, new Promise((ok) => setTimeout(() => ok(null), 3000))]);
  r.evento_nome = ev ? ev.event : null;
  r.evento_intacto = ev ? ev.payload.texto === hostil : false;
  r.injetado = window.injetado === undefined ? 'nao' : 'sim';
  await relatar('ponte', r);
  // Outside addresses must stay outside: the page is still here afterwards.
  document.getElementById('nova').click();
  document.getElementById('fora').click();
  setTimeout(() => relatar('navegacao', {ainda_aqui: location.href}), 1500);
})();
