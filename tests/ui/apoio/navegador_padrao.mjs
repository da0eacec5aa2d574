// A stand-in default browser: a desktop entry made the user's https and http handler through
// mimeapps.list in the user's own XDG folders, whose command only writes down the addresses it
// was given. `aberturas()` lists the addresses opened so far, one launch per entry. Every program
// a test starts gets one, so no test ever opens the machine's real browser.
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function navegadorPadrao(pasta, config, dados) {
  const registro = join(pasta, 'aberturas');
  mkdirSync(config, { recursive: true });
  mkdirSync(join(dados, 'applications'), { recursive: true });
  const script = join(pasta, 'navegador.sh');
  writeFileSync(script, `#!/bin/sh\nfor a in "$@"; do printf '%s\\n' "$a" >>'${registro}'; done\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(dados, 'applications', 'navegador-teste.desktop'),
    `[Desktop Entry]\nType=Application\nName=Navegador de teste\nExec=${script} %u\n` +
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  writeFileSync(
    join(config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/https=navegador-teste.desktop\n' +
      'x-scheme-handler/http=navegador-teste.desktop\n',
  );
  return {
    aberturas: () => (existsSync(registro) ? readFileSync(registro, 'utf8').split('\n').filter(Boolean) : []),
  };
}
