// The content security policy that the program sends with each page. The manifest header is the
// one place it is written; the tests read it from there, so that the two can never drift.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { RAIZ } from './caminhos.mjs';

export const FONTE_DA_POLITICA = join(RAIZ, 'app', 'include', 'zelvo', 'app', 'manifesto.hpp');

// The constant is a run of adjacent C++ string literals; their texts joined are the policy.
function politicaDoManifesto() {
  const texto = readFileSync(FONTE_DA_POLITICA, 'utf8');
  const m = /POLITICA_CONTEUDO\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/.exec(texto);
  if (!m) throw new Error('POLITICA_CONTEUDO não encontrada em ' + FONTE_DA_POLITICA);
  return [...m[1].matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((l) => l[1]).join('');
}

export const POLITICA = politicaDoManifesto();

// As the program serves it: the hashes of the two embedded scripts, in the order of their keys,
// follow the script sources.
function hashDe(nome) {
  return "'sha256-" + createHash('sha256').update(readFileSync(join(RAIZ, 'ui', nome))).digest('base64') + "'";
}
const FONTES_DE_SCRIPT = "script-src 'self'";
const i = POLITICA.indexOf(FONTES_DE_SCRIPT) + FONTES_DE_SCRIPT.length;
export const POLITICA_SERVIDA = POLITICA.slice(0, i) + ' ' + [hashDe('alerta.js'), hashDe('app.js')].join(' ') + POLITICA.slice(i);
