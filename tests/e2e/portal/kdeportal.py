"""A KDE desktop's real global-shortcut stack on the world's display and session bus:
kglobalaccel (it grabs the keys on the X display), the KDE portal backend and
xdg-desktop-portal, which serves org.freedesktop.portal.GlobalShortcuts to applications.

The KDE backend that Debian 12 ships binds nothing by itself: BindShortcuts answers at once and
asks the desktop's shortcut settings to let the user choose a key for the new shortcut (with
no settings application here, that request goes nowhere). `accept` does what choosing the
key there amounts to for kglobalaccel: the shortcut, in the component the portal named after
the session, is made present with its key, so kglobalaccel grabs it and tells the portal of
each press and release."""
import os
import subprocess
import xml.etree.ElementTree as ElementTree

import dbus

from world import wait_until

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"
SESSIONS = PORTAL_PATH + "/session"

KGLOBALACCEL = "/usr/bin/kglobalaccel5"
PORTAL_DAEMON = "/usr/libexec/xdg-desktop-portal"
KDE_BACKEND = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"

# Qt's key codes, as kglobalaccel keeps them.
META = 0x10000000
KEY_SPACE = 0x20
# kglobalaccel's setShortcut flag: the action is present (an application holds it).
SET_PRESENT = 2


class KdePortal:
    """`environment`: what the stack's processes get besides the test's own (a Wayland session
    names its display there). `kglobalaccel`: start kglobalaccel5; KWin on Wayland serves
    kglobalaccel itself."""

    def __init__(self, scratch, environment=None, kglobalaccel=True):
        self.scratch = scratch
        self.processes = {}
        self.environment = dict(os.environ)
        # The portal daemon picks the backends whose UseIn names the current desktop.
        self.environment["XDG_CURRENT_DESKTOP"] = "KDE"
        self.environment.update(environment or {})
        self.bus = dbus.SessionBus()
        if kglobalaccel:
            self.start("kglobalaccel", [KGLOBALACCEL])
        self.wait_for_name("org.kde.kglobalaccel")
        self.start("kde-backend", [KDE_BACKEND])
        self.wait_for_name("org.freedesktop.impl.portal.desktop.kde")
        # -r: replace any portal already on the bus (none on the world's), no service activation.
        self.start("portal", [PORTAL_DAEMON, "-r"])
        self.wait_for_name(PORTAL)

    def start(self, name, command):
        log = open(os.path.join(self.scratch, name + ".log"), "w")
        self.processes[name] = (subprocess.Popen(command, env=self.environment, stdout=log,
                                                 stderr=subprocess.STDOUT), log)

    def stop(self, name):
        process, log = self.processes.pop(name)
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        log.close()

    def close(self):
        for name in list(self.processes):
            self.stop(name)

    def wait_for_name(self, name, timeout=20.0):
        if not wait_until(lambda: self.bus.name_has_owner(name), timeout):
            raise AssertionError(f"{name} did not appear on the session bus")

    def shortcuts_version(self):
        portal = self.bus.get_object(PORTAL, PORTAL_PATH)
        return int(portal.Get(SHORTCUTS, "version", dbus_interface=dbus.PROPERTIES_IFACE))

    def _children(self, path):
        try:
            xml = self.bus.get_object(PORTAL, path).Introspect(dbus_interface=dbus.INTROSPECTABLE_IFACE)
        except dbus.DBusException:
            return []
        return [node.get("name") for node in ElementTree.fromstring(str(xml)).findall("node")]

    def session_tokens(self):
        """The tokens of the global-shortcut sessions open on the portal, whoever opened them."""
        return [token for sender in self._children(SESSIONS) for token in self._children(f"{SESSIONS}/{sender}")]

    def accept(self, component, action, keys, description="zub recording key"):
        """Gives `action` of `component` the key sequence `keys` (a Qt key code), as choosing
        it in the desktop's shortcut settings would. Answers the keys kglobalaccel granted
        (none when another component holds them)."""
        accel = dbus.Interface(self.bus.get_object("org.kde.kglobalaccel", "/kglobalaccel"), "org.kde.KGlobalAccel")
        action_id = dbus.Array([component, action, component, description], signature="s")
        accel.doRegister(action_id)
        return [int(k) for k in accel.setShortcut(action_id, dbus.Array([keys], signature="i"), dbus.UInt32(SET_PRESENT))]
