#!/usr/bin/python3
"""Watches the screen for the alert list: prints the wall-clock time (ms) at which a pixel of
the colour of an unread item's card (the light palette's --novo) first shows in one column of
the screen, read straight from the X server, so that it tells when the list was drawn whatever
the page did. Exits 1 when it has not shown within the time limit.

  ver_lista.py X [SEGUNDOS]
"""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))
from xlib import abrir_tela, x11  # noqa: E402

CARTAO_NOVO = (0xFF, 0xF7, 0xE0)
Z_PIXMAP = 2
TODOS_OS_PLANOS = ctypes.c_ulong(-1).value

x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]


def main():
    x = int(sys.argv[1])
    limite = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 30)
    tela = abrir_tela()
    raiz = x11.XDefaultRootWindow(tela)
    altura = x11.XDisplayHeight(tela, 0)
    alvo = (CARTAO_NOVO[0] << 16) | (CARTAO_NOVO[1] << 8) | CARTAO_NOVO[2]
    while time.monotonic() < limite:
        imagem = x11.XGetImage(tela, raiz, x, 0, 1, altura, TODOS_OS_PLANOS, Z_PIXMAP)
        agora = time.time()
        achou = False
        if imagem:
            achou = any((x11.XGetPixel(imagem, 0, y) & 0xFFFFFF) == alvo for y in range(altura))
            x11.XDestroyImage(imagem)
        if achou:
            print(int(agora * 1000))
            return 0
        time.sleep(0.005)
    return 1


sys.exit(main())
