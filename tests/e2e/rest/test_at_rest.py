"""At rest stays at rest: the real shell under Xvfb, signed in on the real zubd with fifty
notes, draws no frame over ten seconds at rest on every view, with a note open, after the
mode picker was opened and closed, and with the window hidden in the tray; nor does its main
thread keep waking up."""
import os
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from world import Probe, Zub, Zubd, is_viewable, listen_address, request_close, run, settled_window_id, seed_account, store_token, wait_until  # noqa: E402
from tracelines import frames_after, frames_between, moments, settle  # noqa: E402

ZUB_PROBED = os.environ["ZUB_PROBED_BINARY"]
ZUBD = os.environ["ZUBD_BINARY"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
SEND_WM_DELETE = os.environ["ZUB_SEND_WM_DELETE"]
REST_SECONDS = 10
# No repeating timer: a timer firing every two seconds or faster would wake the main thread
# more often than this in ten seconds (a stray event or two is not a timer).
MOST_WAKEUPS_AT_REST = 5
VIEWS = ("ask", "todos", "search", "sessions", "settings")


def main_thread_switches(pid):
    """The main thread's (voluntary, nonvoluntary) context switches so far. A thread that wakes
    up and sleeps again switches voluntarily once; a nonvoluntary switch is another process
    taking the processor from it while it runs, which counts the machine's load, not the
    thread's waking."""
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["voluntary_ctxt_switches"]), int(fields["nonvoluntary_ctxt_switches"])


class AtRest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.zubd = Zubd(ZUBD, listen_address(SERVICE_URL), os.path.join(cls.scratch.name, "zubd.sqlite3"),
                        os.path.join(cls.scratch.name, "zubd.log"))
        token, cls.note_ids = seed_account(SERVICE_URL)
        store_token(os.environ["XDG_DATA_HOME"], token)
        # A tray host, for the window hidden in the tray (without one, closing minimises).
        cls.tray_host = subprocess.Popen(
            [sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell", "sni_watcher.py")],
            stdout=subprocess.PIPE, text=True)
        assert cls.tray_host.stdout.readline().strip() == "ready", "the tray host did not start"
        cls.probe = Probe()
        cls.zub = Zub(ZUB_PROBED, cls.probe, env={"ZUB_STARTUP_TRACE": "1"})
        cls.wid = settled_window_id()

    @classmethod
    def tearDownClass(cls):
        cls.zub.stop()
        cls.tray_host.kill()
        cls.tray_host.wait()
        cls.probe.close()
        cls.zubd.stop()
        cls.scratch.cleanup()

    def click(self, name):
        box = wait_until(lambda: self.probe.locate(name), timeout=15)
        self.assertTrue(box, f"{name} is not shown")
        x, y = int(box["x"] + box["width"] / 2), int(box["y"] + box["height"] / 2)
        run("xdotool", "mousemove", "--window", str(self.wid), str(x), str(y), "click", "1")
        # The pointer leaves at once, so that no hover state is what keeps a view drawing.
        run("xdotool", "mousemove", "1900", "1150")

    def assert_at_rest(self, where):
        self.assertTrue(settle(self.zub), f"{where}: the window never stopped drawing")
        pid = self.zub.process.pid
        before = main_thread_switches(pid)
        start = time.monotonic_ns()
        time.sleep(REST_SECONDS)
        drawn = frames_between(self.zub, start, time.monotonic_ns())
        after = main_thread_switches(pid)
        wakeups, preempted = after[0] - before[0], after[1] - before[1]
        print(f"{where}: {drawn} frames, {wakeups} main-thread wake-ups in {REST_SECONDS} s at rest"
              f" ({preempted} times preempted)", flush=True)
        self.assertEqual(drawn, 0, f"{where}: frames drawn at rest")
        self.assertLessEqual(wakeups, MOST_WAKEUPS_AT_REST, f"{where}: something ticks at rest")

    def test_every_view_and_the_tray_stay_at_rest(self):
        # Signed in, the main screen shows the notes.
        self.assertTrue(wait_until(lambda: self.probe.locate("card-" + self.note_ids[0]), timeout=30),
                        "the main screen never showed the newest note:\n" + "".join(self.zub.output[-30:]))
        self.assertTrue(moments(self.zub, "frame"), "the trace reports no frames at all")
        # Fifty notes on a first start announce a milestone; its notice lives five seconds.
        wait_until(lambda: self.probe.locate("notice"), timeout=5)
        self.assertTrue(wait_until(lambda: not self.probe.locate("notice"), timeout=15), "the notice stayed")
        self.assert_at_rest("home view")

        for view in VIEWS:
            with self.subTest(view=view):
                self.assertGreater(frames_after(self.zub, lambda: self.click("nav-" + view)), 0,
                                   f"clicking {view} drew nothing; the click missed")
                self.assert_at_rest(f"{view} view")

        with self.subTest(view="note"):
            self.click("nav-home")
            self.assertGreater(frames_after(self.zub, lambda: self.click("card-" + self.note_ids[0])), 0)
            self.assertTrue(wait_until(lambda: self.probe.locate("noteView")), "the note view did not open")
            self.assert_at_rest("note view")

        with self.subTest(view="mode picker"):
            self.click("nav-home")
            self.assertTrue(wait_until(lambda: self.probe.locate("homeDashboard")), "home did not come back")
            self.click("modePill")
            self.assertTrue(wait_until(lambda: self.probe.locate("modeMenu")), "the mode picker did not open")
            run("xdotool", "key", "--window", str(self.wid), "Escape")
            self.assertTrue(wait_until(lambda: not self.probe.locate("modeMenu")), "the mode picker stayed open")
            self.assert_at_rest("home view after the mode picker")

        with self.subTest(view="hidden in the tray"):
            self.assertTrue(request_close(SEND_WM_DELETE, self.wid), "the window is still shown")
            self.assertTrue(self.zub.alive())
            self.assert_at_rest("window hidden")
            self.assertFalse(is_viewable(self.wid))


if __name__ == "__main__":
    unittest.main()
