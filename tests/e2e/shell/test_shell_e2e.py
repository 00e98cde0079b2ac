"""The real zub binary under a private X server and D-Bus session."""
import http.server
import os
import queue
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

from world import Probe, Zub, is_viewable, mark_onboarded, zub_environment, request_close, run, settled_window_id, wait_until, window_id, window_info  # noqa: E402

ZUB = os.environ["ZUB_BINARY"]
ZUB_PROBED = os.environ["ZUB_PROBED_BINARY"]
SEND_WM_DELETE = os.environ["ZUB_SEND_WM_DELETE"]
X11_KEYS = os.environ["ZUB_X11_KEYS"]
HERE = os.path.dirname(os.path.abspath(__file__))


def size_hints(wid):
    return run("xprop", "-id", str(wid), "WM_NORMAL_HINTS").stdout


class WindowTests(unittest.TestCase):
    def setUp(self):
        self.zub = Zub(ZUB)
        self.addCleanup(self.zub.stop)
        self.wid = settled_window_id()

    def test_window_opens_titled_at_its_size_with_its_minimum(self):
        info = window_info(self.wid)
        self.assertEqual((info["Width"], info["Height"]), ("1100", "760"))
        self.assertIn('"zub."', run("xprop", "-id", str(self.wid), "_NET_WM_NAME").stdout)
        hints = size_hints(self.wid)
        self.assertIn("program specified minimum size: 720 by 520", hints)
        self.assertNotIn("maximum size", hints)

    def test_menu_bar_quit_shortcut_exits_zero(self):
        run("xdotool", "windowfocus", "--sync", str(self.wid))
        run("xdotool", "key", "--clearmodifiers", "ctrl+q")
        self.assertEqual(self.zub.wait(10), 0, "".join(self.zub.output))

    def test_second_launch_while_shown_exits_zero(self):
        second = subprocess.run([ZUB], capture_output=True, text=True, timeout=20, env=zub_environment())
        self.assertEqual(second.returncode, 0)
        self.assertTrue(is_viewable(self.wid))
        self.assertEqual(len(run("xdotool", "search", "--name", r"^zub\.$").stdout.split()), 1)


class Reporter:
    """A helper process that says "ready", then reports what it sees one line at a time."""

    def __init__(self, argv, failure):
        self.process = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        if self.next_line() != "ready":
            raise AssertionError(failure)

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def next_line(self, timeout=15.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)


class Helper(Reporter):
    """One of this folder's D-Bus stand-ins."""

    def __init__(self, script):
        super().__init__([sys.executable, os.path.join(HERE, script)], script + " did not start")


def start_zub(test):
    """Starts zub-probed for `test`, stopped and its probe closed when the test ends; returns
    the id of its settled window."""
    test.probe = Probe()
    test.addCleanup(test.probe.close)
    test.zub = Zub(ZUB_PROBED, test.probe)
    test.addCleanup(test.zub.stop)
    return settled_window_id()


def wait_for_interface_hotkey(probe):
    """The main screen registers the recording key (by default Super+Space) when it loads,
    replacing every shortcut held before. Tests that register their own wait for that first,
    so the interface's registration cannot land in the middle of theirs."""
    assert wait_until(lambda: probe.call("global-shortcut.is-registered", "Super+Space").get("ok"),
                      timeout=20.0), "the interface never registered its recording key"


class ChannelTests(unittest.TestCase):
    def setUp(self):
        mark_onboarded()
        # A desktop with a tray, where closing the window hides it.
        self.tray_host = Helper("sni_watcher.py")
        self.addCleanup(self.tray_host.stop)
        self.wid = start_zub(self)
        wait_for_interface_hotkey(self.probe)
        for event in ("hotkey-down", "hotkey-up"):
            self.assertIn("ok", self.probe.listen(event))

    def register(self, accelerator):
        self.assertEqual(self.probe.call("global-shortcut.unregister-all"), {"id": self.probe.next_id - 1, "ok": None})
        return self.probe.call("global-shortcut.register", [accelerator])

    def press(self, keys, hold=0.15):
        run("xdotool", "keydown", keys)
        time.sleep(hold)
        run("xdotool", "keyup", keys)

    def test_each_press_gives_one_down_and_one_up(self):
        cases = [
            ("Ctrl+Space", "ctrl+space"),
            ("F5", "F5"),
            ("Alt+Shift+K", "alt+shift+k"),
            ("Q", "q"),
            ("Backquote", "grave"),
            ("Super+Space", "super+space"),
        ]
        for accelerator, keys in cases:
            with self.subTest(accelerator=accelerator):
                reply = self.register(accelerator)
                self.assertIn("ok", reply, reply)
                self.assertTrue(self.probe.call("global-shortcut.is-registered", accelerator)["ok"])
                self.press(keys)
                self.press(keys, hold=0.6)
                self.assertEqual(self.probe.drain_events(4),
                                 ["hotkey-down", "hotkey-up", "hotkey-down", "hotkey-up"])

    def test_presses_reach_the_interface_while_hidden_and_with_numlock(self):
        self.assertIn("ok", self.register("Ctrl+Space"))
        self.assertTrue(request_close(SEND_WM_DELETE, self.wid))
        self.press("ctrl+space")
        self.assertEqual(self.probe.drain_events(2), ["hotkey-down", "hotkey-up"])
        run("xdotool", "key", "Num_Lock")
        try:
            self.press("ctrl+space")
            self.assertEqual(self.probe.drain_events(2), ["hotkey-down", "hotkey-up"])
        finally:
            run("xdotool", "key", "Num_Lock")

    def test_no_events_without_a_registration(self):
        self.press("ctrl+space")
        self.assertIn("ok", self.register("Ctrl+Space"))
        self.assertIn("ok", self.probe.call("global-shortcut.unregister-all"))
        self.assertFalse(self.probe.call("global-shortcut.is-registered", "Ctrl+Space")["ok"])
        self.press("ctrl+space")
        self.press("F5")
        self.assertEqual(self.probe.drain_events(), [])

    def test_refusals_and_errors(self):
        cases = [
            # (command, args, label, origin, expected error fragment)
            ("global-shortcut.register-all", ["F6"], None, None, 'command "global-shortcut.register-all" is not allowed'),
            ("global-shortcut.register", ["F6"], "other", None, 'is not allowed for window "other"'),
            ("global-shortcut.register", ["F6"], None, "https://example.com", "is not allowed from origin"),
            ("shell.execute", None, None, None, 'command "shell.execute" not found'),
            ("global-shortcut.register", ["Hyper+Space"], None, None, 'unrecognised key name "Hyper"'),
            ("global-shortcut.register", ["Space+Ctrl"], None, None, "comes after the main key"),
        ]
        for command, args, label, origin, expected in cases:
            with self.subTest(command=command, label=label, origin=origin):
                reply = self.probe.call(command, args, label=label, origin=origin)
                self.assertIn("error", reply)
                self.assertIn(expected, reply["error"])
        self.assertEqual(self.probe.call("app.name")["ok"], "zub")
        self.assertEqual(self.probe.call("app.version")["ok"], "0.1.0")
        self.assertEqual(self.probe.call("window.title")["ok"], "zub.")
        self.press("F6")
        self.assertEqual(self.probe.drain_events(), [])

    def test_a_combination_held_by_another_program_fails(self):
        self.assertIn("ok", self.register("Ctrl+Alt+J"))
        other_probe = Probe()
        self.addCleanup(other_probe.close)
        runtime = os.path.join(other_probe.dir, "runtime")
        os.mkdir(runtime, 0o700)
        # A separate runtime directory makes it a separate instance, i.e. another X client.
        other = Zub(ZUB_PROBED, other_probe, env={"XDG_RUNTIME_DIR": runtime})
        self.addCleanup(other.stop)
        wait_for_interface_hotkey(other_probe)
        reply = other_probe.call("global-shortcut.register", ["Ctrl+Alt+J"])
        self.assertIn("already held by another program", reply.get("error", ""))
        self.assertFalse(other_probe.call("global-shortcut.is-registered", "Ctrl+Alt+J")["ok"])


class Witness(Reporter):
    """Another X client's window with the keyboard focus, reporting the key presses it gets."""

    def __init__(self):
        super().__init__([X11_KEYS, "witness"], "the witness window did not get the focus")


class KeymapTests(unittest.TestCase):
    """Which modifier bit carries Super is the keymap's choice. Registrations follow it, and
    where it gives Super no bit, "Super+Space" is refused rather than grabbed as bare Space."""

    def setUp(self):
        mark_onboarded()
        start_zub(self)
        wait_for_interface_hotkey(self.probe)
        for event in ("hotkey-down", "hotkey-up"):
            self.assertIn("ok", self.probe.listen(event))
        self.original_modifiers = None

    def move_super(self, where):
        done = run(X11_KEYS, "super-on", where)
        self.assertEqual(done.returncode, 0, done.stderr)
        if self.original_modifiers is None:
            self.original_modifiers = done.stdout.strip()
            self.addCleanup(run, X11_KEYS, "set-modifiers", self.original_modifiers)

    def press(self, keys, hold=0.15):
        run("xdotool", "keydown", keys)
        time.sleep(hold)
        run("xdotool", "keyup", keys)

    def test_without_a_super_modifier_super_space_is_refused_and_space_stays_free(self):
        self.assertIn("ok", self.probe.call("global-shortcut.unregister-all"))
        self.move_super("none")
        reply = self.probe.call("global-shortcut.register", ["Super+Space"])
        self.assertIn('"Super+Space" needs the Super modifier', reply.get("error", ""), reply)
        self.assertFalse(self.probe.call("global-shortcut.is-registered", "Super+Space")["ok"])
        witness = Witness()
        self.addCleanup(witness.stop)
        run("xdotool", "key", "space")
        self.assertTrue((witness.next_line() or "").startswith("press"), "the Space press was taken from the focused window")
        self.assertEqual(self.probe.drain_events(), [])

    def test_a_held_shortcut_follows_super_to_another_modifier(self):
        # The interface's own "Super+Space", registered while Super was Mod4.
        self.move_super("mod3")

        def press_and_listen():
            self.press("super+space")
            return self.probe.drain_events(settle=0.3)
        # The keymap's change reaches zub as an event of its own: pressed until it has.
        self.assertEqual(wait_until(press_and_listen, timeout=10.0, interval=0.2), ["hotkey-down", "hotkey-up"])
        self.assertTrue(self.probe.call("global-shortcut.is-registered", "Super+Space")["ok"])


class TrayTests(unittest.TestCase):
    def setUp(self):
        import dbus
        self.watcher = subprocess.Popen([sys.executable, os.path.join(HERE, "sni_watcher.py")],
                                        stdout=subprocess.PIPE, text=True)
        self.addCleanup(self.watcher.kill)
        self.assertEqual(self.watcher.stdout.readline().strip(), "ready")
        self.zub = Zub(ZUB)
        self.addCleanup(self.zub.stop)
        self.wid = settled_window_id()
        line = self.watcher.stdout.readline().split()
        self.assertEqual(line[0], "item")
        self.bus = dbus.SessionBus()
        service = line[1]
        item = self.bus.get_object(service, "/StatusNotifierItem")
        props = dbus.Interface(item, dbus.PROPERTIES_IFACE)
        self.menu = dbus.Interface(self.bus.get_object(service, props.Get("org.kde.StatusNotifierItem", "Menu")),
                                   "com.canonical.dbusmenu")
        self.item_props = props

    def entries(self):
        _, (_, _, children) = self.menu.GetLayout(0, -1, [])
        out = []
        for child in children:
            child_id, child_props, _ = child
            if child_props.get("type") == "separator" or not child_props.get("visible", True):
                continue
            out.append((str(child_props.get("label")), int(child_id)))
        return out

    def click(self, label):
        ids = dict(self.entries())
        import dbus
        self.menu.Event(ids[label], "clicked", dbus.Int32(0), dbus.UInt32(0))

    def test_menu_has_exactly_open_and_quit_and_no_tooltip(self):
        self.assertEqual([label for label, _ in self.entries()], ["Open zub", "Quit"])
        tooltip = self.item_props.Get("org.kde.StatusNotifierItem", "ToolTip")
        self.assertEqual(str(tooltip[2]), "")
        self.assertEqual(str(tooltip[3]), "")

    def test_closing_hides_the_window_and_the_process_stays(self):
        for close in ("wm-delete", "shortcut"):
            with self.subTest(close=close):
                if close == "wm-delete":
                    self.assertTrue(request_close(SEND_WM_DELETE, self.wid), "the window is still shown")
                else:
                    run("xdotool", "windowfocus", "--sync", str(self.wid))
                    run("xdotool", "key", "--clearmodifiers", "ctrl+w")
                    self.assertTrue(wait_until(lambda: not is_viewable(self.wid)), "the window is still shown")
                time.sleep(0.3)
                self.assertTrue(self.zub.alive(), "closing the window ended the process")
                # A second launch brings the same window back and ends at once.
                second = subprocess.run([ZUB], capture_output=True, text=True, timeout=20, env=zub_environment())
                self.assertEqual(second.returncode, 0, second.stdout + second.stderr)
                self.assertTrue(wait_until(lambda: is_viewable(self.wid)), "the window did not come back")
                self.assertEqual(window_id(), self.wid)

    def test_open_shows_the_hidden_window_and_quit_exits_zero(self):
        self.assertTrue(request_close(SEND_WM_DELETE, self.wid))
        self.click("Open zub")
        self.assertTrue(wait_until(lambda: is_viewable(self.wid)), "Open zub did not show the window")
        self.click("Quit")
        self.assertEqual(self.zub.wait(10), 0, "".join(self.zub.output))


def second_launch(*args):
    return subprocess.run([ZUB, *args], capture_output=True, text=True, timeout=20, env=zub_environment())


class NoTrayTests(unittest.TestCase):
    """A desktop without a tray host (GNOME without extensions): a hidden window could not be
    found again, so closing it minimises it."""

    def start(self, tray_host):
        mark_onboarded()
        self.notifications = Helper("notification_server.py")
        self.addCleanup(self.notifications.stop)
        self.tray = None
        if tray_host:
            self.start_tray_host()
        self.wid = start_zub(self)
        wait_for_interface_hotkey(self.probe)

    def start_tray_host(self):
        self.tray = Helper("sni_watcher.py")
        self.addCleanup(self.tray.stop)

    def window(self):
        return (self.probe.call("window.is-visible")["ok"], self.probe.call("window.is-minimized")["ok"])

    def close(self):
        subprocess.run([SEND_WM_DELETE, str(self.wid)], check=True)

    def bring_back(self):
        self.assertEqual(second_launch().returncode, 0)
        self.assertTrue(wait_until(lambda: self.window() == (True, False)), "the window did not come back")

    def test_close_minimises_and_says_once_where_zub_went(self):
        self.start(tray_host=False)
        self.close()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.assertEqual(self.notifications.next_line(), "notify zub keeps running — press Super+Space anywhere to record")
        # Minimised, not withdrawn: the window stays on the screen's list for the desktop to show.
        self.assertTrue(is_viewable(self.wid))
        self.bring_back()
        self.close()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.assertIsNone(self.notifications.next_line(timeout=1.0), "said twice")
        self.assertTrue(self.zub.alive())

    def test_a_tray_host_that_goes_and_comes_back(self):
        self.start(tray_host=True)
        self.assertEqual(self.tray.next_line().split()[0], "item")
        self.close()
        self.assertTrue(wait_until(lambda: not is_viewable(self.wid)), "closing did not hide the window")
        # The tray goes away while the window is hidden behind it: the window comes back, minimised.
        self.tray.stop()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.assertTrue(is_viewable(self.wid))
        self.bring_back()
        self.close()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.assertEqual(self.notifications.next_line(), "notify zub keeps running — press Super+Space anywhere to record")
        # A tray host again: zub's icon registers with it, and closing hides once more.
        self.bring_back()
        self.start_tray_host()
        self.assertEqual((self.tray.next_line() or "").split()[:1], ["item"])
        self.close()
        self.assertTrue(wait_until(lambda: not is_viewable(self.wid)), "closing did not hide the window")
        self.assertEqual(self.window(), (False, False))

    def test_a_tray_host_that_comes_after_zub(self):
        self.start(tray_host=False)
        self.close()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.assertEqual(self.notifications.next_line(), "notify zub keeps running — press Super+Space anywhere to record")
        self.bring_back()
        # A tray host starts after zub (an extension switched on, a panel restarted): zub's icon
        # goes into it, and closing hides the window behind it.
        self.start_tray_host()
        self.assertEqual((self.tray.next_line() or "").split()[:1], ["item"], "the icon did not go into the tray")
        self.close()
        self.assertTrue(wait_until(lambda: not is_viewable(self.wid)), "closing did not hide the window")
        self.assertEqual(self.window(), (False, False))
        # It goes again: the window comes back minimised, and closing minimises it once more.
        self.tray.stop()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.bring_back()
        self.close()
        self.assertTrue(wait_until(lambda: self.window() == (True, True)), self.window())
        self.assertIsNone(self.notifications.next_line(timeout=1.0), "said twice")
        self.assertTrue(self.zub.alive())


class SignedOutService:
    """The service at the build's address, answering every request with 401."""

    def __init__(self):
        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def answer(self):
                length = int(self.headers.get("Content-Length") or 0)
                if length:
                    self.rfile.read(length)
                body = b'{"error":"Unauthorized"}'
                self.send_response(401)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            do_GET = do_POST = do_PATCH = do_PUT = do_DELETE = answer

        address = urllib.parse.urlparse(os.environ["ZUB_SERVICE_URL"])
        self.server = http.server.ThreadingHTTPServer((address.hostname, address.port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class MenuTests(unittest.TestCase):
    """The menu bar of a Linux desktop: each menu's items with their shortcuts shown, and the
    shortcuts working where the keyboard focus is."""

    MENUS = [
        ("File", [("Close Window", {"Ctrl+W"}), ("Quit", {"Ctrl+Q"})]),
        ("Edit", [("Undo", {"Ctrl+Z"}), ("Redo", {"Ctrl+Shift+Z"}), ("Cut", {"Ctrl+X"}),
                  ("Copy", {"Ctrl+C"}), ("Paste", {"Ctrl+V"}), ("Select All", {"Ctrl+A"})]),
        ("View", [("Toggle Full Screen", {"F11"}), ("Home", {"Ctrl+1"}), ("Ask", {"Ctrl+2"}), ("Todos", {"Ctrl+3"}),
                  ("Search", {"Ctrl+F"}), ("Sessions", {"Ctrl+5"}), ("Settings", {"Ctrl+,"})]),
        ("Help", [("About zub", {""})]),
    ]

    def setUp(self):
        # A service that knows nobody: the sign-in screen, with its two fields.
        self.service = SignedOutService()
        self.addCleanup(self.service.close)
        self.wid = start_zub(self)
        run("xdotool", "windowfocus", "--sync", str(self.wid))

    def test_every_item_is_there_with_its_shortcut(self):
        for menu, items in self.MENUS:
            with self.subTest(menu=menu):
                self.probe.click(text=menu)
                for title, shortcuts in items:
                    self.probe.wait_for(text=title)
                    shown = self.probe.find(name="shortcutOf" + title)
                    self.assertIn(shown["text"] if shown else "", shortcuts, title)
                # Its title closes it (after Escape, Qt 6.4's menu bar takes the next click on
                # another title as closing, not opening).
                self.probe.click(text=menu)
                self.assertTrue(wait_until(lambda: self.probe.find(text=items[0][0]) is None), "the menu stayed open")

    def field_text(self, name):
        found = self.probe.find(name=name)
        return found["text"] if found else None

    def expect_text(self, name, text):
        self.assertTrue(wait_until(lambda: self.field_text(name) == text), (name, self.field_text(name), text))

    def keys(self, *keys):
        for key in keys:
            run("xdotool", "key", "--clearmodifiers", key)

    def test_edit_shortcuts_act_on_the_focused_field(self):
        self.probe.click("emailField")
        run("xdotool", "type", "--delay", "20", "ada@example.org")
        self.expect_text("emailField", "ada@example.org")
        self.keys("ctrl+a", "ctrl+x")
        self.expect_text("emailField", "")
        self.keys("ctrl+v")
        self.expect_text("emailField", "ada@example.org")
        self.keys("ctrl+z")
        self.expect_text("emailField", "")
        self.keys("ctrl+shift+z")
        self.expect_text("emailField", "ada@example.org")
        self.keys("ctrl+a", "ctrl+c")
        self.probe.click("passwordField")
        self.keys("ctrl+v")
        self.expect_text("passwordField", "ada@example.org")

    def test_edit_menu_items_act_on_the_focused_field(self):
        self.probe.click("emailField")
        run("xdotool", "type", "--delay", "20", "ada@example.org")
        self.expect_text("emailField", "ada@example.org")
        for item in ("Select All", "Cut"):
            self.probe.click(text="Edit")
            self.probe.click(text=item)
        self.expect_text("emailField", "")
        self.probe.click(text="Edit")
        self.probe.click(text="Paste")
        self.expect_text("emailField", "ada@example.org")

    def test_f11_toggles_full_screen(self):
        self.keys("F11")
        self.assertTrue(wait_until(lambda: self.probe.call("window.is-fullscreen")["ok"]), "not full screen")
        self.keys("F11")
        self.assertTrue(wait_until(lambda: not self.probe.call("window.is-fullscreen")["ok"]), "still full screen")

    def test_help_about_opens_the_about_window(self):
        self.probe.click(text="Help")
        self.probe.click(text="About zub")
        self.assertTrue(wait_until(lambda: run("xdotool", "search", "--name", "^About zub$").stdout.strip()),
                        "no About window")


class ViewKeyTests(unittest.TestCase):
    """The views' keys on the signed-in main screen, pressed and chosen from the View menu: each
    is bound once (a key bound twice in one window fires neither binding)."""

    LAYERS = ("ask", "todos", "search", "sessions", "settings")

    def setUp(self):
        from fakeservice import FakeService
        mark_onboarded()
        address = urllib.parse.urlparse(os.environ["ZUB_SERVICE_URL"])
        self.service = FakeService(address.port, host=address.hostname)
        self.addCleanup(self.service.close)
        self.wid = start_zub(self)
        self.assertTrue(wait_until(lambda: self.probe.state().get("screen") == "main", 30), "no main screen")
        run("xdotool", "windowfocus", "--sync", str(self.wid))

    def showing(self):
        shown = [view for view in self.LAYERS if self.probe.find(name="layer-" + view)]
        return shown[0] if len(shown) == 1 else ("home" if not shown else tuple(shown))

    def expect_view(self, view, after):
        self.assertTrue(wait_until(lambda: self.showing() == view), (after, view, self.showing()))

    def test_every_view_key_shows_its_view(self):
        for key, view in (("ctrl+2", "ask"), ("ctrl+3", "todos"), ("ctrl+4", "search"), ("ctrl+5", "sessions"),
                          ("ctrl+6", "settings"), ("ctrl+1", "home"), ("ctrl+f", "search"), ("ctrl+1", "home"),
                          ("ctrl+comma", "settings")):
            run("xdotool", "key", "--clearmodifiers", key)
            self.expect_view(view, key)

    def test_every_view_entry_of_the_menu_shows_its_view(self):
        for title, view in (("Search", "search"), ("Home", "home"), ("Settings", "settings"), ("Ask", "ask"),
                            ("Sessions", "sessions"), ("Todos", "todos")):
            self.probe.click(text="View")
            self.probe.wait_for(text="Toggle Full Screen")
            # The entry's key text: the sidebar shows the same titles.
            self.probe.click(name="shortcutOf" + title)
            self.expect_view(view, "View > " + title)


if __name__ == "__main__":
    unittest.main()
