#!/usr/bin/env python3
"""A secret store on the session bus (org.freedesktop.secrets, plain sessions only) holding
one entry, for the log-out test: it reads, writes and replaces entries but refuses to delete
them, as a locked-down keyring may.

Usage: fake_secret_store.py KEY VALUE
"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ITEM = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
PATH = "/org/freedesktop/secrets"
DEFAULT = PATH + "/collection/login"


class Refused(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


class NotSupported(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.NotSupported"


class Session(dbus.service.Object):
    @dbus.service.method(SESSION)
    def Close(self):
        self.remove_from_connection()


class Item(dbus.service.Object):
    def __init__(self, bus, path, attributes, value):
        super().__init__(bus, path)
        self.attributes = dict(attributes)
        self.value = value

    @dbus.service.method(ITEM, out_signature="o")
    def Delete(self):
        raise Refused("this keyring does not delete entries")

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)")
    def GetSecret(self, session):
        return (session, dbus.ByteArray(b""), dbus.ByteArray(self.value), "text/plain")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Locked": False, "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
                "Label": "zub", "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}


class Store(dbus.service.Object):
    def __init__(self, bus, key, value):
        super().__init__(bus, PATH)
        self.bus = bus
        self.items = []
        self.sessions = 0
        self.collection = Collection(bus, self)
        # Writers address the default collection through its alias path.
        self.alias = Collection(bus, self, PATH + "/aliases/default")
        self.add({"user": key}, value.encode())

    def add(self, attributes, value):
        for item in self.items:
            if item.attributes.get("user") == attributes.get("user"):
                item.attributes.update(attributes)
                item.value = value
                return item
        item = Item(self.bus, "%s/%d" % (DEFAULT, len(self.items) + 1), attributes, value)
        self.items.append(item)
        return item

    def matching(self, attributes):
        # Entries are told apart by their key alone.
        return [i for i in self.items if i.attributes.get("user") == attributes.get("user")]

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo")
    def OpenSession(self, algorithm, _input):
        if algorithm != "plain":
            raise NotSupported("plain only")
        self.sessions += 1
        path = PATH + "/session/%d" % self.sessions
        Session(self.bus, path)
        return (dbus.String("", variant_level=1), dbus.ObjectPath(path))

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao")
    def SearchItems(self, attributes):
        return ([dbus.ObjectPath(i.__dbus_object_path__) for i in self.matching(attributes)],
                dbus.Array([], signature="o"))

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        return (objects, dbus.ObjectPath("/"))

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}")
    def GetSecrets(self, items, session):
        found = {i.__dbus_object_path__: i for i in self.items}
        return dbus.Dictionary({dbus.ObjectPath(p): (session, dbus.ByteArray(b""), dbus.ByteArray(found[p].value),
                                                     "text/plain") for p in items if p in found},
                               signature="o(oayays)")

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o")
    def ReadAlias(self, name):
        return dbus.ObjectPath(DEFAULT if name == "default" else "/")

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Collections": dbus.Array([dbus.ObjectPath(DEFAULT)], signature="o")}


class Collection(dbus.service.Object):
    def __init__(self, bus, store, path=DEFAULT):
        super().__init__(bus, path)
        self.store = store

    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo")
    def CreateItem(self, properties, secret, replace):
        attributes = properties.get("org.freedesktop.Secret.Item.Attributes", {})
        item = self.store.add({str(k): str(v) for k, v in attributes.items()}, bytes(secret[2]))
        return (dbus.ObjectPath(item.__dbus_object_path__), dbus.ObjectPath("/"))

    @dbus.service.method(COLLECTION, in_signature="a{ss}", out_signature="ao")
    def SearchItems(self, attributes):
        return [dbus.ObjectPath(i.__dbus_object_path__) for i in self.store.matching(attributes)]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Items": dbus.Array([dbus.ObjectPath(i.__dbus_object_path__) for i in self.store.items],
                                    signature="o"),
                "Locked": False, "Label": "login", "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Store(bus, sys.argv[1], sys.argv[2])
    name = dbus.service.BusName("org.freedesktop.secrets", bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
