#!/usr/bin/python3
"""Starts PROGRAM in its automation mode through WebKitWebDriver and switches on the start with the
session from its page, as the settings tab does: inicio_sessao.py PORT PROGRAM [COMMAND...].
COMMAND, when given, runs once the program is up and before the call. Prints one JSON line with
the command's reply."""
import json
import subprocess
import sys
import urllib.request

porta, programa, comando = sys.argv[1], sys.argv[2], sys.argv[3:]
BASE = f"http://127.0.0.1:{porta}"


def pedir(metodo, caminho, dados=None):
    corpo = json.dumps(dados).encode() if dados is not None else None
    r = urllib.request.Request(BASE + caminho, method=metodo, data=corpo,
                               headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(r, timeout=90) as f:
        return json.loads(f.read())["value"]


capacidades = {"capabilities": {"alwaysMatch": {
    "browserName": "zelvo",
    "webkitgtk:browserOptions": {"binary": programa, "args": ["--automacao"]},
}}}
sessao = pedir("POST", "/session", capacidades)["sessionId"]
if comando:
    subprocess.run(comando, check=True)
resposta = pedir("POST", f"/session/{sessao}/execute/async", {
    "script": "const fim = arguments[arguments.length - 1];"
              "window.__ZELVO__.core.invoke('definir_inicio_windows', {ligado: true})"
              ".then(r => fim({ok: r}), e => fim({erro: String(e)}));",
    "args": []})
pedir("DELETE", f"/session/{sessao}")
print(json.dumps(resposta))
