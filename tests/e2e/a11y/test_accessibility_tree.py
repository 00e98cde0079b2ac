"""The real zub read as a screen reader reads it: the accessibility bus started on the
world's own session bus, zub with accessibility on, and its tree walked through AT-SPI. On the
sign-in screen, on every step of onboarding and on every view of the signed-in main screen
(with notes, a folder and a todo on the real zubd), no showing control lacks a name, the
content is there with its roles, and nothing of a view that is not showing shows. The notice
and the recording's state reach a listener as the events a screen reader speaks from."""
import os
import subprocess
import sys
import tempfile
import unittest

import pyatspi
from gi.repository import GLib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from world import PASSWORD, Zub, Zubd, call, listen_address, mark_onboarded, run, seed_account, settled_window_id, store_token, wait_until  # noqa: E402

ZUB = os.environ["ZUB_BINARY"]
ZUBD = os.environ["ZUBD_BINARY"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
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


class Announcements:
    """The events a screen reader speaks from without the focus moving: an alert that shows, and
    a name that changes. Each is kept as (kind, role, name) of its source at the time."""

    KINDS = ("object:state-changed:showing", "object:property-change:accessible-name")

    def __init__(self):
        self.heard = []
        pyatspi.Registry.registerEventListener(self._hear, *self.KINDS)

    def _hear(self, event):
        try:
            if event.type.startswith("object:state-changed:showing") and not event.detail1:
                return
            self.heard.append((str(event.type), event.source.getRole(), (event.source.name or "").strip()))
        except Exception:  # a source gone before it was read
            pass

    def wait_for(self, predicate, timeout=20.0):
        """The first event heard that fits, pumping the events in until one does."""
        context = GLib.MainContext.default()

        def found():
            while context.pending():
                context.iteration(False)
            return next((e for e in self.heard if predicate(*e)), None)
        return wait_until(found, timeout=timeout)

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._hear, *self.KINDS)


def press(app, role, name, timeout=15):
    """Presses the control of this role and name as a screen reader does (its first action),
    once it is there: the showing one, else one scrolled out of sight (Qt 6.4 then reports it
    neither showing nor visible)."""
    def find():
        named = [n for n in pyatspi.findAllDescendants(app, lambda n: n.getRole() == role
                                                      and (n.name or "").strip() == name)]
        showing = [n for n in named if n.getState().contains(pyatspi.STATE_SHOWING)]
        return (showing or named or [None])[0]
    node = wait_until(find, timeout=timeout)
    assert node is not None, f"no {role} “{name}” among {[n for r, n, _ in showing_nodes(app, only_showing=False) if r == role]}"
    node.queryAction().doAction(0)


def start_accessibility_bus():
    """The accessibility bus of this world's session; it starts the registry on demand."""
    bus = subprocess.Popen([os.environ["ZUB_ATSPI_BUS_LAUNCHER"], "--launch-immediately"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    assert wait_until(lambda: run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                  "/org/a11y/bus", "org.a11y.Bus.GetAddress").returncode == 0,
                      timeout=15), "the accessibility bus did not start"
    return bus


def forget_token():
    """Signs the client out, as far as this machine knows: no token to start with."""
    path = os.path.join(os.environ["XDG_DATA_HOME"], "zub", "token")
    if os.path.exists(path):
        os.remove(path)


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
        cls.bus = start_accessibility_bus()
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
        forget_token()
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

    def headings(self, app):
        return {name for role, name, _ in showing_nodes(app) if role == pyatspi.ROLE_HEADING}

    def test_every_step_of_onboarding(self):
        # A new account that has not been through onboarding.
        call(SERVICE_URL, "POST", "/api/auth/signup", {"name": "Grace", "email": "grace@example.org", "password": PASSWORD})
        token = call(SERVICE_URL, "POST", "/api/auth/token", {"email": "grace@example.org", "password": PASSWORD})["token"]
        store_token(os.environ["XDG_DATA_HOME"], token)
        app = self.start_zub()
        run("xdotool", "mousemove", "--window", str(self.wid), "5", "5")
        seen = set()

        def step(heading, where, buttons=True):
            """Waits for the step's heading, then reads the step as a whole."""
            shown = self.tree_shows(app, lambda nodes: any(r == pyatspi.ROLE_HEADING and heading(n) for r, n, _ in nodes),
                                    timeout=30)
            self.assertTrue(shown, f"{where}: its heading never showed; headings: {self.headings(app)}")
            # The step before fades out; once it has, nothing of it shows.
            self.tree_shows(app, lambda nodes: not any(r == pyatspi.ROLE_HEADING and n in seen and not heading(n)
                                                       for r, n, _ in nodes), timeout=5)
            nodes = showing_nodes(app)
            self.assert_every_control_named(nodes, where)
            titles = {n for r, n, _ in nodes if r == pyatspi.ROLE_HEADING}
            self.assertEqual({n for n in titles & seen if not heading(n)}, set(), f"{where}: an earlier step still shows")
            # The main screen is hidden under onboarding, not merely covered.
            self.assertFalse(any(n == "Log out" for _, n, _ in nodes), f"{where}: the main screen shows beneath")
            roles = {r for r, _, _ in nodes}
            if buttons:
                self.assertIn(pyatspi.ROLE_PUSH_BUTTON, roles, f"{where}: no buttons")
            self.assertTrue(roles & {pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC}, f"{where}: no text")
            seen.update(titles)
            return nodes

        step(lambda n: n == "zub.", "welcome")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Set up")
        # Nothing to press until a key is picked.
        step(lambda n: n == "Pick your recording key", "key pick", buttons=False)
        run("xdotool", "key", "Control_L")
        step(lambda n: n.endswith("— nice choice"), "key picked")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Next")
        step(lambda n: n.startswith("Hold "), "hold test", buttons=False)
        run("xdotool", "keydown", "Control_L")
        held = self.tree_shows(app, lambda nodes: (pyatspi.ROLE_HEADING, "That's push-to-talk.", False) in nodes)
        run("xdotool", "keyup", "Control_L")
        self.assertTrue(held, "the hold never completed")
        step(lambda n: n == "That's push-to-talk.", "hold done")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Next")
        step(lambda n: n == "Time to use your voice", "microphone")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Skip")
        nodes = step(lambda n: n == "What should zub look for?", "modes")
        self.assertIn(pyatspi.ROLE_CHECK_BOX, {r for r, _, _ in nodes}, "modes: the presets are not check boxes")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Create your own")
        self.assertTrue(self.tree_shows(app, lambda nodes: any(n == "Mode name" for _, n, _ in nodes)),
                        "the custom mode's form never showed")
        nodes = showing_nodes(app)
        self.assert_every_control_named(nodes, "custom mode form")
        fields = {n for r, n, _ in nodes if r in (pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT) and n}
        self.assertTrue({"Emoji", "Mode name", "What should it extract or produce?"} <= fields, fields)
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Start zubbing")
        self.assertTrue(self.tree_shows(app, lambda nodes: any(n == "Log out" for _, n, _ in nodes), timeout=30),
                        "the main screen never showed after onboarding")
        self.assertEqual(self.headings(app) & seen - {"Recent"}, set(), "onboarding's steps still show")

    def test_notice_and_recording_are_announced(self):
        store_token(os.environ["XDG_DATA_HOME"], self.token)
        mark_onboarded()
        app = self.start_zub()
        self.assertTrue(self.tree_shows(app, lambda nodes: any(n == "Log out" for _, n, _ in nodes), timeout=30),
                        "the main screen never showed")
        run("xdotool", "mousemove", "--window", str(self.wid), "300", "300")
        heard = Announcements()
        self.addCleanup(heard.close)

        # The notice, wherever the focus is: exporting the open todos tells how many went.
        run("xdotool", "key", "ctrl+3")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Export open todos")
        self.assertIsNotNone(
            heard.wait_for(lambda kind, role, name: role == pyatspi.ROLE_ALERT and "copied as markdown" in name),
            f"the notice was not announced; heard {heard.heard[-20:]}")

        # The recording: its state shows as an alert, and a pause renames it.
        run("xdotool", "key", "ctrl+1")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Start recording")
        self.assertIsNotNone(heard.wait_for(
            lambda kind, role, name: role == pyatspi.ROLE_ALERT and name == "Recording" and "showing" in kind),
            f"the recording was not announced; heard {heard.heard[-20:]}")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Pause recording")
        self.assertIsNotNone(heard.wait_for(
            lambda kind, role, name: role == pyatspi.ROLE_ALERT and name == "Recording paused"),
            f"the pause was not announced; heard {[e for e in heard.heard if e[1] != pyatspi.ROLE_LABEL][-20:]}; "
            f"showing: {[n for r, n, _ in showing_nodes(app) if 'ecording' in n]}")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Resume recording")
        press(app, pyatspi.ROLE_PUSH_BUTTON, "Stop recording")
        self.assertTrue(wait_until(lambda: not any(
            r == pyatspi.ROLE_ALERT and n.startswith("Recording") for r, n, _ in showing_nodes(app)), timeout=15),
            "the recording's alert still shows after the stop")


if __name__ == "__main__":
    unittest.main()
