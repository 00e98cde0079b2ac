"""zub's portal shortcut backend against a real portal stack (kdeportal.py: kglobalaccel,
the KDE portal backend, xdg-desktop-portal). On the world's X display zub is told to use the
portal (ZUB_TEST_SHORTCUTS_THROUGH_PORTAL) and the key is grabbed by kglobalaccel, not by zub;
under KWin's virtual Wayland session (kwinsession.py) zub is a Wayland client and KWin, which
serves kglobalaccel there, takes the key. Either way, holding the recording key records a note
into the fake service from the world's virtual microphone. A session the portal cannot give
shows its reason in Settings."""
import os
import subprocess
import unittest
from urllib.parse import urlparse

from fakeservice import FakeService  # noqa: E402 (tests/e2e/world, on the path world.sh gives)
from kdeportal import KEY_SPACE, META, KdePortal
from kwinsession import KEY_LEFTMETA, KEY_SPACE as EVDEV_SPACE, KWinSession
from world import Probe, Zub, mark_onboarded, wait_until

PROBED = os.environ["ZUB_PROBED_BINARY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
SCRATCH = os.environ["ZUB_WORLD"]


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class PortalWorld(unittest.TestCase):
    def start_service(self):
        mark_onboarded()
        self.service = FakeService(SERVICE.port, os.path.join(SCRATCH, "service"), host=SERVICE.hostname,
                                   transcript="remember the brochures", processed="Remember the brochures.")
        self.addCleanup(self.service.close)

    def start_zub(self, env):
        self.probe = Probe()
        self.addCleanup(self.probe.close)
        self.zub = Zub(PROBED, self.probe, env=dict(env, XDG_CURRENT_DESKTOP="KDE"))
        self.addCleanup(self.zub.stop)
        self.assertTrue(wait_until(lambda: self.service.seen("GET", "/api/modes"), 60), "the main screen did not load")

    def output(self):
        return "".join(self.zub.output)

    def accept_the_binding(self):
        """zub's stored key, bound in a portal session of its own, gets its key as the user
        would give it in the desktop's shortcut settings."""
        self.assertTrue(wait_until(lambda: self.probe.registered("Super+Space"), 30),
                        "the portal did not bind Super+Space:\n" + self.output())
        tokens = self.portal.session_tokens()
        self.assertEqual(len(tokens), 1, tokens)
        self.assertEqual(self.portal.accept(tokens[0], "Super+Space", META | KEY_SPACE), [META | KEY_SPACE])

    def hold_and_record(self, press, release):
        press()
        try:
            self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/notes"), 20),
                            "holding the key started no recording:\n" + self.output())
            # Let the microphone hear the sentence a while before letting go.
            self.assertFalse(wait_until(lambda: self.service.uploads, 2.0), "the recording stopped while held")
        finally:
            release()
        self.assertTrue(wait_until(lambda: self.service.uploads, 30),
                        "letting go did not stop the recording:\n" + self.output())
        self.assertGreater(os.path.getsize(self.service.uploads[-1]), 1000)
        self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/transcribe"), 30))
        self.assertEqual(len(self.service.seen("POST", "/api/notes")), 1, "one hold, one note")


class PortalShortcutsOnX11(PortalWorld):
    def setUp(self):
        self.start_service()
        self.portal = KdePortal(SCRATCH)
        self.addCleanup(self.portal.close)
        self.assertEqual(self.portal.shortcuts_version(), 1)

    def test_holding_the_key_records_a_note(self):
        self.start_zub({"ZUB_TEST_SHORTCUTS_THROUGH_PORTAL": "1"})
        self.accept_the_binding()
        self.hold_and_record(lambda: xdotool("keydown", "super+space"), lambda: xdotool("keyup", "space", "super"))

    def test_a_session_the_portal_cannot_give_shows_why(self):
        # The portal daemon still offers GlobalShortcuts, but the desktop's backend is gone:
        # every session it is asked for fails.
        self.portal.stop("kde-backend")
        self.start_zub({"ZUB_TEST_SHORTCUTS_THROUGH_PORTAL": "1"})
        self.probe.open_settings()
        self.assertTrue(wait_until(lambda: self.probe.find("hotkeyRefusal"), 40),
                        "no reason shown:\n" + self.output())
        line = self.probe.find("hotkeyRefusal")
        self.assertIn("Works only inside zub’s window — the desktop portal did not grant a global shortcut session",
                      line["text"])
        self.assertFalse(self.probe.registered("Super+Space"))
        self.assertEqual(self.portal.session_tokens(), [])


class PortalShortcutsUnderKWin(PortalWorld):
    def setUp(self):
        self.start_service()
        self.kwin = KWinSession(SCRATCH, os.environ["ZUB_WAYLAND_KEYS"])
        self.addCleanup(self.kwin.close)
        self.portal = KdePortal(SCRATCH, environment=self.kwin.environment, kglobalaccel=False)
        self.addCleanup(self.portal.close)
        self.assertEqual(self.portal.shortcuts_version(), 1)

    def test_holding_the_key_records_a_note(self):
        self.start_zub(self.kwin.environment)
        self.accept_the_binding()
        self.hold_and_record(lambda: self.kwin.keys("down", KEY_LEFTMETA, EVDEV_SPACE),
                             lambda: self.kwin.keys("up", EVDEV_SPACE, KEY_LEFTMETA))


if __name__ == "__main__":
    unittest.main()
