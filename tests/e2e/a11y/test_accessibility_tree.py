"""The real zub read as a screen reader reads it: the accessibility bus started on the
world's own session bus, zub with accessibility on, and its tree walked through AT-SPI. On the
sign-in screen and on every view of the signed-in main screen (with notes, a folder and a
todo on the real zubd), no showing control lacks a name, the content is there with its roles,
and nothing of a view that is not showing shows."""
import os
import subprocess
import sys
import tempfile
import unittest

import pyatspi

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from world import Zub, Zubd, call, listen_address, mark_onboarded, run, seed_account, settled_window_id, store_token, wait_until  # noqa: E402

ZUB = os.environ["ZUB_BINARY"]
ZUBD = os.environ["ZUBD_BINARY"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
BUS_LAUNCHER = os.environ["ZUB_ATSPI_BUS_LAUNCHER"]
# Far more nodes and depth than the window has: a walk past them is a cycle.
MOST_NODES = 20000
DEEPEST = 80

CONTROLS = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LINK, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_LIST_ITEM,
}
# Each view's heading, which no other view shows.
HEADINGS = {"ask": "Ask", "todos": "Todos", "search": "Search", "sessions": "Sessions", "settings": "Settings"}
VIEW_KEYS = {"home": "ctrl+1", "ask": "ctrl+2", "todos": "ctrl+3", "search": "ctrl+4", "sessions": "ctrl+5",
             "settings": "ctrl+6"}


def showing_nodes(root, only_showing=True):
    """(role, name, editable) of every node that shows (or of every node), depth first. A
    password field's name is its description: Qt 6.4 sends none for it. A combo box's parts
    (its text and list) are its own, spoken as the combo box."""
    found = []
    stack = [(root, 0)]
    while stack and len(found) < MOST_NODES:
        node, depth = stack.pop()
        try:
            states = node.getState()
            if only_showing and not states.contains(pyatspi.STATE_SHOWING) and depth > 1:
                continue
            role = node.getRole()
            name = node.description if role == pyatspi.ROLE_PASSWORD_TEXT else node.name
            found.append((role, (name or "").strip(), states.contains(pyatspi.STATE_EDITABLE)))
            if depth < DEEPEST and role != pyatspi.ROLE_COMBO_BOX:
                stack.extend((node.getChildAtIndex(i), depth + 1) for i in reversed(range(node.childCount)))
        except Exception:  # a node gone while walked (a row that was just replaced)
            continue
    return found


def zub_application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "zub" and app.childCount > 0:
            return app
    return None


class AccessibilityTree(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        # The accessibility bus of this world's session; it starts the registry on demand.
        cls.bus = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        assert wait_until(lambda: run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                      "/org/a11y/bus", "org.a11y.Bus.GetAddress").returncode == 0,
                          timeout=15), "the accessibility bus did not start"
        cls.zubd = Zubd(ZUBD, listen_address(SERVICE_URL), os.path.join(cls.scratch.name, "zubd.sqlite3"),
                        os.path.join(cls.scratch.name, "zubd.log"))
        cls.token, cls.note_ids = seed_account(SERVICE_URL, notes=4)
        call(SERVICE_URL, "POST", "/api/folders", {"name": "Work"}, cls.token)
        call(SERVICE_URL, "POST", "/api/todos", {"text": "Call the bank"}, cls.token)

    @classmethod
    def tearDownClass(cls):
        cls.zubd.stop()
        cls.bus.terminate()
        cls.bus.wait()
        cls.scratch.cleanup()

    def start_zub(self):
        zub = Zub(ZUB, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.addCleanup(zub.stop)
        self.wid = settled_window_id()
        app = wait_until(zub_application, timeout=30)
        self.assertIsNotNone(app, "zub never appeared on the accessibility bus:\n" + "".join(zub.output[-20:]))
        return app

    def tree_shows(self, app, predicate, timeout=15):
        return wait_until(lambda: predicate(showing_nodes(app)), timeout=timeout)

    def assert_every_control_named(self, nodes, where):
        nameless = [str(role) for role, name, editable in nodes
                    if not name and (role in CONTROLS or (editable and role == pyatspi.ROLE_TEXT))]
        controls = [(str(role), name) for role, name, editable in nodes if role in CONTROLS]
        self.assertEqual(nameless, [], f"{where}: controls without a name among {controls}")

    def test_sign_in_screen_and_every_view(self):
        # Signed out: the sign-in screen.
        app = self.start_zub()
        self.assertTrue(self.tree_shows(app, lambda nodes: any(n == "Sign in" or n == "Log in" for _, n, _ in nodes)
                                        or any(r == pyatspi.ROLE_PASSWORD_TEXT for r, _, _ in nodes)),
                        "the sign-in screen never showed")
        nodes = showing_nodes(app)
        self.assert_every_control_named(nodes, "sign-in screen")
        roles = {role for role, _, _ in nodes}
        self.assertIn(pyatspi.ROLE_PASSWORD_TEXT, roles, "no password field")
        self.assertTrue(any(name == "Sign up" for _, name, _ in nodes), "“Sign up” is not exposed")
        self.doCleanups()

        # Signed in, on every view.
        store_token(os.environ["XDG_DATA_HOME"], self.token)
        mark_onboarded()
        app = self.start_zub()
        self.assertTrue(self.tree_shows(app, lambda nodes: any(n == "Log out" for _, n, _ in nodes), timeout=30),
                        "the main screen never showed")
        run("xdotool", "mousemove", "--window", str(self.wid), "300", "300")
        for view, keys in VIEW_KEYS.items():
            with self.subTest(view=view):
                run("xdotool", "key", keys)
                heading = HEADINGS.get(view)
                if heading:
                    shown = self.tree_shows(app, lambda nodes: (pyatspi.ROLE_HEADING, heading, False) in nodes)
                    self.assertTrue(shown, f"{view}: its heading never showed")
                else:
                    self.assertTrue(self.tree_shows(app, lambda nodes: any(
                        r == pyatspi.ROLE_HEADING and n == "Recent" for r, n, _ in nodes)), "home: no “Recent” heading")
                # The view left fades out; once it has, nothing of it shows.
                others = {h for v, h in HEADINGS.items() if v != view}
                self.tree_shows(app, lambda nodes: not any(
                    r == pyatspi.ROLE_HEADING and n in others for r, n, _ in nodes), timeout=5)
                nodes = showing_nodes(app)
                self.assert_every_control_named(nodes, view)
                headings = {name for role, name, _ in nodes if role == pyatspi.ROLE_HEADING}
                self.assertEqual(others & headings, set(), f"{view}: headings of views that are not showing")
                roles = {role for role, _, _ in nodes}
                # Every view has the sidebar's page tabs and its own texts.
                self.assertIn(pyatspi.ROLE_PAGE_TAB, roles, f"{view}: no page tabs")
                if view != "search":
                    self.assertIn(pyatspi.ROLE_LABEL, roles, f"{view}: no static text")
                if view == "home":
                    self.assertTrue(any(role == pyatspi.ROLE_PUSH_BUTTON and name.startswith("Open note “Thought number")
                                        for role, name, _ in nodes), "home: the note cards are not exposed")
                if view == "todos":
                    self.assertIn((pyatspi.ROLE_CHECK_BOX, "Mark “Call the bank” done", False), nodes)
                if view == "sessions":
                    self.assertIn(pyatspi.ROLE_LIST_ITEM, roles, "sessions: no rows")
                if view == "settings":
                    # Below the fold: in the tree, though not showing until scrolled to.
                    self.assertIn((pyatspi.ROLE_CHECK_BOX, "Include Work in Ask", False),
                                  showing_nodes(app, only_showing=False))


if __name__ == "__main__":
    unittest.main()
