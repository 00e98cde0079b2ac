"""Installed, it just works: `cmake --install` into a scratch prefix; the installed zub,
started with an empty home while no service runs, brings up the zubd installed beside it
(data and log in the user's data folder), and signing up through the screen reaches the
main screen. The service outlives the window and the next launch uses it."""
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "rest"))
from world import PASSWORD, Zub, call, run, settled_window_id, wait_until  # noqa: E402
from tracelines import LINE  # noqa: E402
from xwdimage import grab  # noqa: E402

BUILD = os.environ["ZUB_BUILD_DIR"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
EMAIL = "grace@example.org"


def answers():
    try:
        urllib.request.urlopen(SERVICE_URL + "/api/me", timeout=2)
    except urllib.error.HTTPError:
        return True
    except OSError:
        return False
    return True


def processes_running(executable):
    """Pids of the processes running this executable file."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == executable:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def screens(zub):
    """The routes zub showed, in order; the main screen's file counts as "/"."""
    routes = [m.group(1)[len("screen "):] for m in (LINE.match(line.strip()) for line in list(zub.output))
              if m and m.group(1).startswith("screen ")]
    return ["/" if route == "/index.html" else route for route in routes]


def sign_up_link(wid):
    """Where the footer's "Sign up" link is: the darkest text just above the card's bottom
    margin (the line's question is grey, the link near-black)."""
    rows = grab(wid)
    middle = len(rows[0]) // 2
    white = [y for y, row in enumerate(rows) if row[middle] == (255, 255, 255)]
    if not white:
        raise AssertionError("no sign-in card found in the window")
    bottom = white[-1]
    dark = [(x, y) for y in range(bottom - 70, bottom - 30) for x, (r, g, b) in enumerate(rows[y])
            if r < 60 and g < 60 and b < 60]
    if not dark:
        raise AssertionError("no link found at the foot of the card")
    return sum(x for x, _ in dark) // len(dark), sum(y for _, y in dark) // len(dark)


class Installed(unittest.TestCase):
    def setUp(self):
        self.assertFalse(answers(), f"something already answers at {SERVICE_URL}")
        prefix = tempfile.TemporaryDirectory()
        self.addCleanup(prefix.cleanup)
        self.prefix = prefix.name
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix], check=True, capture_output=True)
        self.zub_path = os.path.join(self.prefix, "bin", "zub")
        self.zubd_path = os.path.realpath(os.path.join(self.prefix, "bin", "zubd"))
        self.addCleanup(self.stop_services)

    def stop_services(self):
        for pid in processes_running(self.zubd_path):
            os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not processes_running(self.zubd_path), timeout=60)

    def launch(self):
        zub = Zub(self.zub_path, env={"ZUB_STARTUP_TRACE": "1"})
        self.addCleanup(zub.stop)
        return zub, settled_window_id(timeout=60)

    def quit(self, zub, wid):
        run("xdotool", "windowfocus", "--sync", str(wid))
        run("xdotool", "key", "--clearmodifiers", "ctrl+q")
        self.assertEqual(zub.wait(30), 0, "".join(zub.output))

    def test_sign_up_on_the_service_started_beside_it(self):
        zub, wid = self.launch()
        self.assertTrue(wait_until(lambda: "/login" in screens(zub), timeout=90),
                        "the sign-in screen never came:\n" + "".join(zub.output))
        self.assertTrue(answers(), "no service answers")
        self.assertEqual(len(processes_running(self.zubd_path)), 1, "the zubd installed beside zub is not running")
        data = os.path.join(os.environ["XDG_DATA_HOME"], "zub")
        self.assertTrue(os.path.exists(os.path.join(data, "zubd.sqlite3")), os.listdir(data))
        self.assertTrue(os.path.exists(os.path.join(data, "zubd.log")), os.listdir(data))

        time.sleep(1)  # the sign-in screen's first frame
        x, y = sign_up_link(wid)
        run("xdotool", "mousemove", "--window", str(wid), str(x), str(y), "click", "1")
        self.assertTrue(wait_until(lambda: "/signup" in screens(zub), timeout=20), "the sign-up screen never came")
        time.sleep(1)
        run("xdotool", "windowfocus", "--sync", str(wid))
        for text, then in (("Grace Hopper", "Tab"), (EMAIL, "Tab"), (PASSWORD, "Return")):
            run("xdotool", "type", "--delay", "30", text)
            run("xdotool", "key", then)
        self.assertTrue(wait_until(lambda: screens(zub)[-1:] == ["/"], timeout=60),
                        "sign-up did not reach the main screen: " + " → ".join(screens(zub)) + "\n" + "".join(zub.output))
        self.assertTrue(call(SERVICE_URL, "POST", "/api/auth/token", {"email": EMAIL, "password": PASSWORD})["token"])

        # The service outlives the window; the next launch finds it and is still signed in.
        self.quit(zub, wid)
        time.sleep(0.5)
        self.assertTrue(answers(), "the service stopped with the window")
        again, wid = self.launch()
        self.assertTrue(wait_until(lambda: screens(again), timeout=30))
        time.sleep(2)
        self.assertEqual(screens(again), ["/"], "the next launch did not open signed in")
        self.assertEqual(len(processes_running(self.zubd_path)), 1, "a second zubd was started")
        self.quit(again, wid)


if __name__ == "__main__":
    unittest.main()
