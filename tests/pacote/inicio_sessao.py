#!/usr/bin/python3
"""Starts PROGRAM (the test program) in its automation mode through WebKitWebDriver and switches on the start with the
session from its page, as the settings tab does: inicio_sessao.py PORT PROGRAM [COMMAND...].
COMMAND, when given, runs once the program is up and before the call. Prints one JSON line with
the command's reply."""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
from webdriver import Sessao  # noqa: E402

porta, programa, comando = sys.argv[1], sys.argv[2], sys.argv[3:]
sessao = Sessao(porta, programa)
if comando:
    subprocess.run(comando, check=True)
resposta = sessao.invocar("definir_inicio_windows", {"ligado": True},
                          ("{ok: r}", "{erro: String(e)}"))
sessao.fechar()
print(json.dumps(resposta))
