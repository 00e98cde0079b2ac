#!/usr/bin/env python3
"""End to end: the real zub binary (zub-probed) under Xvfb, the real zubd, and a PulseAudio
virtual microphone playing espeak-ng speech. Run inside world.sh --desktop --microphone, which
gives a private X server, D-Bus session, home folder, network and the microphone.

Environment: ZUB_PROBED_BINARY (the binary), ZUBD_BINARY (the service), ZUB_SERVICE_URL (the
origin the binary was built with; zubd listens there).
"""
import http.server
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

from world import Probe, Zubd, wait_until  # noqa: E402 (tests/e2e/world, on the path world.sh gives)

ZUB = os.environ["ZUB_PROBED_BINARY"]
ZUBD = os.environ["ZUBD_BINARY"]
URL = os.environ["ZUB_SERVICE_URL"]
PORT = int(URL.rsplit(":", 1)[1])
FAILED = "Transcription failed — check your connection and try again"
DATA = os.path.join(os.environ["XDG_DATA_HOME"], "zub")
SPOOL = os.path.join(DATA, "spool")
TOKEN_FILE = os.path.join(DATA, "token")


def api(method, path, token=None, body=None):
    data = json.dumps(body).encode() if body is not None else (b"" if method in ("POST", "PATCH") else None)
    request = urllib.request.Request(URL + path, data=data, method=method)
    if body is not None:
        request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    try:
        with urllib.request.urlopen(request, timeout=10) as reply:
            return reply.status, json.loads(reply.read() or b"null")
    except urllib.error.HTTPError as error:
        return error.code, None
    except (urllib.error.URLError, ConnectionError, socket.timeout):
        return 0, None


class Backend(http.server.ThreadingHTTPServer):
    """An OpenAI-compatible transcription backend that fails until told otherwise."""

    def __init__(self):
        self.failing = True
        self.calls = 0
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_POST(self):
                self.rfile.read(int(self.headers.get("Content-Length") or 0))
                outer.calls += 1
                if outer.failing:
                    status, body = 500, {"error": {"message": "model overloaded"}}
                else:
                    status, body = 200, {"text": "remember the printer brochures", "segments": []}
                payload = json.dumps(body).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

        super().__init__(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.serve_forever, daemon=True).start()


class SpoolEndToEnd(unittest.TestCase):
    OWN_KEYRING = {"test_log_out_sticks_with_a_keyring_that_refuses_deletion",
                   "test_sign_in_kept_while_the_new_keyring_prompt_stays_open",
                   "test_sign_in_kept_when_the_new_keyring_prompt_is_dismissed",
                   "test_sign_in_kept_with_a_slow_keyring"}
    RESTARTS = 20

    def setUp(self):
        self.scratch = tempfile.mkdtemp()
        self.processes = []
        self.logs = []
        self.zubd = None
        self.zub = None
        self.probe = None
        self.database = os.path.join(self.scratch, "zubd.sqlite3")
        # The world's own bus unless a test brings one.
        self.bus_env = {}
        shutil.rmtree(DATA, ignore_errors=True)
        os.makedirs(DATA, mode=0o700, exist_ok=True)
        if self._testMethodName not in self.OWN_KEYRING:
            self.start_keyring()

    def tearDown(self):
        if self.probe:
            self.probe.close()
        for process in [self.zub, self.zubd] + self.processes:
            if isinstance(process, Zubd):
                process.stop(10)
            elif process and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for log in self.logs:
            log.close()
        if os.path.isdir(DATA):
            os.chmod(DATA, 0o700)
        if self._outcome_failed():
            for name in ("zub.log", "zubd.log", "keyring.log"):
                path = os.path.join(self.scratch, name)
                if os.path.exists(path):
                    with open(path, errors="replace") as log:
                        print("---- %s ----\n%s" % (name, log.read()[-6000:]))
        shutil.rmtree(self.scratch, ignore_errors=True)

    def _outcome_failed(self):
        result = getattr(self, "_outcome", None)
        errors = getattr(result, "errors", None) if result else None
        if errors is None and result is not None:
            errors = getattr(getattr(result, "result", None), "errors", []) + \
                getattr(getattr(result, "result", None), "failures", [])
        return bool(errors)

    # -- the parts ------------------------------------------------------------------------

    def wait_for_keyring(self):
        owned = lambda: b"true" in subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"], capture_output=True).stdout
        self.assertTrue(wait_until(owned, 10), "the keyring service did not start")

    def start_keyring(self):
        # Started by hand rather than on demand through D-Bus activation, which can outlast
        # the few seconds the first screen waits for the token.
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--components=secrets"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(keyring)
        self.wait_for_keyring()

    def start_microphone(self):
        # The world's sound server plays the sentence into the default microphone.
        default = subprocess.run(["pactl", "get-default-source"], capture_output=True, text=True)
        self.assertEqual(default.stdout.strip(), "zubmic", "no microphone in this world: " + default.stderr)

    def start_zubd(self, *arguments, env=None):
        self.zubd = Zubd(ZUBD, "127.0.0.1:%d" % PORT, self.database, os.path.join(self.scratch, "zubd.log"),
                         args=("--login-attempts", "1000", *arguments), env=env, timeout=20)
        self.assertTrue(wait_until(lambda: api("GET", "/api/me")[0] == 401, 20), "zubd did not start")

    def stop_zubd(self):
        self.zubd.stop(20)

    def sign_up(self):
        status, _ = api("POST", "/api/auth/signup", body={"name": "E2E", "email": "e2e@example.com",
                                                           "password": "correct horse"})
        self.assertIn(status, (200, 201))
        status, reply = api("POST", "/api/auth/token", body={"email": "e2e@example.com", "password": "correct horse"})
        self.assertEqual(status, 200)
        self.token = reply["token"]
        self.assertIn(api("PATCH", "/api/me", self.token, {"onboarded": True})[0], (200, 204))
        with open(TOKEN_FILE, "w") as f:
            f.write(self.token)
        os.chmod(TOKEN_FILE, 0o600)

    def start_zub(self, env=None):
        self.probe = Probe()
        log = open(os.path.join(self.scratch, "zub.log"), "a")
        self.logs.append(log)
        self.zub = subprocess.Popen([ZUB], stdout=log, stderr=log,
                                    env={**os.environ, "QT_QPA_PLATFORM": "xcb", "ZUB_E2E_PROBE_SOCKET": self.probe.path,
                                         **self.bus_env, **(env or {})})
        self.probe.accept()
        self.assertTrue(wait_until(lambda: self.probe.state().get("screen") != "other", 20))
        if self.probe.state()["screen"] == "main":
            # The main screen registers the recording key once its lists have loaded; the X
            # server has taken the grab by the time it counts as registered.
            self.assertTrue(wait_until(lambda: self.probe.ask({"cmd": "registered", "key": "Super+Space"})["ok"], 20),
                            "the recording key was never registered")

    def restart_zub(self, hard=False):
        if hard:
            self.zub.kill()
        else:
            self.zub.terminate()
        self.zub.wait(20)
        self.probe.close()
        self.start_zub()

    def start_desktop_bus(self):
        """A session bus of the test's own on which gnome-keyring and its password prompter start
        on demand, as on a desktop (the world's bus starts nothing). The keyring has no
        collection yet, so the first write asks for a password for a new one. Answers the
        environment that puts zub on it."""
        services = os.path.join(self.scratch, "services")
        os.makedirs(services)
        for name, command in (("org.freedesktop.secrets", "/usr/bin/gnome-keyring-daemon --start --foreground "
                                                          "--components=secrets"),
                              ("org.gnome.keyring.SystemPrompter", "/usr/libexec/gcr-prompter")):
            with open(os.path.join(services, name + ".service"), "w") as f:
                f.write("[D-BUS Service]\nName=%s\nExec=%s\n" % (name, command))
        with open(os.path.join(os.path.dirname(__file__), "..", "world", "session-bus.conf")) as f:
            config = f.read().replace("</busconfig>", "  <servicedir>%s</servicedir>\n</busconfig>" % services)
        config_path = os.path.join(self.scratch, "desktop-bus.conf")
        with open(config_path, "w") as f:
            f.write(config)
        bus = subprocess.Popen(["dbus-daemon", "--config-file=" + config_path, "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.processes.append(bus)
        self.bus_env = {"DBUS_SESSION_BUS_ADDRESS": bus.stdout.readline().strip()}
        self.assertTrue(self.bus_env["DBUS_SESSION_BUS_ADDRESS"], "the desktop bus did not start")
        return self.bus_env

    def prompter_windows(self):
        """The windows of the password prompter on the desktop bus, if it runs."""
        owner = subprocess.run(
            ["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.GetConnectionUnixProcessID", "string:org.gnome.keyring.SystemPrompter"],
            env={**os.environ, **self.bus_env}, capture_output=True, text=True).stdout.split()
        if not owner:
            return []
        return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", owner[-1]], capture_output=True,
                              text=True).stdout.split()

    def sign_in_through_the_screen(self):
        self.assertTrue(wait_until(lambda: self.probe.state().get("screen") == "login", 20), self.probe.state())
        for field, text in (("emailField", "e2e@example.com"), ("passwordField", "correct horse")):
            self.probe.click(field)
            subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)
        subprocess.run(["xdotool", "key", "Return"], check=True)
        self.assertTrue(wait_until(lambda: self.probe.state().get("screen") == "main", 20), self.probe.state())

    def assert_kept_across_restarts(self):
        for run in range(self.RESTARTS):
            self.restart_zub()
            self.assertTrue(wait_until(lambda: self.probe.state().get("screen") in ("main", "login"), 30))
            self.assertEqual(self.probe.state()["screen"], "main", "signed out at start %d" % (run + 1))

    def hold_key(self, seconds):
        subprocess.run(["xdotool", "keydown", "super", "space"], check=True)
        time.sleep(seconds)

    def release_key(self):
        subprocess.run(["xdotool", "keyup", "space", "super"], check=True)

    def notes(self):
        status, reply = api("GET", "/api/notes", self.token)
        return reply["data"] if status == 200 else None

    def raw_of(self, note_id):
        status, reply = api("GET", "/api/notes/" + note_id, self.token)
        return reply["data"].get("raw") if status == 200 else None

    def spooled(self):
        return sorted(os.listdir(SPOOL)) if os.path.isdir(SPOOL) else []

    # -- the scenarios --------------------------------------------------------------------

    def test_service_down_at_release_then_back(self):
        # Transcribed by the test's own backend, so that the 30 s measure the client's return
        # to the service rather than offline recognition on a busy machine.
        backend = Backend()
        backend.failing = False
        self.addCleanup(backend.shutdown)
        transcriber = ("--transcriber", "openai", "--transcription-url",
                       "http://127.0.0.1:%d/v1" % backend.server_address[1])
        key = {"ZUBD_TRANSCRIPTION_API_KEY": "test-key"}
        self.start_microphone()
        self.start_zubd(*transcriber, env=key)
        self.sign_up()
        self.start_zub()
        self.hold_key(3.5)
        self.stop_zubd()
        self.release_key()
        self.assertTrue(wait_until(lambda: self.probe.state().get("notice") == FAILED, 15), self.probe.state())
        state = self.probe.state()
        self.assertEqual(len(state["notes"]), 1, state)
        note_id = state["notes"][0]["id"]
        self.assertEqual(len(self.spooled()), 1)
        spool_file = os.path.join(SPOOL, self.spooled()[0])
        self.assertEqual(stat.S_IMODE(os.stat(spool_file).st_mode) & 0o077, 0)

        self.start_zubd(*transcriber, env=key)
        back = time.monotonic()
        raw = wait_until(lambda: self.raw_of(note_id), 30)
        self.assertTrue(raw, "no transcript within 30 s of the service's return")
        print("transcript %.1f s after the service came back: %r" % (time.monotonic() - back, raw))
        self.assertTrue(wait_until(lambda: not self.spooled(), 10), self.spooled())

    def test_killed_mid_recording_finishes_at_next_start(self):
        self.start_microphone()
        self.start_zubd()
        self.sign_up()
        self.start_zub()
        self.hold_key(4.2)
        self.zub.kill()
        self.zub.wait(10)
        self.release_key()
        self.assertEqual(len(self.spooled()), 1)
        self.assertEqual([n["title"] for n in self.notes()], ["Untitled"])
        self.probe.close()
        self.start_zub()
        note_id = self.notes()[0]["id"]
        raw = wait_until(lambda: self.raw_of(note_id), 60)
        self.assertTrue(raw, "the recording cut short by the kill was not transcribed")
        print("recovered transcript: %r" % raw)
        self.assertTrue(wait_until(lambda: any(n["raw"] for n in self.probe.state()["notes"]), 10))
        self.assertTrue(wait_until(lambda: not self.spooled(), 10), self.spooled())

    def test_failing_backend_then_retry_transcription(self):
        backend = Backend()
        try:
            self.start_microphone()
            self.start_zubd("--transcriber", "openai", "--transcription-url",
                            "http://127.0.0.1:%d/v1" % backend.server_address[1],
                            env={"ZUBD_TRANSCRIPTION_API_KEY": "test-key"})
            self.sign_up()
            self.start_zub()
            self.hold_key(3)
            self.release_key()
            self.assertTrue(wait_until(lambda: self.probe.state().get("notice") == FAILED, 20), self.probe.state())
            state = self.probe.state()
            self.assertEqual(len(state["notes"]), 1, state)
            note_id = state["notes"][0]["id"]
            self.assertTrue(wait_until(lambda: self.probe.state()["waiting"] == [note_id], 10))
            self.assertFalse(self.raw_of(note_id))
            self.assertEqual(len(self.spooled()), 1)

            backend.failing = False
            calls = backend.calls
            self.assertTrue(self.probe.ask({"cmd": "openNote", "note": note_id})["ok"])
            self.assertTrue(wait_until(lambda: self.probe.ask({"cmd": "clickRetry"})["ok"], 10),
                            "no Retry transcription button on the note")
            self.assertEqual(wait_until(lambda: self.raw_of(note_id), 10), "remember the printer brochures")
            self.assertGreater(backend.calls, calls)
            self.assertTrue(wait_until(lambda: not self.spooled(), 10))
            self.assertEqual(self.probe.state()["waiting"], [])
        finally:
            backend.shutdown()

    def test_no_input_device(self):
        # No sound server at all, and none started on demand: the system has no microphone.
        config = os.path.join(self.scratch, "pulse-client.conf")
        with open(config, "w") as f:
            f.write("autospawn = no\n")
        self.start_zubd()
        self.sign_up()
        self.start_zub(env={"PULSE_CLIENTCONFIG": config,
                            "PULSE_SERVER": "unix:" + os.path.join(self.scratch, "no-pulse")})
        self.hold_key(1.5)
        self.release_key()
        notice = "No microphone found — connect one and try again"
        self.assertTrue(wait_until(lambda: self.probe.state().get("notice") == notice, 10), self.probe.state())
        self.assertTrue(wait_until(lambda: self.notes() == [], 10), self.notes())
        self.assertEqual(self.probe.state()["notes"], [])
        self.assertEqual(self.spooled(), [])

    def test_keyring_without_entry_reads_the_file(self):
        # setUp started a keyring service that runs but holds no collection: it answers
        # "no such entry", and the token is in the fallback file.
        self.start_zubd()
        self.sign_up()
        self.start_zub()
        # The profile request has answered by now: a rejected token would have led to sign-in.
        time.sleep(2)
        self.assertEqual(self.probe.state()["screen"], "main")
        self.restart_zub()
        time.sleep(2)
        self.assertEqual(self.probe.state()["screen"], "main")

    def test_log_out_sticks_when_the_token_file_cannot_be_removed(self):
        self.start_zubd()
        self.sign_up()
        self.start_zub()
        self.assertEqual(self.probe.state()["screen"], "main")
        # The data folder can no longer lose files, so the token file cannot be removed; it is
        # emptied instead. (Permissions do not bind root, for whom it is simply removed.)
        os.chmod(DATA, 0o500)
        self.assertTrue(self.probe.ask({"cmd": "logOut"})["ok"])
        self.assertTrue(wait_until(lambda: self.probe.state()["screen"] == "login", 10))
        if os.geteuid() != 0:
            self.assertTrue(os.path.exists(TOKEN_FILE))
        self.assertFalse(os.path.exists(TOKEN_FILE) and open(TOKEN_FILE).read())
        self.restart_zub()
        self.assertTrue(wait_until(lambda: self.probe.state()["screen"] == "login", 10), self.probe.state())

    def test_log_out_sticks_with_a_keyring_that_refuses_deletion(self):
        self.start_zubd()
        self.sign_up()
        # The token is in the keyring only, and the keyring will not delete it.
        os.remove(TOKEN_FILE)
        monitor = open(os.path.join(self.scratch, "keyring.log"), "w")
        self.logs.append(monitor)
        self.processes.append(subprocess.Popen(["dbus-monitor", "--session", "interface=org.freedesktop.Secret.Service",
                                                "interface=org.freedesktop.Secret.Item",
                                                "interface=org.freedesktop.Secret.Collection", "type=error"],
                                               stdout=monitor, stderr=subprocess.STDOUT))
        store = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "fake_secret_store.py"),
                                  "--", "zub-token", self.token], stdout=subprocess.DEVNULL, stderr=monitor)
        self.processes.append(store)
        self.wait_for_keyring()
        self.start_zub()
        self.assertEqual(self.probe.state()["screen"], "main")
        self.assertTrue(self.probe.ask({"cmd": "logOut"})["ok"])
        # The screen changes once the keyring has answered; the probe is not asked meanwhile.
        time.sleep(1.5)
        self.assertTrue(wait_until(lambda: self.probe.state()["screen"] == "login", 10))
        self.restart_zub()
        self.assertTrue(wait_until(lambda: self.probe.state()["screen"] == "login", 10), self.probe.state())
        time.sleep(2)
        self.assertEqual(self.probe.state()["screen"], "login")

    # -- the sign-in kept, whatever the keyring does -----------------------------------------

    def sign_up_only(self):
        """An account the test signs in to through the screen: nothing stored on this machine."""
        self.sign_up()
        os.remove(TOKEN_FILE)

    def store_answered_writes(self):
        """How many writes the fake secret store has confirmed."""
        reply = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.secrets",
                                "/org/freedesktop/secrets", "org.zub.test.FakeSecretStore.AnsweredWrites"],
                               capture_output=True, text=True).stdout.split()
        return int(reply[-1]) if reply else 0

    def assert_token_file_private(self):
        # Written once the keyring has kept the write waiting for a quarter of a second.
        self.assertTrue(wait_until(lambda: os.path.exists(TOKEN_FILE), 10), "the token file was never written")
        self.assertEqual(stat.S_IMODE(os.stat(TOKEN_FILE).st_mode) & 0o077, 0)

    def test_sign_in_kept_while_the_new_keyring_prompt_stays_open(self):
        self.start_zubd()
        self.sign_up_only()
        self.start_desktop_bus()
        self.start_zub()
        self.sign_in_through_the_screen()
        # The keyring asks for a password for a new collection, and nobody answers.
        self.assertTrue(wait_until(self.prompter_windows, 20), "no password prompt appeared")
        self.assert_token_file_private()
        self.assert_kept_across_restarts()

    def test_sign_in_kept_when_the_new_keyring_prompt_is_dismissed(self):
        self.start_zubd()
        self.sign_up_only()
        self.start_desktop_bus()
        self.start_zub()
        self.sign_in_through_the_screen()
        windows = wait_until(self.prompter_windows, 20)
        self.assertTrue(windows, "no password prompt appeared")
        # Escape on the focused prompt, as the user would press it.
        subprocess.run(["xdotool", "windowfocus", "--sync", windows[0]], check=True)
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        self.assertTrue(wait_until(lambda: not self.prompter_windows(), 20), "the prompt stayed")
        self.assert_token_file_private()
        self.assert_kept_across_restarts()

    def test_sign_in_kept_with_a_slow_keyring(self):
        self.start_zubd()
        self.sign_up_only()
        # Every answer about entries comes half a second late, twice the store's patience: a
        # read takes two seconds.
        store = subprocess.Popen([sys.executable, os.path.join(os.path.dirname(__file__), "fake_secret_store.py"),
                                  "--delay", "0.5"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(store)
        self.wait_for_keyring()
        self.start_zub()
        self.sign_in_through_the_screen()
        # Once the keyring has confirmed the write, the token lives there alone. (Until then a
        # restart would find it in the file: the write is half a second late, and the file is
        # written after a quarter of one.)
        self.assertTrue(wait_until(lambda: self.store_answered_writes() > 0 and not os.path.exists(TOKEN_FILE), 30),
                        "the keyring never confirmed the write, or the token file stayed")
        self.assert_kept_across_restarts()
        self.assertFalse(os.path.exists(TOKEN_FILE))


if __name__ == "__main__":
    unittest.main(verbosity=2)
