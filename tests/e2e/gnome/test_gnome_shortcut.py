"""Settings' GNOME shortcut on the real binary (zub-probed), with GSettings' keyfile backend and
GNOME's schema for custom keybindings compiled into the world. zub finds no global shortcut
(it is told to use the desktop portal, and the world's bus has none) on a desktop that says it
is GNOME: the recording-key card offers "Add a GNOME keyboard shortcut", which writes the
shortcut GNOME would run; running its command as GNOME does starts and stops a recording;
"Remove" takes it away."""
import os
import shlex
import subprocess
import unittest
from urllib.parse import urlparse

from fakeservice import FakeService  # noqa: E402 (tests/e2e/world, on the path world.sh gives)
from world import Probe, Zub, mark_onboarded, wait_until, zub_environment

PROBED = os.environ["ZUB_PROBED_BINARY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
SCRATCH = os.environ["ZUB_WORLD"]

MEDIA_KEYS = "org.gnome.settings-daemon.plugins.media-keys"
ENTRY = MEDIA_KEYS + ".custom-keybinding"
OWN_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/zub/"


def gnome_settings():
    schemas = os.path.join(SCRATCH, "schemas")
    if not os.path.exists(os.path.join(schemas, "gschemas.compiled")):
        os.makedirs(schemas, exist_ok=True)
        subprocess.run(["cp", os.environ["ZUB_GNOME_SCHEMA"], schemas], check=True)
        subprocess.run(["glib-compile-schemas", "--strict", schemas], check=True)
    return {"GSETTINGS_BACKEND": "keyfile", "GSETTINGS_SCHEMA_DIR": schemas}


def gsettings(*args):
    environment = dict(os.environ)
    environment.update(gnome_settings())
    return subprocess.run(["gsettings", *args], env=environment, capture_output=True, text=True,
                          check=True).stdout.strip()


class GnomeShortcut(unittest.TestCase):
    def setUp(self):
        mark_onboarded()
        self.service = FakeService(SERVICE.port, os.path.join(SCRATCH, "service"), host=SERVICE.hostname,
                                   transcript="remember the brochures", processed="Remember the brochures.")
        self.addCleanup(self.service.close)
        self.probe = Probe()
        self.addCleanup(self.probe.close)
        environment = {"ZUB_TEST_SHORTCUTS_THROUGH_PORTAL": "1", "XDG_CURRENT_DESKTOP": "ubuntu:GNOME"}
        environment.update(gnome_settings())
        self.environment = environment
        self.zub = Zub(PROBED, self.probe, env=environment)
        self.addCleanup(self.zub.stop)
        self.assertTrue(wait_until(lambda: self.service.seen("GET", "/api/modes"), 30), "the main screen did not load")

    def run_as_gnome_does(self, command):
        subprocess.run(shlex.split(command), env=zub_environment(), capture_output=True, timeout=20, check=True)

    def test_add_record_with_it_and_remove(self):
        self.probe.open_settings()
        self.probe.wait_for("hotkeyRefusal", timeout=30)
        self.probe.wait_for(text="Super+Space anywhere starts and stops a recording")
        self.probe.click("addGnomeShortcut")

        shown = self.probe.wait_for("gnomeShortcut")
        self.assertEqual(shown["text"], "GNOME keyboard shortcut: Super+Space runs “%s --toggle-recording”" % PROBED)
        self.assertEqual(gsettings("get", MEDIA_KEYS, "custom-keybindings"), "['%s']" % OWN_PATH)
        self.assertEqual(gsettings("get", ENTRY + ":" + OWN_PATH, "binding"), "'<Super>space'")
        command = gsettings("get", ENTRY + ":" + OWN_PATH, "command").strip("'")
        self.assertEqual(command, PROBED + " --toggle-recording")
        self.assertIsNone(self.probe.find("addGnomeShortcut"), "the offer stayed")

        # GNOME runs the command on each press: the first starts a recording, the next stops it.
        self.run_as_gnome_does(command)
        self.assertTrue(wait_until(lambda: self.service.seen("POST", "/api/notes"), 30),
                        "the shortcut's command started no recording:\n" + "".join(self.zub.output))
        self.assertFalse(wait_until(lambda: self.service.uploads, 2.0), "the recording stopped by itself")
        self.run_as_gnome_does(command)
        self.assertTrue(wait_until(lambda: self.service.uploads, 30), "the second press did not stop it")

        self.probe.open_settings()
        self.probe.click("removeGnomeShortcut")
        self.probe.wait_for("addGnomeShortcut")
        self.assertIsNone(self.probe.find("gnomeShortcut"))
        self.assertEqual(gsettings("get", MEDIA_KEYS, "custom-keybindings"), "@as []")


if __name__ == "__main__":
    unittest.main()
