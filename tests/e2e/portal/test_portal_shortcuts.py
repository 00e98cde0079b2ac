"""zub's portal shortcut backend against a real portal stack (kdeportal.py: kglobalaccel,
the KDE portal backend, xdg-desktop-portal) on the world's X display. zub is told to use the
portal there (ZUB_TEST_SHORTCUTS_THROUGH_PORTAL): the key is grabbed by kglobalaccel, not by
zub. Holding the recording key records a note into the fake service from the world's virtual
microphone; a session the portal cannot give shows its reason in Settings."""
import os
import subprocess
import unittest
from urllib.parse import urlparse

from fakeservice import FakeService  # noqa: E402 (tests/e2e/world, on the path world.sh gives)
from kdeportal import KEY_SPACE, META, KdePortal
from world import Probe, Zub, mark_onboarded, wait_until

PROBED = os.environ["ZUB_PROBED_BINARY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
SCRATCH = os.environ["ZUB_WORLD"]

THROUGH_PORTAL = {"ZUB_TEST_SHORTCUTS_THROUGH_PORTAL": "1", "XDG_CURRENT_DESKTOP": "KDE"}


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class PortalShortcuts(unittest.TestCase):
    def setUp(self):
        mark_onboarded()
        self.service = FakeService(SERVICE.port, os.path.join(SCRATCH, "service"), host=SERVICE.hostname,
                                   transcript="remember the brochures", processed="Remember the brochures.")
        self.addCleanup(self.service.close)
        self.portal = KdePortal(SCRATCH)
        self.addCleanup(self.portal.close)
        self.assertEqual(self.portal.shortcuts_version(), 1)
        self.probe = Probe()
        self.addCleanup(self.probe.close)

    def start_zub(self):
        self.zub = Zub(PROBED, self.probe, env=THROUGH_PORTAL)
        self.addCleanup(self.zub.stop)
        self.assertTrue(wait_until(lambda: self.service.seen("GET", "/api/modes"), 30), "the main screen did not load")

    def open_settings(self):
        # A click while the main screen still settles may land before the sidebar takes it.
        def opened():
            if self.probe.find("hotkeyButton"):
                return True
            self.probe.click("nav-settings")
            return False
        self.assertTrue(wait_until(opened, 20, interval=1.0), "Settings did not open")

    def output(self):
        return "".join(self.zub.output)

    def test_holding_the_key_records_a_note(self):
        self.start_zub()
        # The interface's stored key, bound in a portal session of zub's own.
        self.assertTrue(wait_until(lambda: self.probe.registered("Super+Space"), 20),
                        "the portal did not bind Super+Space:\n" + self.output())
        tokens = self.portal.session_tokens()
        self.assertEqual(len(tokens), 1, tokens)
        self.assertEqual(self.portal.accept(tokens[0], "Super+Space", META | KEY_SPACE), [META | KEY_SPACE])

        xdotool("keydown", "super+space")
        try:
            self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/notes"), 20),
                            "holding the key started no recording:\n" + self.output())
            # Let the microphone hear the sentence a while before letting go.
            self.assertFalse(wait_until(lambda: self.service.uploads, 2.0), "the recording stopped while held")
        finally:
            xdotool("keyup", "space", "super")
        self.assertTrue(wait_until(lambda: self.service.uploads, 30),
                        "letting go did not stop the recording:\n" + self.output())
        self.assertGreater(os.path.getsize(self.service.uploads[-1]), 1000)
        self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/transcribe"), 30))
        self.assertEqual(len(self.service.seen("POST", "/api/notes")), 1, "one hold, one note")

    def test_a_session_the_portal_cannot_give_shows_why(self):
        # The portal daemon still offers GlobalShortcuts, but the desktop's backend is gone:
        # every session it is asked for fails.
        self.portal.stop("kde-backend")
        self.start_zub()
        self.open_settings()
        self.assertTrue(wait_until(lambda: self.probe.find("hotkeyRefusal"), 40),
                        "no reason shown:\n" + self.output())
        line = self.probe.find("hotkeyRefusal")
        self.assertIn("Works only inside zub’s window — the desktop portal did not grant a global shortcut session",
                      line["text"])
        self.assertFalse(self.probe.registered("Super+Space"))
        self.assertEqual(self.portal.session_tokens(), [])


if __name__ == "__main__":
    unittest.main()
