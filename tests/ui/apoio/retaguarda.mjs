// A stand-in back end for the pages: the 33 commands answered from memory with the reply shapes
// the program sends, every call recorded with its arguments, and any command made to fail with a
// given text or to hang until the test releases it.

export const LOJAS = [
  ['amazon', 'Amazon'],
  ['mercadolivre', 'Mercado Livre'],
  ['shopee', 'Shopee'],
  ['aliexpress', 'AliExpress'],
  ['magalu', 'Magalu'],
  ['kabum', 'KaBuM!'],
  ['casasbahia', 'Casas Bahia'],
  ['americanas', 'Americanas'],
  ['carrefour', 'Carrefour'],
  ['fastshop', 'Fast Shop'],
  ['decathlon', 'Decathlon'],
  ['netshoes', 'Netshoes'],
  ['centauro', 'Centauro'],
  ['nike', 'Nike'],
].map(([slug, nome]) => ({ slug, nome }));

export function statusVazio() {
  return {
    rodando: false,
    pausado: false,
    intervalo_min: 0,
    ultima: null,
    proxima: null,
    resumo: '',
    canais_ok: 0,
    falhas: [],
    novos_na_ultima: 0,
    busca_ativa: false,
    busca_intervalo_min: 0,
    busca_ultima: null,
  };
}

export function statusCompleto(campos = {}) {
  return {
    ...statusVazio(),
    iniciar_com_windows: false,
    banco: '/home/u/.local/share/zelvo-platform/zelvo.db',
    som: 'plim',
    bandeja: true,
    ...campos,
  };
}

let proximoId = 1;

export function alerta(campos = {}) {
  const id = campos.id ?? proximoId++;
  return {
    id,
    monitor_id: 1,
    titulo: 'Oferta ' + id,
    preco: 23990,
    motivo: 'preço ≤ R$ 250,00',
    loja: 'Amazon',
    link: 'https://www.amazon.com.br/dp/B0' + id,
    origem: '@promocoes https://t.me/promocoes/' + id,
    texto: 'Texto do post ' + id,
    criado_em: '2026-03-01T11:50:00Z',
    visto: false,
    ...campos,
  };
}

export function monitor(campos = {}) {
  const { casamento, ...resto } = campos;
  return {
    id: campos.id ?? proximoId++,
    nome: 'Barra',
    tipo: 'produto',
    ativo: true,
    casamento: { algum: [], todos: [], nenhum: [], ...casamento },
    preco_max: null,
    desconto_min_pct: null,
    cupom_min_reais: null,
    cupom_min_pct: null,
    lojas: [],
    avisar_horario_marcado: true,
    nota: '',
    buscar_lojas: true,
    busca: '',
    ...resto,
  };
}

export function canal(campos = {}) {
  return {
    nome: 'promocoes',
    ativo: true,
    ultimo_post: null,
    ultima_leitura: null,
    ultimo_erro: null,
    descanso_ate: null,
    ...campos,
  };
}

export function pesquisa(campos = {}) {
  return {
    id: campos.id ?? proximoId++,
    monitor_id: null,
    produto: 'Barra (barra)',
    preco_alvo: 23990,
    menor_visto: 21990,
    preco_tipico: 27990,
    confianca: 'media',
    justificativa: 'Preço típico nas lojas grandes.',
    fontes: [{ url: 'https://www.kabum.com.br/p/1', descricao: 'KaBuM', preco: 22990, quando: 'jan/2026' }],
    custo_usd: 0.0123,
    aplicada: false,
    criado_em: '2026-03-01T11:00:00Z',
    ...campos,
  };
}

export function iaStatus(campos = {}) {
  return { instalado: false, logado: false, metodo: null, plano: null, conta: null, erro: null, ativa: false, ...campos };
}

function centavosDe(texto) {
  const t = String(texto).trim().replace(/^R\$\s*/, '');
  if (t === '') return null;
  const n = Number(t.replaceAll('.', '').replace(',', '.'));
  return Number.isFinite(n) ? Math.round(n * 100) : null;
}

function termos(texto) {
  return String(texto)
    .split(/[,\n]/)
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

export class Retaguarda {
  constructor(inicial = {}) {
    this.lojas = LOJAS;
    this.status = statusCompleto(inicial.status);
    this.alertas = inicial.alertas ?? [];
    this.monitores = inicial.monitores ?? [];
    this.canais = inicial.canais ?? [];
    this.pesquisas = inicial.pesquisas ?? [];
    this.ia = iaStatus(inicial.ia);
    this.popup = inicial.popup ?? { itens: [], mais: 0 };
    this.proximaPesquisa = inicial.proximaPesquisa ?? null;
    this.chamadas = [];
    this.falhas = new Map();
    this.presos = new Map();
    this.soltos = new Map();
    this.emissor = null;
  }

  // --- test controls

  falhar(nome, texto) {
    this.falhas.set(nome, texto);
  }

  curar(nome) {
    this.falhas.delete(nome);
  }

  segurar(nome) {
    this.presos.set(nome, []);
  }

  // Answers every held call of the command (with its normal reply, or the given failure text)
  // and lets later calls through.
  soltar(nome, falha) {
    const fila = this.presos.get(nome) || [];
    this.presos.delete(nome);
    for (const continuar of fila) continuar(falha);
  }

  chamadasDe(nome) {
    return this.chamadas.filter((c) => c.nome === nome).map((c) => c.args);
  }

  nomesChamados() {
    return this.chamadas.map((c) => c.nome);
  }

  esquecerChamadas() {
    this.chamadas.length = 0;
  }

  // The 12 fields of the watcher's own status, as the event "status" carries them.
  statusDoVigia() {
    const { iniciar_com_windows, banco, som, bandeja, ...vigia } = this.status;
    return vigia;
  }

  emitir(evento, carga) {
    if (this.emissor) return this.emissor(evento, carga);
    return undefined;
  }

  // --- the door

  async receber(nome, args) {
    this.chamadas.push({ nome, args });
    if (this.presos.has(nome)) {
      const falha = await new Promise((continuar) => this.presos.get(nome).push(continuar));
      if (falha !== undefined) throw new Error(falha);
    }
    if (this.falhas.has(nome)) throw new Error(this.falhas.get(nome));
    const corpo = this.comandos[nome];
    if (!corpo) throw new Error('Command ' + nome + ' not found');
    return corpo.call(this, args ?? {});
  }

  depois(evento, carga) {
    // The real commands emit after they answered the page's call.
    setTimeout(() => this.emitir(evento, carga), 0);
  }

  comandos = {
    lojas() {
      return this.lojas;
    },
    listar_monitores() {
      return this.monitores;
    },
    salvar_monitor({ form }) {
      if (form.nome.trim() === '') throw new Error('monitor inválido: o monitor precisa de um nome');
      for (const [pct, rotulo] of [
        [form.desconto_min_pct, 'Desconto mínimo'],
        [form.cupom_min_pct, 'Cupom mínimo em %'],
      ]) {
        if (pct !== null && pct !== undefined && (pct === 0 || pct > 99)) throw new Error(rotulo + ': use de 1 a 99%');
      }
      const cfg = {
        id: form.id === 0 ? proximoId++ : form.id,
        nome: form.nome.trim(),
        tipo: form.tipo,
        ativo: form.ativo,
        casamento: { algum: termos(form.algum), todos: termos(form.todos), nenhum: termos(form.nenhum) },
        preco_max: centavosDe(form.preco_max),
        desconto_min_pct: form.desconto_min_pct,
        cupom_min_reais: centavosDe(form.cupom_min_reais),
        cupom_min_pct: form.cupom_min_pct,
        lojas: form.lojas,
        avisar_horario_marcado: form.avisar_horario_marcado,
        nota: form.nota.trim(),
        buscar_lojas: form.buscar_lojas,
        busca: form.busca.trim(),
      };
      const i = this.monitores.findIndex((m) => m.id === cfg.id);
      if (i >= 0) this.monitores[i] = cfg;
      else if (form.id !== 0) throw new Error('monitor #' + form.id + ' não existe');
      else this.monitores.push(cfg);
      return cfg.id;
    },
    remover_monitor({ id }) {
      const antes = this.monitores.length;
      this.monitores = this.monitores.filter((m) => m.id !== id);
      return this.monitores.length !== antes;
    },
    ativar_monitor({ id, ativo }) {
      const m = this.monitores.find((x) => x.id === id);
      if (!m) throw new Error('monitor #' + id + ' não existe');
      m.ativo = ativo;
      return null;
    },
    previa_busca({ form }) {
      if (!form.buscar_lojas || form.tipo !== 'produto') return null;
      // With no term the name is searched; what is neither a letter, a digit nor "-" is dropped.
      const base = form.busca.trim() || [...termos(form.todos), ...termos(form.algum)].join(' ') || form.nome;
      const texto = base.replace(/[^\p{L}\p{N}-]+/gu, ' ').trim();
      return texto === '' ? null : texto.slice(0, 100);
    },
    buscas_dos_monitores() {
      return this.monitores
        .filter((m) => m.ativo && m.tipo === 'produto' && m.buscar_lojas)
        .map((m) => [m.id, m.busca || [...m.casamento.todos, ...m.casamento.algum].join(' ')])
        .filter(([, t]) => t !== '');
    },
    listar_canais() {
      return [...this.canais].sort((a, b) => a.nome.localeCompare(b.nome));
    },
    adicionar_canal({ nome }) {
      const limpo = nome
        .trim()
        .replace(/^https?:\/\/(t\.me|telegram\.me)\/(s\/)?/, '')
        .replace(/^@/, '')
        .toLowerCase();
      if (!/^[a-z][a-z0-9_]{4,31}$/.test(limpo)) {
        throw new Error('"' + nome + '" não é um canal público do Telegram');
      }
      if (!this.canais.some((c) => c.nome === limpo)) this.canais.push(canal({ nome: limpo }));
      return limpo;
    },
    remover_canal({ nome }) {
      const antes = this.canais.length;
      this.canais = this.canais.filter((c) => c.nome !== nome);
      return this.canais.length !== antes;
    },
    ativar_canal({ nome, ativo }) {
      const c = this.canais.find((x) => x.nome === nome);
      if (c) c.ativo = ativo;
      return c !== undefined;
    },
    alertas({ limite }) {
      const ordem = [...this.alertas].sort((a, b) => b.id - a.id);
      return limite === null || limite === undefined ? ordem : ordem.slice(0, limite);
    },
    marcar_visto({ id }) {
      const a = this.alertas.find((x) => x.id === id);
      if (a) a.visto = true;
      this.depois('alertas-lidos', null);
      return null;
    },
    marcar_vistos() {
      let n = 0;
      for (const a of this.alertas) {
        if (!a.visto) n++;
        a.visto = true;
      }
      this.depois('alertas-lidos', null);
      return n;
    },
    abrir_link({ url }) {
      const limpo = url.trim();
      if (!/^https?:\/\//.test(limpo)) throw new Error('link recusado: ' + limpo);
      return null;
    },
    status() {
      return this.status;
    },
    escanear_agora() {
      return null;
    },
    definir_pausa({ pausado }) {
      // The stored choice is in the watcher's status at once, and the pages hear of it.
      this.status.pausado = pausado;
      if (pausado) this.status.proxima = null;
      this.depois('status', this.statusDoVigia());
      return null;
    },
    definir_intervalo({ minutos }) {
      if (!Number.isInteger(minutos)) throw new Error('invalid args `minutos` for command `definir_intervalo`: invalid type');
      if (minutos < 1 || minutos > 60) throw new Error('intervalo: use de 1 a 60 minutos');
      this.status.intervalo_min = minutos;
      return minutos;
    },
    definir_busca_lojas({ ligada, intervaloMin }) {
      if (intervaloMin < 15 || intervaloMin > 1440) throw new Error('intervalo da busca: use de 15 a 1440 minutos');
      this.status.busca_ativa = ligada;
      this.status.busca_intervalo_min = intervaloMin;
      return null;
    },
    definir_som({ som }) {
      if (!['plim', 'sino', 'nenhum'].includes(som)) throw new Error('som desconhecido: ' + som);
      this.status.som = som;
      return null;
    },
    definir_inicio_windows({ ligado }) {
      this.status.iniciar_com_windows = ligado;
      return ligado;
    },
    conteudo_popup() {
      return this.popup;
    },
    posicionar_popup() {
      return null;
    },
    fechar_popup() {
      this.popup = { itens: [], mais: 0 };
      return null;
    },
    mostrar_janela() {
      return null;
    },
    testar_alerta() {
      return null;
    },
    ia_status() {
      return this.ia;
    },
    ia_definir_ativa({ ativa }) {
      if (ativa && !this.ia.instalado) throw new Error('Claude Code não encontrado neste computador.');
      if (ativa && !this.ia.logado) throw new Error('Faça o login do Claude primeiro (botão Conectar).');
      this.ia.ativa = ativa;
      return ativa;
    },
    ia_conectar() {
      return null;
    },
    pesquisar_preco({ produto, monitorId }) {
      if (!this.ia.ativa) {
        throw new Error('A pesquisa com IA está desligada: precisa da assinatura do Claude, conecte em Ajustes.');
      }
      const p = pesquisa({ ...this.proximaPesquisa, produto, monitor_id: monitorId ?? null });
      this.pesquisas.unshift(p);
      return p;
    },
    pesquisas({ monitorId }) {
      const todas = monitorId === null || monitorId === undefined ? this.pesquisas : this.pesquisas.filter((p) => p.monitor_id === monitorId);
      return todas.slice(0, 200);
    },
    aplicar_pesquisa({ pesquisaId, monitorId }) {
      const p = this.pesquisas.find((x) => x.id === pesquisaId);
      const m = this.monitores.find((x) => x.id === monitorId);
      if (!p) throw new Error('pesquisa #' + pesquisaId + ' não existe');
      if (!m) throw new Error('monitor #' + monitorId + ' não existe');
      p.aplicada = true;
      p.monitor_id = monitorId;
      m.preco_max = p.preco_alvo;
      return null;
    },
  };
}

export const NOMES_DOS_COMANDOS = Object.keys(new Retaguarda().comandos);
