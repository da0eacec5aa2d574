#!/usr/bin/python3
"""Follows the top-level windows whose title matches a regular expression, from the server's own
notices in the server's order: every place and size such a window has while it is mapped, so that
a window mapped for a moment where nobody looked is seen too.

  mapeadas.py PADRAO
      prints "pronto" once it listens, then one line for each geometry a matching window has while
      mapped: "dentro ID X,Y,W,H" when it lies wholly within the work area (_NET_WORKAREA's first
      desktop, else the whole screen, as GDK reads it), "fora ID X,Y,W,H" when any of it does not.
      Runs until killed.
"""
import ctypes
import re
import sys

from janelas import titulo
from xlib import Janela, abrir_tela, ignorar_erros, x11

Cabecalho = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
             ("display", ctypes.c_void_p)]


class Criada(ctypes.Structure):  # XCreateWindowEvent
    _fields_ = Cabecalho + [("parent", Janela), ("window", Janela), ("x", ctypes.c_int),
                            ("y", ctypes.c_int), ("width", ctypes.c_int),
                            ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                            ("override_redirect", ctypes.c_int)]


class Mapeada(ctypes.Structure):  # XMapEvent and XUnmapEvent share this start
    _fields_ = Cabecalho + [("event", Janela), ("window", Janela)]


class Configurada(ctypes.Structure):  # XConfigureEvent
    _fields_ = Cabecalho + [("event", Janela), ("window", Janela), ("x", ctypes.c_int),
                            ("y", ctypes.c_int), ("width", ctypes.c_int),
                            ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                            ("above", Janela), ("override_redirect", ctypes.c_int)]


class Evento(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("criada", Criada), ("mapa", Mapeada),
                ("conf", Configurada), ("pad", ctypes.c_long * 24)]


x11.XGetGeometry.argtypes = [ctypes.c_void_p, Janela, ctypes.POINTER(Janela)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4

CREATE_NOTIFY, DESTROY_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY, CONFIGURE_NOTIFY = 16, 17, 18, 19, 22
SUBSTRUCTURE_NOTIFY = 1 << 19
XA_CARDINAL = 6


def geometria(tela, janela):
    raiz = Janela()
    x, y = ctypes.c_int(), ctypes.c_int()
    w, h, borda, prof = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    if not x11.XGetGeometry(tela, janela, ctypes.byref(raiz), ctypes.byref(x), ctypes.byref(y),
                            ctypes.byref(w), ctypes.byref(h), ctypes.byref(borda),
                            ctypes.byref(prof)):
        return None
    return (x.value, y.value, w.value, h.value)


def area_de_trabalho(tela, raiz):
    atomo = x11.XInternAtom(tela, b"_NET_WORKAREA", 0)
    tipo, formato = ctypes.c_ulong(), ctypes.c_int()
    n, resto = ctypes.c_ulong(), ctypes.c_ulong()
    dados = ctypes.c_void_p()
    area = None
    if x11.XGetWindowProperty(tela, raiz, atomo, 0, 4, 0, XA_CARDINAL, ctypes.byref(tipo),
                              ctypes.byref(formato), ctypes.byref(n), ctypes.byref(resto),
                              ctypes.byref(dados)) == 0 and dados.value:
        if formato.value == 32 and n.value >= 4:
            area = tuple(ctypes.cast(dados, ctypes.POINTER(ctypes.c_long))[i] for i in range(4))
        x11.XFree(dados)
    return area or geometria(tela, raiz)


def main():
    padrao = re.compile(sys.argv[1], re.IGNORECASE)
    ignorar_erros()
    tela = abrir_tela()
    raiz = x11.XDefaultRootWindow(tela)
    titulos = [x11.XInternAtom(tela, b"_NET_WM_NAME", 0), x11.XInternAtom(tela, b"WM_NAME", 0)]
    x11.XSelectInput(tela, raiz, SUBSTRUCTURE_NOTIFY)
    x11.XSync(tela, 0)
    print("pronto", flush=True)

    geometrias = {}  # every top-level window's, as the notices gave it
    mapeadas = set()  # those of them that match and are mapped

    def relatar(j):
        x, y, w, h = geometrias[j]
        ax, ay, aw, ah = area_de_trabalho(tela, raiz)
        dentro = x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah
        print(f"{'dentro' if dentro else 'fora'} {j} {x},{y},{w},{h}", flush=True)

    e = Evento()
    while True:
        x11.XNextEvent(tela, ctypes.byref(e))
        if e.type == CREATE_NOTIFY and e.criada.parent == raiz:
            c = e.criada
            geometrias[c.window] = (c.x, c.y, c.width, c.height)
        elif e.type == CONFIGURE_NOTIFY and e.conf.event == raiz:
            c = e.conf
            geometrias[c.window] = (c.x, c.y, c.width, c.height)
            if c.window in mapeadas:
                relatar(c.window)
        elif e.type == MAP_NOTIFY and e.mapa.event == raiz:
            j = e.mapa.window
            if padrao.search(titulo(tela, j, titulos) or ""):
                # Made before this began listening: its place now, which later notices correct.
                if j not in geometrias:
                    geometrias[j] = geometria(tela, j)
                mapeadas.add(j)
                relatar(j)
        elif e.type == UNMAP_NOTIFY and e.mapa.event == raiz:
            mapeadas.discard(e.mapa.window)
        elif e.type == DESTROY_NOTIFY and e.mapa.event == raiz:
            mapeadas.discard(e.mapa.window)
            geometrias.pop(e.mapa.window, None)


main()
