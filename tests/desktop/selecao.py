#!/usr/bin/python3
"""Whether an X selection has an owner: an XEmbed tray holds _NET_SYSTEM_TRAY_S<screen> while it is
up, and a test that starts one waits for that before it starts the program.

  selecao.py NOME   exits 0 when the selection NOME has an owner, 1 when none
"""
import sys

from xlib import abrir_tela, x11

if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("uso: selecao.py NOME")
    tela = abrir_tela()
    dono = x11.XGetSelectionOwner(tela, x11.XInternAtom(tela, sys.argv[1].encode(), 0))
    x11.XCloseDisplay(tela)
    sys.exit(0 if dono else 1)
