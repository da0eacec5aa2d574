// A stand-in default browser: a desktop entry made the user's https and http handler through
// mimeapps.list, whose command only writes down the addresses it was given. Pass `ambiente` to
// iniciarPrograma; `aberturas()` lists the addresses opened so far, one launch per entry.
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export function navegadorPadrao() {
  const pasta = mkdtempSync(join(tmpdir(), 'zelvo-navegador-'));
  const config = join(pasta, 'config');
  const dados = join(pasta, 'dados');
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
    ambiente: { XDG_CONFIG_HOME: config, XDG_DATA_HOME: dados },
    aberturas: () => (existsSync(registro) ? readFileSync(registro, 'utf8').split('\n').filter(Boolean) : []),
  };
}
