"""zubd's systemd units start zubd: each unit's ExecStart=, with the environment its service
manager would give it (Environment=, EnvironmentFile=, the specifiers and variables in the
command line), starts a zubd that answers /healthz and stops cleanly on SIGTERM within the
unit's TimeoutStopSec=. No service manager runs here, so this stands in for one; the settings
themselves are checked by `systemd-analyze verify` (check-units.sh).

The system unit runs with the sample configuration copied into place, as a self-hoster
starts; its state directory is a scratch folder instead of /var/lib/zubd. The user unit runs
with a scratch home and must keep its database where zub keeps it when it starts zubd itself."""
import os
import re
import signal
import subprocess
import tempfile
import threading
import unittest
import urllib.request

from unitfiles import environment_file, expand_command, unit_settings
from world import wait_until

ROOT = os.environ["ZUB_INSTALLED_ROOT"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
SYSTEM_UNIT = os.path.join(ROOT, "lib", "systemd", "system", "zubd.service")
USER_UNIT = os.path.join(ROOT, "lib", "systemd", "user", "zubd.service")
SAMPLE_CONFIG = os.path.join(ROOT, "share", "doc", "zub", "examples", "zubd.conf")


def seconds(value):
    match = re.fullmatch(r"(\d+)s?", value)
    if not match:
        raise AssertionError(f"unexpected time span {value!r}")
    return int(match.group(1))


def healthy(url):
    try:
        with urllib.request.urlopen(url + "/healthz", timeout=2) as reply:
            return reply.status == 200
    except OSError:
        return False


class UnitsStart(unittest.TestCase):
    def start(self, argv, env, cwd):
        # A sanitizer build's zubd keeps the test run's sanitizer settings and leak suppressions.
        env = dict(env, **{k: os.environ[k] for k in ("ASAN_OPTIONS", "UBSAN_OPTIONS") if k in os.environ})
        if os.environ.get("ZUB_E2E_ZUBD_LSAN_OPTIONS"):
            env["LSAN_OPTIONS"] = os.environ["ZUB_E2E_ZUBD_LSAN_OPTIONS"]
        log = open(os.path.join(self.scratch, "zubd.log"), "a")
        self.addCleanup(log.close)
        process = subprocess.Popen(argv, env=env, cwd=cwd, stdout=subprocess.PIPE, stderr=log, text=True)
        self.addCleanup(process.stdout.close)
        self.addCleanup(lambda: process.poll() is not None or (process.kill(), process.wait()))
        found = {}

        def read():
            for line in process.stdout:
                match = re.search(r"listening on (http://\S+)", line)
                if match and "url" not in found:
                    found["url"] = match.group(1).rstrip("/.,")
        threading.Thread(target=read, daemon=True).start()
        self.assertTrue(wait_until(lambda: "url" in found or process.poll() is not None, timeout=180),
                        "zubd never said where it listens")
        self.assertIn("url", found, f"zubd exited with {process.returncode}; see {log.name}")
        return process, found["url"]

    def stops_cleanly(self, process, settings):
        process.send_signal(signal.SIGTERM)
        limit = seconds(settings["TimeoutStopSec"][-1])
        self.assertEqual(process.wait(limit), 0, "zubd did not stop cleanly on SIGTERM")

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.scratch = scratch.name

    def test_system_unit_with_the_sample_configuration(self):
        settings = unit_settings(SYSTEM_UNIT)
        state = os.path.join(self.scratch, "state")
        os.mkdir(state, 0o700)
        # The unit's state directory, as systemd makes it for StateDirectory=zubd.
        self.assertEqual(settings["StateDirectory"], ["zubd"])
        relocate = lambda text: text.replace("/var/lib/zubd", state)  # noqa: E731
        env = {"PATH": "/usr/bin:/bin", "STATE_DIRECTORY": state}
        for assignment in settings.get("Environment", []):
            key, _, value = assignment.partition("=")
            env[key] = relocate(value)
        self.assertEqual(settings["EnvironmentFile"], ["-/etc/zubd/zubd.conf"])
        env.update(environment_file(SAMPLE_CONFIG))
        argv = expand_command(settings["ExecStart"][-1], env, {})
        self.assertTrue(os.path.isabs(argv[0]) and os.access(argv[0], os.X_OK), argv)

        process, url = self.start(argv, env, relocate(settings["WorkingDirectory"][-1]))
        self.assertTrue(healthy(url), f"no answer at {url}/healthz")
        self.assertTrue(os.path.exists(os.path.join(state, "zubd.sqlite3")), os.listdir(state))
        self.stops_cleanly(process, settings)

    def test_user_unit_keeps_its_data_where_zub_does(self):
        settings = unit_settings(USER_UNIT)
        home = os.path.join(self.scratch, "home")
        os.mkdir(home, 0o700)
        env = {"PATH": "/usr/bin:/bin", "HOME": home}
        argv = expand_command(settings["ExecStart"][-1], env, {"%h": home})

        process, url = self.start(argv, env, home)
        # The address zub was built to talk to: it finds this zubd without starting its own.
        self.assertTrue(healthy(SERVICE_URL), f"no answer at {SERVICE_URL}/healthz (zubd said {url})")
        self.assertTrue(os.path.exists(os.path.join(home, ".local", "share", "zub", "zubd.sqlite3")))
        self.stops_cleanly(process, settings)

    def test_sample_configuration_holds_no_secret(self):
        secret_names = re.compile(r"(KEY|SECRET|PASSWORD|TOKEN)$")
        with open(SAMPLE_CONFIG) as f:
            for line in f:
                assignment = re.match(r"^#?\s*(ZUBD_[A-Z_]+)=(.*)$", line.strip())
                if assignment and secret_names.search(assignment.group(1)):
                    self.assertEqual(assignment.group(2), "", f"the sample sets a secret: {line.strip()}")


if __name__ == "__main__":
    unittest.main()
