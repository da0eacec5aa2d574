#!/usr/bin/python3
"""Drives the program through WebKitWebDriver: automacao.py PORT PROGRAM. Prints one JSON line."""
import json
import sys

from webdriver import Sessao

sessao = Sessao(sys.argv[1], sys.argv[2])
saida = {"url": sessao.url(), "lojas": sessao.invocar("lojas", {}, ("r.length", "e"))}
sessao.fechar()
saida["fim"] = True
print(json.dumps(saida))
