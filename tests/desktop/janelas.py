#!/usr/bin/python3
"""Finds windows by title on the X display, as `xdotool search --name` does, but without failing
when a window goes away while the tree is read: xdotool dies on that BadWindow and answers "none
found" for a window that is there, which the program's start (its fallback tray icon, the web
engine's windows) makes likely under load.

  janelas.py achar PADRAO [--visiveis]
      prints the id of every window whose title (_NET_WM_NAME, else WM_NAME) matches the regular
      expression PADRAO, ignoring case, one per line; with --visiveis only those that are viewable
      (mapped, and all their ancestors mapped). Exits 0 when one was found, 1 when none.
"""
import ctypes
import re
import sys

from xlib import Janela, abrir_tela, ignorar_erros, x11


class Atributos(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", Janela),
                ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Janela, ctypes.POINTER(Atributos)]
IS_VIEWABLE = 2
ANY_PROPERTY_TYPE = 0

# A window that is gone by the time it is asked about is simply not among the answers.
ignorar_erros()


def filhas(tela, janela):
    raiz, pai = Janela(), Janela()
    lista = ctypes.POINTER(Janela)()
    n = ctypes.c_uint()
    if not x11.XQueryTree(tela, janela, ctypes.byref(raiz), ctypes.byref(pai),
                          ctypes.byref(lista), ctypes.byref(n)):
        return []
    r = [lista[i] for i in range(n.value)]
    if lista:
        x11.XFree(lista)
    return r


def propriedade(tela, janela, atomo):
    tipo, formato = ctypes.c_ulong(), ctypes.c_int()
    n, resto = ctypes.c_ulong(), ctypes.c_ulong()
    dados = ctypes.c_void_p()
    if x11.XGetWindowProperty(tela, janela, atomo, 0, 4096, 0, ANY_PROPERTY_TYPE,
                              ctypes.byref(tipo), ctypes.byref(formato), ctypes.byref(n),
                              ctypes.byref(resto), ctypes.byref(dados)) != 0:
        return None
    if not dados.value:
        return None
    valor = ctypes.string_at(dados.value, n.value) if formato.value == 8 else None
    x11.XFree(dados)
    return valor


def titulo(tela, janela, atomos):
    for atomo in atomos:
        valor = propriedade(tela, janela, atomo)
        if valor is not None:
            return valor.decode("utf-8", "replace")
    return None


def visivel(tela, janela):
    a = Atributos()
    return x11.XGetWindowAttributes(tela, janela, ctypes.byref(a)) and a.map_state == IS_VIEWABLE


def achar(padrao, so_visiveis):
    tela = abrir_tela()
    atomos = [x11.XInternAtom(tela, b"_NET_WM_NAME", 0), x11.XInternAtom(tela, b"WM_NAME", 0)]
    expressao = re.compile(padrao, re.IGNORECASE)
    achadas = []
    pendentes = [x11.XDefaultRootWindow(tela)]
    while pendentes:
        janela = pendentes.pop()
        nome = titulo(tela, janela, atomos)
        if nome is not None and expressao.search(nome):
            if not so_visiveis or visivel(tela, janela):
                achadas.append(janela)
        pendentes.extend(reversed(filhas(tela, janela)))
    x11.XCloseDisplay(tela)
    for janela in achadas:
        print(janela)
    return 0 if achadas else 1


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] != "achar":
        raise SystemExit("uso: janelas.py achar PADRAO [--visiveis]")
    sys.exit(achar(sys.argv[2], "--visiveis" in sys.argv[3:]))
