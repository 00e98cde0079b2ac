"""Installed, it just works: `cmake --install` into a scratch prefix; the installed zub,
started with an empty home while no service runs, brings up the zubd installed beside it
(data and log in the user's data folder), and signing up through the screen reaches the
main screen. The service outlives the window and the next launch uses it. Where a user
service manager runs (a stand-in here: systemd cannot run in the test world), zub has it
start the user unit installed beside it instead of starting zubd itself."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from world import PASSWORD, Zub, call, run, settled_window_id, wait_until
from installedapp import answers as answers_at, processes_running, screens
from xwdimage import grab

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ["ZUB_BUILD_DIR"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
EMAIL = "grace@example.org"


def answers():
    return answers_at(SERVICE_URL)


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

    def test_started_through_the_users_service_manager(self):
        # A first start on this machine: nothing kept from another test in this world.
        shutil.rmtree(os.path.join(os.environ["XDG_DATA_HOME"], "zub"), ignore_errors=True)
        output = os.path.join(self.prefix, "manager.log")
        manager = subprocess.Popen([sys.executable, os.path.join(HERE, "fake_user_manager.py"),
                                    os.path.join(self.prefix, "lib", "systemd", "user"), output],
                                   stdout=subprocess.PIPE, text=True)
        self.addCleanup(manager.stdout.close)
        self.addCleanup(manager.wait, 10)
        self.addCleanup(manager.terminate)
        said = []
        threading.Thread(target=lambda: said.extend(manager.stdout), daemon=True).start()
        self.assertTrue(wait_until(lambda: "ready\n" in said, timeout=20), "the service manager did not start")

        zub, wid = self.launch()
        self.assertTrue(wait_until(lambda: "/login" in screens(zub), timeout=90),
                        "the sign-in screen never came:\n" + "".join(zub.output))
        started = [line.split() for line in said if line.startswith("started ")]
        self.assertEqual([line[:3] for line in started], [["started", "zubd.service", "replace"]])
        self.assertEqual(processes_running(self.zubd_path), [int(started[0][3])],
                         "the zubd running is not the one the service manager started")
        data = os.path.join(os.environ["XDG_DATA_HOME"], "zub")
        self.assertTrue(os.path.exists(os.path.join(data, "zubd.sqlite3")), "the unit's zubd keeps its data elsewhere")
        self.assertFalse(os.path.exists(os.path.join(data, "zubd.log")), "zub started a zubd of its own as well")
        self.quit(zub, wid)


if __name__ == "__main__":
    unittest.main()
