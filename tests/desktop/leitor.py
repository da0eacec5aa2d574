#!/usr/bin/python3
"""A stand-in screen reader on the accessibility bus: leitor.py

Like a reader, it runs from before what it is told about: it listens to the events a reader listens
to, and the states it reports are the ones its client library keeps from them (the library reads an
object's states once and then follows its change events), not states read afresh. It answers one
JSON line on standard output for each line read on standard input:

  abas   the page tabs of the program's windows: [name, selected, focused] for each, in tree order
  focos  the objects that were reported focused since the last "focos": [role, name] for each
Its first line is "pronto" once its listeners are registered.
"""
import json
import os
import sys

import gi
from gi.repository import Gio, GLib

# The accessibility bus is started on demand, and on a loaded machine its start takes longer than
# the client library waits before it aborts the whole process: it is asked for here first, with
# time. Its address is then handed to the library, which would otherwise take the one written on
# the display's root window, left there by whichever bus last started for a display of that number.
os.environ["AT_SPI_BUS_ADDRESS"] = Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
    "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None, GLib.VariantType("(s)"),
    Gio.DBusCallFlags.NONE, 120000, None).unpack()[0]

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# What a reader such as Orca listens to.
EVENTOS = ["focus:", "object:state-changed:", "object:selection-changed", "object:children-changed"]

focos = []


def descrever(objeto):
    try:
        return [objeto.get_role_name(), objeto.get_name()]
    except GLib.Error:
        return ["?", "?"]  # gone meanwhile


def ao_evento(evento):
    if evento.type == "object:state-changed:focused" and evento.detail1 == 1:
        focos.append(descrever(evento.source))


def abas_de(objeto, achadas):
    try:
        if objeto.get_role() == Atspi.Role.PAGE_TAB:
            estados = objeto.get_state_set()
            achadas.append([objeto.get_name(), estados.contains(Atspi.StateType.SELECTED),
                            estados.contains(Atspi.StateType.FOCUSED)])
            return
        for i in range(objeto.get_child_count()):
            filho = objeto.get_child_at_index(i)
            if filho is not None:
                abas_de(filho, achadas)
    except GLib.Error:
        pass  # an object gone while the tree is read: its tabs are read at the next ask


def responder(_fonte, _condicao):
    linha = sys.stdin.readline()
    if not linha:
        Atspi.event_quit()
        return False
    pedido = linha.strip()
    if pedido == "abas":
        achadas = []
        abas_de(Atspi.get_desktop(0), achadas)
        resposta = {"abas": achadas}
    elif pedido == "focos":
        resposta = {"focos": list(focos)}
        focos.clear()
    else:
        resposta = {"erro": f"pedido desconhecido: {pedido}"}
    print(json.dumps(resposta, ensure_ascii=False), flush=True)
    return True


# Calls into the program's pages, on a loaded machine.
Atspi.set_timeout(60000, 120000)
ouvinte = Atspi.EventListener.new(ao_evento)
for tipo in EVENTOS:
    ouvinte.register(tipo)
GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, responder)
print("pronto", flush=True)
Atspi.event_main()
