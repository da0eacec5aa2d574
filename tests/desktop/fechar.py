#!/usr/bin/python3
"""Asks a window to close as a window manager does (WM_DELETE_WINDOW): fechar.py WINDOW_ID."""
import ctypes
import sys

from xlib import abrir_tela, x11


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
tela = abrir_tela()
janela = int(sys.argv[1], 0)
evento = XEvent()
evento.xclient.type = CLIENT_MESSAGE
evento.xclient.window = janela
evento.xclient.message_type = x11.XInternAtom(tela, b"WM_PROTOCOLS", 0)
evento.xclient.format = 32
evento.xclient.data[0] = x11.XInternAtom(tela, b"WM_DELETE_WINDOW", 0)
evento.xclient.data[1] = 0  # CurrentTime
x11.XSendEvent(tela, janela, 0, 0, ctypes.byref(evento))
x11.XFlush(tela)
x11.XCloseDisplay(tela)
