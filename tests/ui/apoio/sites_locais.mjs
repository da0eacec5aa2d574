// Stand-ins for the outside sites the watcher reads, for the program tests that run inside the
// private namespace of programa/rodar.sh: there the real host names resolve to 127.0.0.1 and the
// tests' certificate is the only trusted authority, so one HTTPS server on port 443 answers as
// Telegram's channel previews and as the Pelando search, and the program reaches it through its
// ordinary fetch. Every request is recorded with the name the client asked for in the TLS
// handshake, so a test can tell which site was meant.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { join } from 'node:path';
import { RAIZ } from './caminhos.mjs';

const TLS = join(RAIZ, 'tests', 'fixtures', 'tls');
export const FONTES = join(RAIZ, 'tests', 'fixtures', 'fontes');

export function paginaSalva(nome) {
  return readFileSync(join(FONTES, nome), 'utf8');
}

// `responder({ host, caminho })` gives { status, corpo } or null for a 404, or a promise of one,
// which holds the answer back until it settles. Resolves once the server listens; `pedidos` fills
// as requests come in.
export async function servirSites(responder) {
  const pedidos = [];
  const servidor = createServer(
    { cert: readFileSync(join(TLS, 'certificado.pem')), key: readFileSync(join(TLS, 'chave.pem')) },
    async (req, res) => {
      const pedido = {
        metodo: req.method,
        sni: req.socket.servername || null,
        tls: req.socket.encrypted === true,
        host: req.headers.host,
        caminho: req.url,
        agente: req.headers['user-agent'] || '',
        idioma: req.headers['accept-language'] || '',
      };
      pedidos.push(pedido);
      const r = await responder(pedido);
      res.writeHead(r ? r.status : 404, { 'content-type': 'text/html; charset=utf-8' });
      res.end(r ? r.corpo : 'não encontrado');
    },
  );
  await new Promise((ok, erro) => {
    servidor.once('error', erro);
    servidor.listen(443, '127.0.0.1', ok);
  });
  return {
    pedidos,
    fechar: () =>
      new Promise((ok) => {
        servidor.close(ok);
        // The client's pool keeps its connections open; they hold the close back otherwise.
        servidor.closeAllConnections();
      }),
  };
}
