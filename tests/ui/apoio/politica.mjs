// The content security policy that the program sends with each page. The program's own source is
// the one place it is written; the tests read it from there, so that the two can never drift.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { RAIZ } from './caminhos.mjs';

const INICIO = "default-src 'self'; script-src 'self'; style-src 'self';";

function arquivosDe(pasta) {
  let saida = [];
  let nomes = [];
  try {
    nomes = readdirSync(pasta);
  } catch {
    return saida;
  }
  for (const nome of nomes) {
    const caminho = join(pasta, nome);
    if (statSync(caminho).isDirectory()) saida = saida.concat(arquivosDe(caminho));
    else if (/\.(hpp|cpp|h|c)$/.test(nome)) saida.push(caminho);
  }
  return saida;
}

function politicaDoPrograma() {
  for (const arquivo of arquivosDe(join(RAIZ, 'app'))) {
    const texto = readFileSync(arquivo, 'utf8');
    const i = texto.indexOf(INICIO);
    if (i < 0) continue;
    // The C++ literal runs from the policy's first word to its closing quotation mark.
    const fim = texto.indexOf('"', i);
    if (fim > i) return { texto: texto.slice(i, fim), fonte: arquivo };
  }
  return null;
}

const doPrograma = politicaDoPrograma();

// Until the program carries its own policy, the tests use the policy as the manifest describes it.
export const POLITICA = doPrograma
  ? doPrograma.texto
  : "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src ipc: http://ipc.localhost";
export const FONTE_DA_POLITICA = doPrograma ? doPrograma.fonte : null;
