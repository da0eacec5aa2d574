"""The few Xlib calls the desktop test helpers make, declared once for ctypes."""
import ctypes
import ctypes.util

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
Janela = ctypes.c_ulong
Tela = ctypes.c_void_p


def _declarar(nome, argumentos, retorno=ctypes.c_int):
    f = getattr(x11, nome)
    f.argtypes = argumentos
    f.restype = retorno


_declarar("XOpenDisplay", [ctypes.c_char_p], Tela)
_declarar("XCloseDisplay", [Tela])
_declarar("XDefaultRootWindow", [Tela], Janela)
_declarar("XInternAtom", [Tela, ctypes.c_char_p, ctypes.c_int], ctypes.c_ulong)
_declarar("XFlush", [Tela])
_declarar("XSync", [Tela, ctypes.c_int])
_declarar("XFree", [ctypes.c_void_p])
_declarar("XSelectInput", [Tela, Janela, ctypes.c_long])
_declarar("XNextEvent", [Tela, ctypes.c_void_p])
_declarar("XSendEvent", [Tela, Janela, ctypes.c_int, ctypes.c_long, ctypes.c_void_p])
_declarar("XMapWindow", [Tela, Janela])
_declarar("XUnmapWindow", [Tela, Janela])
_declarar("XConfigureWindow", [Tela, Janela, ctypes.c_uint, ctypes.c_void_p])
_declarar("XChangeProperty", [Tela, Janela, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                              ctypes.c_int, ctypes.c_void_p, ctypes.c_int])
_declarar("XDeleteProperty", [Tela, Janela, ctypes.c_ulong])
_declarar("XGetWindowProperty",
          [Tela, Janela, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
           ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
           ctypes.POINTER(ctypes.c_void_p)])
_declarar("XGetSelectionOwner", [Tela, ctypes.c_ulong], Janela)
_declarar("XQueryTree", [Tela, Janela, ctypes.POINTER(Janela), ctypes.POINTER(Janela),
                         ctypes.POINTER(ctypes.POINTER(Janela)), ctypes.POINTER(ctypes.c_uint)])

_TratadorErro = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignorar = _TratadorErro(lambda tela, erro: 0)


def ignorar_erros():
    """Windows that go away while handled raise BadWindow: ignored, as a window manager must,
    instead of Xlib's default of ending the process."""
    x11.XSetErrorHandler(_ignorar)


def abrir_tela():
    tela = x11.XOpenDisplay(None)
    if not tela:
        raise SystemExit("sem tela")
    return tela
