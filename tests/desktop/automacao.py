#!/usr/bin/python3
"""Drives the program through WebKitWebDriver: automacao.py PORT PROGRAM. Prints one JSON line."""
import json
import sys
import urllib.request

porta, programa = sys.argv[1], sys.argv[2]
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
saida = {}
sessao = pedir("POST", "/session", capacidades)["sessionId"]
saida["url"] = pedir("GET", f"/session/{sessao}/url")
saida["lojas"] = pedir("POST", f"/session/{sessao}/execute/async", {
    "script": "const fim = arguments[arguments.length - 1];"
              "window.__ZELVO__.core.invoke('lojas', {}).then(l => fim(l.length), e => fim(e));",
    "args": []})
pedir("DELETE", f"/session/{sessao}")
saida["fim"] = True
print(json.dumps(saida))
