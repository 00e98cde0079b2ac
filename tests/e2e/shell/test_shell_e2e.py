"""The real zub binary under a private X server and D-Bus session."""
import os
import queue
import subprocess
import sys
import threading
import time
import unittest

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

    def test_menu_bar_quit_shortcut_exits_zero(self):
        run("xdotool", "windowfocus", "--sync", str(self.wid))
        run("xdotool", "key", "--clearmodifiers", "ctrl+q")
        self.assertEqual(self.zub.wait(10), 0, "".join(self.zub.output))

    def test_second_launch_while_shown_exits_zero(self):
        second = subprocess.run([ZUB], capture_output=True, text=True, timeout=20, env=zub_environment())
        self.assertEqual(second.returncode, 0)
        self.assertTrue(is_viewable(self.wid))
        self.assertEqual(len(run("xdotool", "search", "--name", r"^zub\.$").stdout.split()), 1)


def wait_for_interface_hotkey(probe):
    """The main screen registers the recording key (by default Super+Space) when it loads,
    replacing every shortcut held before. Tests that register their own wait for that first,
    so the interface's registration cannot land in the middle of theirs."""
    assert wait_until(lambda: probe.call("global-shortcut.is-registered", "Super+Space").get("ok"),
                      timeout=20.0), "the interface never registered its recording key"


class ChannelTests(unittest.TestCase):
    def setUp(self):
        mark_onboarded()
        self.probe = Probe()
        self.addCleanup(self.probe.close)
        self.zub = Zub(ZUB_PROBED, self.probe)
        self.addCleanup(self.zub.stop)
        self.wid = settled_window_id()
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


class Witness:
    """Another X client's window with the keyboard focus, reporting the key presses it gets."""

    def __init__(self):
        self.process = subprocess.Popen([X11_KEYS, "witness"], stdout=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.next_line() == "ready":
            raise AssertionError("the witness window did not get the focus")

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.strip())

    def next_line(self, timeout=10.0):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return None

    def stop(self):
        self.process.terminate()
        self.process.wait(5)


class KeymapTests(unittest.TestCase):
    """Which modifier bit carries Super is the keymap's choice. Registrations follow it, and
    where it gives Super no bit, "Super+Space" is refused rather than grabbed as bare Space."""

    def setUp(self):
        mark_onboarded()
        self.probe = Probe()
        self.addCleanup(self.probe.close)
        self.zub = Zub(ZUB_PROBED, self.probe)
        self.addCleanup(self.zub.stop)
        settled_window_id()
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

    def test_open_shows_the_hidden_window_and_quit_exits_zero(self):
        self.assertTrue(request_close(SEND_WM_DELETE, self.wid))
        self.click("Open zub")
        self.assertTrue(wait_until(lambda: is_viewable(self.wid)), "Open zub did not show the window")
        self.click("Quit")
        self.assertEqual(self.zub.wait(10), 0, "".join(self.zub.output))


if __name__ == "__main__":
    unittest.main()
