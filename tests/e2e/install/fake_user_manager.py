#!/usr/bin/env python3
"""A user service manager on the session bus (org.freedesktop.systemd1, StartUnit only), for a
machine where systemd cannot run: StartUnit(NAME, MODE) looks NAME up in the unit folder it
was given, runs the unit's ExecStart= as its own child (%h read as $HOME, its output into
OUTPUT), prints "started NAME MODE PID" and answers a job path; an unknown unit is answered
with systemd's NoSuchUnit error. Prints "ready" once it owns its name.

Usage: fake_user_manager.py UNIT-FOLDER OUTPUT
"""
import os
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging"))
from unitfiles import expand_command, unit_settings  # noqa: E402

MANAGER = "org.freedesktop.systemd1.Manager"


class NoSuchUnit(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.systemd1.NoSuchUnit"


class Manager(dbus.service.Object):
    def __init__(self, bus, units, output):
        super().__init__(bus, "/org/freedesktop/systemd1")
        self.units = units
        self.output = output
        self.children = []
        self.jobs = 0

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StartUnit(self, name, mode):
        path = os.path.join(self.units, name)
        if "/" in name or not os.path.isfile(path):
            raise NoSuchUnit(f"Unit {name} not found.")
        home = os.environ["HOME"]
        argv = expand_command(unit_settings(path)["ExecStart"][-1], os.environ, {"%h": home})
        with open(self.output, "a") as log:
            child = subprocess.Popen(argv, cwd=home, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.children.append(child)
        print(f"started {name} {mode} {child.pid}", flush=True)
        self.jobs += 1
        return dbus.ObjectPath(f"/org/freedesktop/systemd1/job/{self.jobs}")


def main():
    units, output = sys.argv[1:3]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = Manager(bus, units, output)
    name = dbus.service.BusName("org.freedesktop.systemd1", bus)
    print("ready", flush=True)
    try:
        GLib.MainLoop().run()
    finally:
        for child in manager.children:
            child.terminate()
        del name


if __name__ == "__main__":
    main()
