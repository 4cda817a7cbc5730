#!/usr/bin/python3
"""A stand-in for the udisks2 service on a test's private bus.

Owns org.freedesktop.UDisks2 and serves the ObjectManager at
/org/freedesktop/UDisks2 (GetManagedObjects, InterfacesAdded,
InterfacesRemoved) and org.freedesktop.DBus.Properties (Get, GetAll,
PropertiesChanged) on each object, with the property types udisks2 uses.

Driven by JSON lines on standard input; answers "ready" once the name is
owned and "ok" after each command:
  {"op": "add", "path": P, "interfaces": {IFACE: {NAME: [SIG, VALUE]}}}
  {"op": "remove", "path": P, "interfaces": [IFACE, ...]}
  {"op": "set", "path": P, "interface": IFACE, "properties": {NAME: [SIG, VALUE]}}
"""
import json
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ROOT = "/org/freedesktop/UDisks2"
PROPS = "org.freedesktop.DBus.Properties"
OM = "org.freedesktop.DBus.ObjectManager"


def typed(sig, value):
    if sig == "ay":
        return dbus.ByteArray(value.encode() + b"\0")
    if sig == "aay":
        return dbus.Array([dbus.ByteArray(v.encode() + b"\0") for v in value], signature="ay")
    if sig == "o":
        return dbus.ObjectPath(value)
    if sig == "b":
        return dbus.Boolean(value)
    if sig == "as":
        return dbus.Array(value, signature="s")
    if sig == "t":
        return dbus.UInt64(value)
    return dbus.String(value)


class Thing(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.interfaces = {}

    @dbus.service.method(PROPS, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.interfaces[interface][name]

    @dbus.service.method(PROPS, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return dbus.Dictionary(self.interfaces.get(interface, {}), signature="sv")

    @dbus.service.signal(PROPS, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, ROOT)
        self.bus = bus
        self.things = {}

    @dbus.service.method(OM, out_signature="a{oa{sa{sv}}}")
    def GetManagedObjects(self):
        return {
            dbus.ObjectPath(p): {i: dbus.Dictionary(props, signature="sv") for i, props in t.interfaces.items()}
            for p, t in self.things.items()
        }

    @dbus.service.signal(OM, signature="oa{sa{sv}}")
    def InterfacesAdded(self, path, interfaces):
        pass

    @dbus.service.signal(OM, signature="oas")
    def InterfacesRemoved(self, path, interfaces):
        pass

    def command(self, cmd):
        path = cmd["path"]
        if cmd["op"] == "add":
            thing = self.things.get(path)
            if thing is None:
                thing = self.things[path] = Thing(self.bus, path)
            added = {}
            for iface, props in cmd["interfaces"].items():
                thing.interfaces[iface] = {k: typed(s, v) for k, (s, v) in props.items()}
                added[iface] = dbus.Dictionary(thing.interfaces[iface], signature="sv")
            self.InterfacesAdded(dbus.ObjectPath(path), added)
        elif cmd["op"] == "remove":
            thing = self.things[path]
            for iface in cmd["interfaces"]:
                thing.interfaces.pop(iface, None)
            self.InterfacesRemoved(dbus.ObjectPath(path), dbus.Array(cmd["interfaces"], signature="s"))
            if not thing.interfaces:
                thing.remove_from_connection()
                del self.things[path]
        elif cmd["op"] == "set":
            thing = self.things[path]
            changed = {k: typed(s, v) for k, (s, v) in cmd["properties"].items()}
            thing.interfaces[cmd["interface"]].update(changed)
            thing.PropertiesChanged(cmd["interface"], dbus.Dictionary(changed, signature="sv"),
                                    dbus.Array([], signature="s"))


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(sys.argv[1])
    manager = Manager(bus)
    name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
    loop = GLib.MainLoop()

    def on_input(channel, condition):
        line = sys.stdin.readline()
        if not line:
            loop.quit()
            return False
        manager.command(json.loads(line))
        print("ok", flush=True)
        return True

    GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
    print("ready", flush=True)
    loop.run()
    del name


if __name__ == "__main__":
    main()
