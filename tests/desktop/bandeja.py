#!/usr/bin/python3
"""A stand-in tray host on the test bus, and a client that reads and clicks the program's tray item.

  bandeja.py vigia ARQUIVO [--sem-hospedeiro]
                               runs org.kde.StatusNotifierWatcher; each registration (bus name and
                               object path) is appended to ARQUIVO. With --sem-hospedeiro no host
                               is there until one registers (no tray shows the items)
  bandeja.py hospedar ARQUIVO  registers a host with the watcher, as a tray does when it starts
  bandeja.py livre ARQUIVO     exits 0 once no process owns the watcher's name: the bus lets a
                               name go some time after its owner has exited
  bandeja.py meio ARQUIVO      middle-clicks the item (SecondaryActivate)
  bandeja.py ler ARQUIVO       prints the item's Title, IconName, IconThemePath, Status and its menu
                               (label, kind, toggle state) as JSON
  bandeja.py clicar ARQUIVO ROTULO
                               sends "clicked" to the menu entry with that label
  bandeja.py mostrar ARQUIVO   draws the item's menu, as read over D-Bus, in a window at the top
                               right corner of the screen (for a screenshot) until killed
"""
import json
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
HOST = "org.kde.StatusNotifierHost-teste"


class Vigia(dbus.service.Object):
    def __init__(self, barramento, arquivo, hospedeiros):
        super().__init__(barramento, "/StatusNotifierWatcher")
        self.arquivo = arquivo
        self.itens = []
        self.hospedeiros = hospedeiros

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="remetente")
    def RegisterStatusNotifierItem(self, servico, remetente=None):
        caminho = servico if servico.startswith("/") else "/StatusNotifierItem"
        nome = remetente if servico.startswith("/") else servico
        self.itens.append(f"{nome} {caminho}")
        with open(self.arquivo, "a") as f:
            f.write(f"{nome} {caminho}\n")
        self.StatusNotifierItemRegistered(f"{nome}{caminho}")

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, servico):
        self.hospedeiros.append(servico)
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, item):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, nome):
        return self.GetAll(interface)[nome]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {
            "RegisteredStatusNotifierItems": dbus.Array(self.itens, signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self.hospedeiros)),
            "ProtocolVersion": dbus.Int32(0),
        }


def vigiar(arquivo, com_hospedeiro):
    DBusGMainLoop(set_as_default=True)
    barramento = dbus.SessionBus()
    nome = dbus.service.BusName(WATCHER, barramento)
    hospedeiros = [HOST] if com_hospedeiro else []
    vigia = Vigia(barramento, arquivo, hospedeiros)
    # Hosts are announced once the watcher exists; the item looks for both.
    host = dbus.service.BusName(HOST, barramento) if com_hospedeiro else None
    print("vigia pronto", flush=True)
    GLib.MainLoop().run()
    del nome, vigia, host


def hospedar():
    barramento = dbus.SessionBus()
    vigia = barramento.get_object(WATCHER, "/StatusNotifierWatcher")
    vigia.RegisterStatusNotifierHost(HOST, dbus_interface=WATCHER)


def livre():
    barramento = dbus.SessionBus()
    dbus_ = barramento.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
    if dbus_.NameHasOwner(WATCHER, dbus_interface="org.freedesktop.DBus"):
        raise SystemExit(1)


def meio(arquivo):
    barramento, nome, caminho = item(arquivo)
    obj = barramento.get_object(nome, caminho)
    obj.SecondaryActivate(dbus.Int32(0), dbus.Int32(0), dbus_interface=ITEM)


def item(arquivo):
    with open(arquivo) as f:
        linhas = [l.split() for l in f if l.strip()]
    if not linhas:
        raise SystemExit("nenhum item registrado")
    nome, caminho = linhas[-1]
    return dbus.SessionBus(), nome, caminho


def menu(barramento, nome, caminho_menu):
    m = barramento.get_object(nome, caminho_menu)
    _, (raiz, _props, filhos) = m.GetLayout(0, -1, [], dbus_interface=MENU)
    entradas = []
    for filho in filhos:
        id_, props, _ = filho
        entradas.append({
            "id": int(id_),
            "rotulo": str(props.get("label", "")),
            "tipo": str(props.get("type", "standard")),
            "marcavel": str(props.get("toggle-type", "")),
            "marcado": int(props.get("toggle-state", 0)),
            "ativo": bool(props.get("enabled", True)),
        })
    return entradas


def ler(arquivo):
    barramento, nome, caminho = item(arquivo)
    obj = barramento.get_object(nome, caminho)
    props = obj.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
    saida = {k: str(props.get(k, "")) for k in ("Id", "Title", "IconName", "IconThemePath",
                                                  "Status", "Menu")}
    saida["menu"] = menu(barramento, nome, str(props["Menu"]))
    print(json.dumps(saida, ensure_ascii=False))


def clicar(arquivo, rotulo):
    barramento, nome, caminho = item(arquivo)
    obj = barramento.get_object(nome, caminho)
    caminho_menu = str(obj.Get(ITEM, "Menu", dbus_interface=dbus.PROPERTIES_IFACE))
    for entrada in menu(barramento, nome, caminho_menu):
        if entrada["rotulo"] == rotulo:
            m = barramento.get_object(nome, caminho_menu)
            try:
                m.Event(dbus.Int32(entrada["id"]), "clicked", dbus.Int32(0, variant_level=1),
                        dbus.UInt32(int(time.time())), dbus_interface=MENU)
            except dbus.exceptions.DBusException as e:
                # "Sair" ends the program before it answers.
                if e.get_dbus_name() != "org.freedesktop.DBus.Error.NoReply":
                    raise
            return
    raise SystemExit(f"sem a entrada {rotulo!r}")


def mostrar(arquivo):
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import Gtk, Gdk
    barramento, nome, caminho = item(arquivo)
    obj = barramento.get_object(nome, caminho)
    props = obj.GetAll(ITEM, dbus_interface=dbus.PROPERTIES_IFACE)
    janela = Gtk.Window(type=Gtk.WindowType.POPUP)
    caixa = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=2)
    caixa.set_border_width(6)
    topo = Gtk.Box(spacing=6)
    pasta = str(props.get("IconThemePath", ""))
    icone = Gtk.Image.new_from_file(f"{pasta}/{props['IconName']}.png")
    topo.pack_start(icone, False, False, 0)
    topo.pack_start(Gtk.Label(label=str(props["Title"])), False, False, 0)
    caixa.pack_start(topo, False, False, 0)
    caixa.pack_start(Gtk.Separator(), False, False, 2)
    for entrada in menu(barramento, nome, str(props["Menu"])):
        if entrada["tipo"] == "separator":
            caixa.pack_start(Gtk.Separator(), False, False, 2)
        elif entrada["marcavel"] == "checkmark":
            b = Gtk.CheckButton(label=entrada["rotulo"])
            b.set_active(entrada["marcado"] == 1)
            caixa.pack_start(b, False, False, 0)
        else:
            caixa.pack_start(Gtk.Label(label=entrada["rotulo"], xalign=0), False, False, 0)
    janela.add(caixa)
    janela.show_all()
    largura = Gdk.Screen.get_default().get_width()
    janela.move(largura - janela.get_allocated_width() - 220, 10)
    print("menu desenhado", flush=True)
    Gtk.main()


if __name__ == "__main__":
    acao, arquivo = sys.argv[1], sys.argv[2]
    if acao == "vigia":
        vigiar(arquivo, "--sem-hospedeiro" not in sys.argv[3:])
    elif acao == "hospedar":
        hospedar()
    elif acao == "livre":
        livre()
    elif acao == "meio":
        meio(arquivo)
    elif acao == "ler":
        ler(arquivo)
    elif acao == "clicar":
        clicar(arquivo, sys.argv[3])
    elif acao == "mostrar":
        mostrar(arquivo)
    else:
        raise SystemExit(f"ação desconhecida {acao}")
