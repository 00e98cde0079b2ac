"""The Settings view driven through the real binary (zub-probed), inside
world.sh --desktop --two-microphones, against the fake service on the build's port: the
recording key picked in the card and registered system-wide, a combination another program
holds, `zub --toggle-recording` through the single-instance channel, and the microphone
choice with its fallback."""
import os
import subprocess
import time
import unittest
from urllib.parse import urlparse

from fakeservice import FakeService  # noqa: E402 (tests/e2e/world, on the path world.sh gives)
from world import Probe as ProbeBase, wait_until as world_wait_until, zub_environment  # noqa: E402

ZUB = os.environ["ZUB_BINARY"]
PROBED = os.environ["ZUB_PROBED_BINARY"]
GRAB_KEY = os.environ["ZUB_GRAB_KEY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
SCRATCH = os.environ["ZUB_WORLD"]


def wait_until(predicate, timeout=15.0):
    return world_wait_until(predicate, timeout)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class Probe(ProbeBase):
    def accept(self, timeout=30.0):
        super().accept(timeout)


class SettingsEndToEnd(unittest.TestCase):
    def setUp(self):
        # A signed-in user with one folder and empty lists; every request and each upload's
        # audio are kept.
        self.service = FakeService(SERVICE.port, os.path.join(SCRATCH, "service"), host=SERVICE.hostname,
                                   folders=[{"id": "f1", "name": "Work", "extractTodos": True, "includeInAsk": True,
                                             "autoLink": True}],
                                   transcript="a tone", processed="A tone.")
        self.addCleanup(self.service.close)
        self.probe = Probe()
        self.addCleanup(self.probe.close)

    def start_zub(self, *args):
        env = zub_environment({"ZUB_E2E_PROBE_SOCKET": self.probe.path})
        log = open(os.path.join(SCRATCH, "zub-%s.log" % self._testMethodName), "w")
        self.addCleanup(log.close)
        self.zub = subprocess.Popen([PROBED, *args], env=env, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(self.stop_zub)
        self.probe.accept()
        # The main screen has loaded its lists and registered the stored key.
        self.assertTrue(wait_until(lambda: self.service.seen("GET", "/api/modes")), "the main screen did not load")
        self.probe.wait_for("nav-settings")
        time.sleep(1.5)

    def stop_zub(self):
        if self.zub.poll() is None:
            self.zub.terminate()
            try:
                self.zub.wait(10)
            except subprocess.TimeoutExpired:
                self.zub.kill()
                self.zub.wait()

    def open_settings(self):
        self.probe.click("nav-settings")
        self.probe.wait_for("hotkeyButton")
        time.sleep(0.6)  # the layer's fade and slide

    def toggle_recording(self):
        second = subprocess.run([ZUB, "--toggle-recording"], env=zub_environment(), capture_output=True, text=True,
                                timeout=20)
        self.assertEqual(second.returncode, 0, second.stderr)

    def record_seconds(self, seconds):
        uploads = len(self.service.uploads)
        self.toggle_recording()
        self.assertTrue(wait_until(lambda: len(self.service.seen("POST", "/api/notes")) > uploads),
                        "no recording started")
        time.sleep(seconds)
        self.toggle_recording()
        self.assertTrue(wait_until(lambda: len(self.service.uploads) > uploads, 20), "no upload arrived")
        return self.service.uploads[-1]

    @staticmethod
    def mean_volume(file):
        out = subprocess.run(["ffmpeg", "-hide_banner", "-i", file, "-af", "volumedetect", "-f", "null", "-"],
                             capture_output=True, text=True).stderr
        return float(out.split("mean_volume:")[1].split("dB")[0])

    def test_a_new_key_is_saved_sent_and_registered_system_wide(self):
        self.start_zub()
        self.assertTrue(wait_until(lambda: self.probe.registered("Super+Space")), "the stored key is not registered")
        self.probe.listen("hotkey-down")
        self.probe.listen("hotkey-up")

        self.open_settings()
        self.probe.click("hotkeyButton")
        self.probe.wait_for(text="Press any key...")
        self.probe.wait_for(text="Esc to cancel · modifiers and function keys work best")
        xdotool("key", "a")  # letters can't be the key: capture stays on
        time.sleep(0.3)
        self.probe.wait_for(text="Press any key...")
        xdotool("key", "F8")
        self.assertTrue(wait_until(lambda: [r for r in self.service.seen("PATCH", "/api/me")
                                            if r.get("request") == {"hotkey": "F8"}]), "PATCH /api/me not sent")
        self.probe.wait_for(text="F8")
        self.assertTrue(wait_until(lambda: self.probe.registered("F8")), "F8 is not registered")
        self.assertFalse(self.probe.registered("Super+Space"))

        # Pressed for real: the new key reaches the interface, the old combination no longer.
        self.probe.drain_events()
        xdotool("key", "F8")
        self.assertEqual(self.probe.drain_events(2), ["hotkey-down", "hotkey-up"])
        xdotool("key", "super+space")
        self.assertEqual(self.probe.drain_events(), [])
        # Stored for the next start.
        stored = subprocess.run(["grep", "-r", "zub-hotkey", os.path.join(SCRATCH, "home")],
                                capture_output=True, text=True).stdout
        self.assertIn("F8", stored)

    def test_a_refused_combination_shows_why_and_another_key_fixes_it(self):
        grab = subprocess.Popen([GRAB_KEY], stdout=subprocess.PIPE, text=True)
        self.addCleanup(grab.wait)
        self.addCleanup(grab.kill)
        self.assertEqual(grab.stdout.readline().strip(), "grabbed")

        self.start_zub()
        self.open_settings()
        line = self.probe.wait_for("hotkeyRefusal")
        self.assertIn("Works only inside zub’s window — ", line["text"])
        self.assertIn("already held by another program", line["text"])
        self.probe.wait_for("toggleCommandLine")
        self.probe.wait_for(text="Click to choose another key")

        self.probe.click("hotkeyButton")
        self.probe.wait_for(text="Press any key...")
        xdotool("key", "F9")
        # Registration is asynchronous: the reason clears when the new attempt starts, so
        # wait for its outcome before judging that the reason stays away.
        self.assertTrue(wait_until(lambda: self.probe.registered("F9")), "F9 is not registered")
        self.assertIsNone(self.probe.find("hotkeyRefusal"), "the reason stayed")

    def test_a_key_one_of_zubs_shortcuts_needs_is_refused_with_why(self):
        self.start_zub()
        self.assertTrue(wait_until(lambda: self.probe.registered("Super+Space")), "the stored key is not registered")
        self.open_settings()
        self.probe.click("hotkeyButton")
        self.probe.wait_for(text="Press any key...")
        # The menu binds F11 to Toggle Full Screen, and Qt offers the key to it before the window
        # sees it: the capture must hear it, say why, and keep the window as it is.
        xdotool("key", "F11")
        line = self.probe.wait_for("hotkeyRefusal")
        self.assertEqual(line["text"], "Taken by zub’s shortcut F11 (Toggle Full Screen) — choose another key")
        self.probe.wait_for(text="Press any key...")
        self.assertTrue(self.probe.registered("Super+Space"), "the refused key replaced the old one")

        # A free key is then taken and the reason goes.
        xdotool("key", "F9")
        self.assertTrue(wait_until(lambda: [r for r in self.service.seen("PATCH", "/api/me")
                                            if r.get("request") == {"hotkey": "F9"}]), "PATCH /api/me not sent")
        self.assertTrue(wait_until(lambda: self.probe.registered("F9")), "F9 is not registered")
        self.probe.wait_for(text="F9")
        self.assertIsNone(self.probe.find("hotkeyRefusal"), "the reason stayed")
        # The window's own state changes as soon as full screen is asked for; the same channel
        # answers for its visibility, so a silent failure cannot pass for "not full screen".
        self.assertTrue(self.probe.call("window.is-visible")["ok"])
        self.assertFalse(self.probe.call("window.is-fullscreen")["ok"], "F11 toggled full screen")
        self.assertFalse([r for r in self.service.seen("PATCH", "/api/me") if r.get("request") == {"hotkey": "F11"}])

    def test_toggle_recording_from_a_second_launch(self):
        # Started at login: the window stays closed and the tray holds the program.
        self.start_zub("--hidden")
        visible = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", r"^zub\.$"],
                                 capture_output=True, text=True).stdout.split()
        self.assertEqual(visible, [])
        typo = subprocess.run([ZUB, "--toggle-recordings"], env=zub_environment(), capture_output=True, text=True,
                              timeout=20)
        self.assertEqual(typo.returncode, 2)
        self.assertIn("usage: zub [--hidden] [--toggle-recording]", typo.stderr)

        self.toggle_recording()
        self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/notes")), "no recording started")
        self.probe.wait_for("recordingPill")
        time.sleep(1.5)
        self.toggle_recording()
        self.assertTrue(wait_until(lambda: self.service.uploads, 20),
                        "no upload arrived: %s" % [(r["method"], r["path"]) for r in self.service.exchanges])
        self.assertTrue(self.zub.poll() is None)

    def test_the_chosen_microphone_records_and_falls_back_when_gone(self):
        self.start_zub()
        # The system default hears a faint hum only.
        self.assertLess(self.mean_volume(self.record_seconds(1.5)), -40)

        self.open_settings()
        self.probe.click("microphoneChoice")
        self.probe.click(text="Virtual Source tonemic on Monitor of Null Output")
        time.sleep(0.5)

        loud = self.record_seconds(2.0)
        self.assertGreater(self.mean_volume(loud), -30)

        with open(os.path.join(SCRATCH, "tonemic.module")) as f:
            subprocess.run(["pactl", "unload-module", f.read().strip()], check=True)
        time.sleep(1.0)
        uploads = len(self.service.uploads)
        self.toggle_recording()
        notice = self.probe.wait_for("noticeText")
        self.assertEqual(notice["text"], "Your microphone isn’t connected — recording from the system default")
        time.sleep(2.0)
        self.toggle_recording()
        self.assertTrue(wait_until(lambda: len(self.service.uploads) > uploads, 20), "no upload arrived")
        self.assertLess(self.mean_volume(self.service.uploads[-1]), -40)


if __name__ == "__main__":
    unittest.main()
