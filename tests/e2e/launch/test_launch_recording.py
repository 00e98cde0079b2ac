"""`zub --toggle-recording` when no zub is running: it starts zub and records, on the real
binary with the fake service and the world's virtual microphone. The window shows, unless the
user chose to start zub at login (zub then belongs in the background)."""
import os
import subprocess
import unittest
from urllib.parse import urlparse

from fakeservice import FakeService  # noqa: E402 (tests/e2e/world, on the path world.sh gives)
from world import Zub, mark_onboarded, run, wait_until, zub_environment  # noqa: E402

ZUB = os.environ["ZUB_BINARY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
SCRATCH = os.environ["ZUB_WORLD"]


def shown_windows():
    return run("xdotool", "search", "--onlyvisible", "--name", r"^zub\.$").stdout.split()


class LaunchRecording(unittest.TestCase):
    def setUp(self):
        mark_onboarded()
        self.service = FakeService(SERVICE.port, os.path.join(SCRATCH, "service"), host=SERVICE.hostname,
                                   transcript="remember the brochures", processed="Remember the brochures.")
        self.addCleanup(self.service.close)

    def choose_start_at_login(self):
        # The entry Settings writes for "Start at login".
        folder = os.path.join(os.environ["XDG_CONFIG_HOME"], "autostart")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "zub.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=zub\nExec=\"%s\" --hidden\nIcon=zub\n"
                        "Terminal=false\nX-GNOME-Autostart-enabled=true\n" % ZUB)

    def record_from_a_cold_start(self):
        self.zub = Zub(ZUB, args=["--toggle-recording"])
        self.addCleanup(self.zub.stop)
        self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/notes"), 60),
                        "no recording started:\n" + "".join(self.zub.output))
        # Let the microphone hear the sentence a while, then stop as a bound key would.
        self.assertFalse(wait_until(lambda: not self.zub.alive(), 2.0), "zub ended")
        second = subprocess.run([ZUB, "--toggle-recording"], env=zub_environment(), capture_output=True, text=True,
                                timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertTrue(wait_until(lambda: self.service.uploads, 30),
                        "no recording arrived: %s" % [(e["method"], e["path"]) for e in self.service.exchanges])
        self.assertGreater(os.path.getsize(self.service.uploads[-1]), 1000)
        self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/transcribe"), 30))
        self.assertEqual(len(self.service.seen("POST", "/api/notes")), 1, "one launch, one note")
        self.assertTrue(self.zub.alive())

    def test_starts_zub_shown_and_records_a_note(self):
        self.record_from_a_cold_start()
        self.assertEqual(len(shown_windows()), 1)

    def test_starts_in_the_background_when_zub_starts_at_login(self):
        self.choose_start_at_login()
        self.record_from_a_cold_start()
        self.assertEqual(shown_windows(), [])


if __name__ == "__main__":
    unittest.main()
