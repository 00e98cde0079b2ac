"""The whole app by keyboard alone, on the real binary: every key is pressed with xdotool and
the pointer never moves. Where the focus is comes from AT-SPI (the focus events a screen
reader follows), and what each step did is read from the requests the service received
(fakeservice.py, passing every request on to the real zubd): sign in, open a note from Home,
move it to a folder, add and tick a todo, search and open a result, ask a question and open a
citation, rename a folder, change a per-folder switch, log out."""
import os
import tempfile
import unittest
from urllib.parse import urlparse

import pyatspi
from gi.repository import GLib

from fakeservice import FakeService
from test_accessibility_tree import forget_token, start_accessibility_bus, zub_application
from world import PASSWORD, Zub, Zubd, call, run, seed_account, settled_window_id, wait_until

ZUB = os.environ["ZUB_BINARY"]
ZUBD = os.environ["ZUBD_BINARY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
# More stops than any screen has: a Tab walk that has not found its control by then never will.
MOST_STOPS = 150
# Presses in a row that move the focus nowhere: the key does nothing there.
STILL_PRESSES = 4


class Focus:
    """Where the keyboard focus goes, as AT-SPI reports it: (role, name) of each control that
    gains it, in order."""

    def __init__(self):
        self.moves = []
        pyatspi.Registry.registerEventListener(self._hear, "object:state-changed:focused")

    def _hear(self, event):
        if not event.detail1:
            return
        try:
            role = event.source.getRole()
            # A password field's name is its description: Qt 6.4 sends none for it.
            name = event.source.description if role == pyatspi.ROLE_PASSWORD_TEXT else event.source.name
            self.moves.append((role, (name or "").strip()))
        except Exception:  # a control gone before it was read
            pass

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)
        return len(self.moves)

    def now(self):
        self.pump()
        return self.moves[-1] if self.moves else None

    def wait_for(self, name, timeout=15):
        """Until the focus is on the control of this name (it may be put there by the app)."""
        return wait_until(lambda: self.now() is not None and self.now()[1] == name, timeout=timeout)

    def move_to(self, name, key="Tab"):
        """Presses `key` until the control of this name has the focus; the names passed on the
        way when it never does."""
        self.pump()
        if self.moves and self.moves[-1][1] == name:
            return
        passed = []
        still = 0
        # Bounded twice: by the stops a screen has, and by presses that move the focus nowhere.
        for _ in range(MOST_STOPS):
            before = self.pump()
            run("xdotool", "key", key)
            wait_until(lambda: self.pump() > before, timeout=2)
            if len(self.moves) == before:
                still += 1
                if still == STILL_PRESSES:
                    break
                continue
            still = 0
            passed.append(self.moves[-1][1])
            if self.moves[-1][1] == name:
                return
        raise AssertionError(f"{key} never reached “{name}”; it went through {passed}")

    def close(self):
        pyatspi.Registry.deregisterEventListener(self._hear, "object:state-changed:focused")


def keys(*names):
    for name in names:
        run("xdotool", "key", name)


def type_text(text):
    run("xdotool", "type", "--delay", "20", text)


class KeyboardOnly(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.bus = start_accessibility_bus()
        cls.zubd = Zubd(ZUBD, "127.0.0.1:0", os.path.join(cls.scratch.name, "zubd.sqlite3"),
                        os.path.join(cls.scratch.name, "zubd.log"))
        token, cls.notes = seed_account(cls.zubd.url, notes=3)
        cls.folder = call(cls.zubd.url, "POST", "/api/folders", {"name": "Work"}, token)["data"]["id"]
        # The client talks to the address it was built with, where the recorder passes it on.
        cls.service = FakeService(SERVICE.port, host=SERVICE.hostname, upstream=int(cls.zubd.url.rsplit(":", 1)[1]),
                                  bind_timeout=30)

    @classmethod
    def tearDownClass(cls):
        cls.service.close()
        cls.zubd.stop()
        cls.bus.terminate()
        cls.bus.wait()
        cls.scratch.cleanup()

    def sent(self, method, path, since=0, status=None):
        """Requests of this method and path (a prefix when it ends in '/') after the first
        `since` exchanges."""
        with self.service.lock:
            exchanges = self.service.exchanges[since:]
        return [e for e in exchanges if e["method"] == method
                and (e["path"] == path or (path.endswith("/") and e["path"].startswith(path)))
                and (status is None or e["status"] == status)]

    def mark(self):
        with self.service.lock:
            return len(self.service.exchanges)

    def expect(self, method, path, since, what, timeout=20, where=lambda body: True):
        found = wait_until(lambda: [e for e in self.sent(method, path, since) if where(e["request"] or {})],
                           timeout=timeout)
        with self.service.lock:
            got = [(e["method"], e["path"], e["status"]) for e in self.service.exchanges[since:]]
        self.assertTrue(found, f"{what}: no such {method} {path} reached the service; it got {got}")
        return found[0]

    def type_into(self, field, text, opened_by):
        """Types into the field the view's key has just focused: the words arrive there."""
        type_text(text)
        self.assertTrue(wait_until(lambda: field_text(field) == text, timeout=5),
                        f"{opened_by} reported the focus in “{field}”, but what was typed did not arrive "
                        f"(the field holds {field_text(field)!r})")

    def test_the_whole_app_by_keyboard(self):
        forget_token()
        zub = Zub(ZUB, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.addCleanup(zub.stop)
        # The keyboard's focus on the window, as a window manager gives it; the pointer stays put.
        run("xdotool", "windowfocus", str(settled_window_id()))
        self.assertIsNotNone(wait_until(zub_application, timeout=30), "zub never appeared on the accessibility bus")
        focus = Focus()
        self.addCleanup(focus.close)

        with self.subTest(step="sign in"):
            since = self.mark()
            focus.move_to("Email")
            type_text("ada@example.org")
            focus.move_to("Password")
            type_text(PASSWORD)
            keys("Return")
            self.expect("POST", "/api/auth/token", since, "sign in")
            self.assertTrue(wait_until(lambda: self.sent("GET", "/api/notes", since, status=200), timeout=30),
                            "the main screen did not load the notes")

        note = self.notes[1]
        with self.subTest(step="open a note from Home"):
            since = self.mark()
            focus.move_to("Open note “Thought number 2”")
            keys("Return")
            self.expect("GET", f"/api/notes/{note}", since, "open a note")

        with self.subTest(step="move it to a folder"):
            since = self.mark()
            focus.move_to("Move to folder")
            keys("Return")
            # The menu holds the keyboard: Tab goes round its entries.
            focus.move_to("Work")
            keys("Return")
            self.expect("PATCH", f"/api/notes/{note}", since, "move to a folder",
                        where=lambda body: body.get("folderId") == self.folder)

        with self.subTest(step="add and tick a todo"):
            since = self.mark()
            keys("ctrl+3")
            focus.move_to("New todo")
            type_text("Water the plants")
            keys("Return")
            added = self.expect("POST", "/api/todos", since, "add a todo",
                                where=lambda body: body.get("text") == "Water the plants")
            todo = (added["reply"] or {}).get("data", {}).get("id")
            focus.move_to("Mark “Water the plants” done")
            keys("space")
            self.expect("PATCH", f"/api/todos/{todo}", since, "tick the todo", where=lambda body: body.get("done") is True)

        with self.subTest(step="search and open a result"):
            keys("ctrl+f")
            self.assertTrue(focus.wait_for("Search your notes"), "Ctrl+F did not put the cursor in the search field")
            self.type_into("Search your notes", "Thought number 3", "Ctrl+F")
            since = self.mark()
            focus.move_to("Open note “Thought number 3”", key="Down")
            keys("Return")
            self.expect("GET", f"/api/notes/{self.notes[0]}", since, "open a search result")

        with self.subTest(step="ask a question and open a citation"):
            since = self.mark()
            keys("ctrl+2")
            self.assertTrue(focus.wait_for("Question"), "Ctrl+2 did not put the cursor in the question field")
            self.type_into("Question", "What about the brochures?", "Ctrl+2")
            keys("Return")
            self.expect("POST", "/api/ask", since, "ask a question", timeout=60)
            since = self.mark()
            # The answer's links come once it has arrived.
            wait_until(lambda: shows(pyatspi.ROLE_LINK, None), timeout=60)
            cited = focus_to_citation(focus)
            self.assertTrue(cited, f"no citation took the focus; it went through {[n for _, n in focus.moves[-40:]]}")
            keys("Return")
            self.expect("GET", "/api/notes/", since, "open a citation")

        with self.subTest(step="rename a folder"):
            since = self.mark()
            keys("ctrl+6")
            focus.move_to("Rename Work")
            keys("Return")
            self.assertTrue(focus.wait_for("New name for Work"), "renaming did not put the cursor in the name field")
            keys("ctrl+a")
            type_text("Projects")
            keys("Return")
            self.expect("PATCH", f"/api/folders/{self.folder}", since, "rename a folder",
                        where=lambda body: body.get("name") == "Projects")

        with self.subTest(step="change a per-folder switch"):
            since = self.mark()
            focus.move_to("Include Projects in Ask")
            keys("space")
            self.expect("PATCH", f"/api/folders/{self.folder}", since, "change a folder's switch",
                        where=lambda body: "name" not in body)

        with self.subTest(step="log out"):
            since = self.mark()
            focus.move_to("Log out")
            keys("Return")
            self.expect("POST", "/api/auth/logout", since, "log out")
            self.assertTrue(wait_until(lambda: shows(pyatspi.ROLE_TEXT, "Email") or shows(pyatspi.ROLE_ENTRY, "Email"),
                                       timeout=20),
                            "the sign-in screen did not come back")


def shows(role, name):
    """Whether zub shows a control of this role (and name, unless None)."""
    app = zub_application()
    return app is not None and pyatspi.findDescendant(
        app, lambda n: n.getRole() == role and (name is None or (n.name or "").strip() == name)
        and n.getState().contains(pyatspi.STATE_SHOWING)) is not None


def field_text(name):
    """What the named text field holds, as a screen reader reads it."""
    app = zub_application()
    node = app and pyatspi.findDescendant(app, lambda n: (n.name or "").strip() == name
                                          and n.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY))
    return node.queryText().getText(0, -1) if node else None


def focus_to_citation(focus):
    """Tabs on until a cited note's link has the focus."""
    for _ in range(MOST_STOPS):
        before = focus.pump()
        run("xdotool", "key", "Tab")
        wait_until(lambda: focus.pump() > before, timeout=2)
        now = focus.now()
        if now and now[0] == pyatspi.ROLE_LINK and now[1].startswith("Open note “"):
            return True
    return False


if __name__ == "__main__":
    unittest.main()
