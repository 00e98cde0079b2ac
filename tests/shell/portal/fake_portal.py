#!/usr/bin/env python3
"""A stand-in desktop portal offering GlobalShortcuts on the session bus, for tests.

Prints "ready" when its name is owned and "bind <id>=<trigger>,..." for each bind. A test
drives it through org.zub.FakePortal: Fire(id, pressed) emits Activated/Deactivated for the
current session; RefuseBinds(b) makes the next binds answer with a refusal."""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
REQUEST = "org.freedesktop.portal.Request"
CONTROL = "org.zub.FakePortal"


class Request(dbus.service.Object):
    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, code, results):
        pass


class Session(dbus.service.Object):
    def __init__(self, bus, path, portal):
        super().__init__(bus, path)
        self.portal = portal
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Session")
    def Close(self):
        print("close", self.path, flush=True)
        if self.portal.session == self.path:
            self.portal.session = None
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.session = None
        self.refusal = 0
        self.counter = 0

    def _respond(self, sender, token, code, results):
        path = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        request = Request(self.bus, path)
        GLib.idle_add(lambda: (request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv")),
                               request.remove_from_connection(), False)[-1])
        return dbus.ObjectPath(path)

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.counter += 1
        token = str(options["session_handle_token"])
        path = f"{PATH}/session/{sender[1:].replace('.', '_')}/{token}"
        Session(self.bus, path, self)
        self.pending = path
        return self._respond(sender, str(options["handle_token"]), 0, {"session_handle": dbus.String(path)})

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        print("bind " + ",".join(f"{s[0]}={s[1].get('preferred_trigger', '')}" for s in shortcuts), flush=True)
        if self.refusal:
            results = {"error": dbus.String("the key is taken")} if self.refusal == 2 else {}
            return self._respond(sender, str(options["handle_token"]), self.refusal, results)
        self.session = str(session)
        return self._respond(sender, str(options["handle_token"]), 0, {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Deactivated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and name == "version":
            return dbus.UInt32(1)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(CONTROL, in_signature="sb")
    def Fire(self, shortcut_id, pressed):
        if self.session is None:
            return
        signal = self.Activated if pressed else self.Deactivated
        signal(dbus.ObjectPath(self.session), shortcut_id, dbus.UInt64(0), dbus.Dictionary({}, signature="sv"))

    # 0 grants every bind; 1 answers as a user who cancelled the dialog, 2 as a portal that
    # refused with a reason.
    @dbus.service.method(CONTROL, in_signature="u")
    def RefuseBinds(self, code):
        self.refusal = int(code)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(BUS_NAME, bus)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, portal


if __name__ == "__main__":
    sys.exit(main())
