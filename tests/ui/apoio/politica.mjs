// The content security policy that the program sends with each page. The manifest header is the
// one place it is written; the tests read it from there, so that the two can never drift.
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
