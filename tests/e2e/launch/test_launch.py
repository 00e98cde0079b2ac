"""scripts/launch.sh, which scripts/run.sh ends in, end to end: started with no display, no
D-Bus session and no service, it brings up zubd, a virtual display and a session bus; a
second launch meanwhile uses the running service and ends cleanly; quitting the app through
its menu stops everything the first launch started."""
import os
import re
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from world import wait_until  # noqa: E402 (tests/e2e/world, on the path world.sh gives)

LAUNCH = os.environ["ZUB_LAUNCH_SCRIPT"]
BUILD = os.environ["ZUB_BUILD_DIR"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]


def answers():
    try:
        urllib.request.urlopen(SERVICE_URL + "/api/me", timeout=2)
    except urllib.error.HTTPError:
        return True
    except OSError:
        return False
    return True


def session_members(sid):
    """Pids of the processes in session `sid`."""
    members = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if int(fields[3]) == sid:
                members.append(int(entry))
    return members


class Launch:
    """launch.sh in a session of its own, so that everything it starts can be found."""

    def __init__(self, environment):
        self.process = subprocess.Popen(["bash", LAUNCH, BUILD], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, start_new_session=True)
        self.sid = self.process.pid
        self.output = []
        threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        for line in self.process.stdout:
            self.output.append(line)

    def said(self, pattern):
        for line in list(self.output):
            match = re.search(pattern, line)
            if match:
                return match
        return None

    def kill_leftovers(self):
        for pid in session_members(self.sid):
            try:
                os.kill(pid, 9)
            except OSError:
                pass


class LaunchScript(unittest.TestCase):
    def setUp(self):
        self.assertFalse(answers(), f"something already answers at {SERVICE_URL}")
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        home = scratch.name
        runtime = os.path.join(home, "run")
        os.makedirs(runtime, mode=0o700)
        self.environment = {k: v for k, v in os.environ.items()
                            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XAUTHORITY")}
        self.environment.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(home, "data"),
                                XDG_CONFIG_HOME=os.path.join(home, "config"))
        preload = os.environ.get("ZUB_E2E_PRELOAD")
        if preload:  # see world.zub_environment
            self.environment["LD_PRELOAD"] = preload
            self.environment["ASAN_OPTIONS"] = ":".join(
                filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))

    def start(self):
        launch = Launch(self.environment)
        self.addCleanup(launch.kill_leftovers)
        return launch

    def xdotool(self, display, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display),
                              capture_output=True, text=True)

    def test_quit_through_the_menu_leaves_nothing_running(self):
        first = self.start()
        shown = wait_until(lambda: first.said(r"virtual display (:\d+)"), timeout=180)
        self.assertTrue(shown, "launch.sh started no virtual display:\n" + "".join(first.output))
        display = shown.group(1)
        self.assertTrue(first.said(r"zubd is listening"), "".join(first.output))
        window = wait_until(lambda: self.xdotool(display, "search", "--name", r"^zub\.$").stdout.split(), timeout=60)
        self.assertTrue(window, "the zub window did not appear:\n" + "".join(first.output))
        wid = window[0]
        self.assertTrue(answers())

        # A second launch meanwhile: it uses the running service, hands over to the running
        # app and ends without error, leaving nothing behind.
        second = self.start()
        self.assertEqual(second.process.wait(120), 0, "".join(second.output))
        self.assertTrue(second.said(r"already listens"), "".join(second.output))
        self.assertEqual(wait_until(lambda: not session_members(second.sid), timeout=10), True,
                         f"left running by the second launch: {session_members(second.sid)}")
        self.assertIsNone(first.process.poll(), "the second launch ended the first")
        self.assertTrue(answers(), "the second launch stopped the service")

        # Quit through the File menu: its title at the window's top left, then its
        # last item. On a loaded machine the menu may open after the keys meant for it, so
        # the whole gesture is tried again (Escape first closes a menu left open).
        time.sleep(1)
        for _ in range(3):
            self.xdotool(display, "mousemove", "--window", wid, "20", "12", "click", "1")
            time.sleep(1)
            self.xdotool(display, "key", "Down", "Down", "Return")
            try:
                code = first.process.wait(20)
                break
            except subprocess.TimeoutExpired:
                self.xdotool(display, "key", "Escape")
        else:
            self.fail("Quit in the File menu did not end zub:\n" + "".join(first.output))
        self.assertEqual(code, 0, "".join(first.output))
        self.assertTrue(wait_until(lambda: not session_members(first.sid), timeout=10),
                        f"left running: {session_members(first.sid)}")
        self.assertFalse(answers(), "zubd is still running")


if __name__ == "__main__":
    unittest.main()
