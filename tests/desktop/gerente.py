#!/usr/bin/python3
"""A stand-in window manager, just enough to tell a minimised window from a hidden one: maps what
asks to be mapped, applies the size and place asked for, and on a request to iconify (ICCCM
WM_CHANGE_STATE) unmaps the window and sets its WM_STATE to Iconic; a window that asks to be mapped
from withdrawn with the initial state Iconic in its WM_HINTS stays unmapped and Iconic; a window
its client unmaps or withdraws loses WM_STATE (withdrawn). Prints "gerente pronto" once it holds
the screen, then one line for each state it gives a window, in the order the server reported what
led to it: "normal ID TITLE" when it maps the window, "iconica ID TITLE", "retirada ID TITLE" (ID in
decimal, as janelas.py prints it). Runs until killed."""
import ctypes

from janelas import titulo
from xlib import Janela, abrir_tela, ignorar_erros, x11

Cabecalho = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
             ("display", ctypes.c_void_p)]


class PedidoMapa(ctypes.Structure):
    _fields_ = Cabecalho + [("parent", Janela), ("window", Janela)]


class PedidoConfiguracao(ctypes.Structure):
    _fields_ = Cabecalho + [("parent", Janela), ("window", Janela), ("x", ctypes.c_int),
                            ("y", ctypes.c_int), ("width", ctypes.c_int),
                            ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                            ("above", Janela), ("detail", ctypes.c_int),
                            ("value_mask", ctypes.c_ulong)]


class Mensagem(ctypes.Structure):
    _fields_ = Cabecalho + [("window", Janela), ("message_type", ctypes.c_ulong),
                            ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Desmapeada(ctypes.Structure):
    _fields_ = Cabecalho + [("event", Janela), ("window", Janela),
                            ("from_configure", ctypes.c_int)]


class Evento(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("mapa", PedidoMapa), ("conf", PedidoConfiguracao),
                ("msg", Mensagem), ("desm", Desmapeada), ("pad", ctypes.c_long * 24)]


class Dicas(ctypes.Structure):  # XWMHints
    _fields_ = [("flags", ctypes.c_long), ("input", ctypes.c_int), ("initial_state", ctypes.c_int),
                ("icon_pixmap", ctypes.c_ulong), ("icon_window", Janela), ("icon_x", ctypes.c_int),
                ("icon_y", ctypes.c_int), ("icon_mask", ctypes.c_ulong),
                ("window_group", ctypes.c_ulong)]


x11.XGetWMHints.restype = ctypes.POINTER(Dicas)
x11.XGetWMHints.argtypes = [ctypes.c_void_p, Janela]
STATE_HINT = 1 << 1


class Mudancas(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("sibling", Janela),
                ("stack_mode", ctypes.c_int)]


UNMAP_NOTIFY, MAP_REQUEST, CONFIGURE_REQUEST, CLIENT_MESSAGE = 18, 20, 23, 33
SUBSTRUCTURE_NOTIFY, SUBSTRUCTURE_REDIRECT = 1 << 19, 1 << 20
NORMAL, ICONIC = 1, 3

ignorar_erros()
tela = abrir_tela()
raiz = x11.XDefaultRootWindow(tela)
WM_STATE = x11.XInternAtom(tela, b"WM_STATE", 0)
WM_CHANGE_STATE = x11.XInternAtom(tela, b"WM_CHANGE_STATE", 0)
TITULOS = [x11.XInternAtom(tela, b"_NET_WM_NAME", 0), x11.XInternAtom(tela, b"WM_NAME", 0)]
x11.XSelectInput(tela, raiz, SUBSTRUCTURE_REDIRECT | SUBSTRUCTURE_NOTIFY)
x11.XSync(tela, 0)
print("gerente pronto", flush=True)


def estado(janela, valor):
    dados = (ctypes.c_long * 2)(valor, 0)
    x11.XChangeProperty(tela, janela, WM_STATE, WM_STATE, 32, 0, dados, 2)
    relatar("normal" if valor == NORMAL else "iconica", janela)


def relatar(o_que, janela):
    print(f"{o_que} {janela} {titulo(tela, janela, TITULOS) or ''}", flush=True)


def pede_iconica(janela):
    dicas = x11.XGetWMHints(tela, janela)
    if not dicas:
        return False
    iconica = bool(dicas.contents.flags & STATE_HINT) and dicas.contents.initial_state == ICONIC
    x11.XFree(dicas)
    return iconica


iconificadas = set()
geridas = set()  # mapped or iconic: a map request from these is a request to be shown
e = Evento()
while True:
    x11.XNextEvent(tela, ctypes.byref(e))
    if e.type == MAP_REQUEST:
        j = e.mapa.window
        if j not in geridas and pede_iconica(j):
            geridas.add(j)
            iconificadas.add(j)
            estado(j, ICONIC)
        else:
            geridas.add(j)
            iconificadas.discard(j)
            estado(j, NORMAL)
            x11.XMapWindow(tela, j)
    elif e.type == CONFIGURE_REQUEST:
        c = e.conf
        m = Mudancas(c.x, c.y, c.width, c.height, c.border_width, c.above, c.detail)
        x11.XConfigureWindow(tela, c.window, c.value_mask & 0x7F, ctypes.byref(m))
    elif e.type == CLIENT_MESSAGE and e.msg.message_type == WM_CHANGE_STATE:
        if e.msg.data[0] == ICONIC:
            iconificadas.add(e.msg.window)
            estado(e.msg.window, ICONIC)
            x11.XUnmapWindow(tela, e.msg.window)
    elif e.type == UNMAP_NOTIFY and (e.desm.send_event or e.desm.window not in iconificadas):
        # The client's own unmap, or its synthetic one that withdraws an iconic window (ICCCM).
        geridas.discard(e.desm.window)
        iconificadas.discard(e.desm.window)
        x11.XDeleteProperty(tela, e.desm.window, WM_STATE)
        relatar("retirada", e.desm.window)
    x11.XFlush(tela)
