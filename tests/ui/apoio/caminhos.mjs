import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const RAIZ = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
export const UI = join(RAIZ, 'ui');
export const PONTE = join(RAIZ, 'app', 'ponte', 'ponte.js');
export const CAPTURAS = process.env.ZELVO_CAPTURAS || join(RAIZ, 'build', 'capturas-ui');
