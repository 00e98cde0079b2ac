#!/usr/bin/env python3
"""A secret store on the session bus (org.freedesktop.secrets, plain sessions only): it reads,
writes and replaces entries but refuses to delete them, as a locked-down keyring may. It starts
with the entry KEY = VALUE, or none; with --delay it answers every call about entries that
many seconds late, as a slow keyring does. AnsweredWrites (org.zub.test.FakeSecretStore) tells
a test how many writes it has confirmed.

Usage: fake_secret_store.py [--delay SECONDS] [KEY VALUE]
"""
import argparse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

SERVICE = "org.freedesktop.Secret.Service"
COLLECTION = "org.freedesktop.Secret.Collection"
ITEM = "org.freedesktop.Secret.Item"
SESSION = "org.freedesktop.Secret.Session"
# The test's own questions to the store.
TEST = "org.zub.test.FakeSecretStore"
PATH = "/org/freedesktop/secrets"
DEFAULT = PATH + "/collection/login"


DELAY_MS = 0


def answer(reply, *values, then=None):
    """Replies now, or DELAY_MS later; `then` runs once the reply is sent."""
    def send():
        reply(*values)
        if then:
            then()
        return False
    if not DELAY_MS:
        send()
        return
    GLib.timeout_add(DELAY_MS, send)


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

    @dbus.service.method(ITEM, in_signature="o", out_signature="(oayays)", async_callbacks=("reply", "error"))
    def GetSecret(self, session, reply, error):
        answer(reply, (session, dbus.ByteArray(b""), dbus.ByteArray(self.value), "text/plain"))

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Locked": False, "Attributes": dbus.Dictionary(self.attributes, signature="ss"),
                "Label": "zub", "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}


class Store(dbus.service.Object):
    def __init__(self, bus, key=None, value=None):
        super().__init__(bus, PATH)
        self.bus = bus
        self.items = []
        self.answered_writes = 0
        self.sessions = 0
        self.collection = Collection(bus, self)
        # Writers address the default collection through its alias path.
        self.alias = Collection(bus, self, PATH + "/aliases/default")
        if key is not None:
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

    def answered_write(self):
        self.answered_writes += 1

    def matching(self, attributes):
        # Entries are told apart by their key alone.
        return [i for i in self.items if i.attributes.get("user") == attributes.get("user")]

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo", async_callbacks=("reply", "error"))
    def OpenSession(self, algorithm, _input, reply, error):
        if algorithm != "plain":
            error(NotSupported("plain only"))
            return
        self.sessions += 1
        path = PATH + "/session/%d" % self.sessions
        Session(self.bus, path)
        answer(reply, dbus.String("", variant_level=1), dbus.ObjectPath(path))

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao", async_callbacks=("reply", "error"))
    def SearchItems(self, attributes, reply, error):
        answer(reply, [dbus.ObjectPath(i.__dbus_object_path__) for i in self.matching(attributes)],
               dbus.Array([], signature="o"))

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo")
    def Unlock(self, objects):
        return (objects, dbus.ObjectPath("/"))

    @dbus.service.method(SERVICE, in_signature="aoo", out_signature="a{o(oayays)}",
                         async_callbacks=("reply", "error"))
    def GetSecrets(self, items, session, reply, error):
        found = {i.__dbus_object_path__: i for i in self.items}
        answer(reply, dbus.Dictionary({dbus.ObjectPath(p): (session, dbus.ByteArray(b""), dbus.ByteArray(found[p].value),
                                                            "text/plain") for p in items if p in found},
                                      signature="o(oayays)"))

    @dbus.service.method(TEST, out_signature="u")
    def AnsweredWrites(self):
        """How many writes the store has confirmed to their writer (an entry exists as soon as
        it is written, its confirmation comes with the delay)."""
        return self.answered_writes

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

    @dbus.service.method(COLLECTION, in_signature="a{sv}(oayays)b", out_signature="oo",
                         async_callbacks=("reply", "error"))
    def CreateItem(self, properties, secret, replace, reply, error):
        attributes = properties.get("org.freedesktop.Secret.Item.Attributes", {})
        item = self.store.add({str(k): str(v) for k, v in attributes.items()}, bytes(secret[2]))
        answer(reply, dbus.ObjectPath(item.__dbus_object_path__), dbus.ObjectPath("/"), then=self.store.answered_write)

    @dbus.service.method(COLLECTION, in_signature="a{ss}", out_signature="ao", async_callbacks=("reply", "error"))
    def SearchItems(self, attributes, reply, error):
        answer(reply, [dbus.ObjectPath(i.__dbus_object_path__) for i in self.store.matching(attributes)])

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"Items": dbus.Array([dbus.ObjectPath(i.__dbus_object_path__) for i in self.store.items],
                                    signature="o"),
                "Locked": False, "Label": "login", "Created": dbus.UInt64(0), "Modified": dbus.UInt64(0)}


def main():
    global DELAY_MS
    parser = argparse.ArgumentParser()
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("entry", nargs="*", metavar="KEY VALUE")
    options = parser.parse_args()
    if len(options.entry) not in (0, 2):
        parser.error("an entry is a key and a value")
    DELAY_MS = int(options.delay * 1000)
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    Store(bus, *options.entry)
    name = dbus.service.BusName("org.freedesktop.secrets", bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


if __name__ == "__main__":
    main()
