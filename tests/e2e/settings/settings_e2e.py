"""The Settings view driven through the real binary (run by run-settings-e2e.sh): the
recording key picked in the card and registered system-wide, a combination another program
holds, `zub --toggle-recording` through the single-instance channel, and the microphone
choice with its fallback."""
import json
import os
import subprocess
import sys
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import urlparse

import email.parser
import email.policy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from shellharness import Probe as ProbeBase, wait_until as harness_wait_until, zub_environment  # noqa: E402

ZUB = os.environ["ZUB_BINARY"]
PROBED = os.environ["ZUB_SETTINGS_PROBED"]
GRAB_KEY = os.environ["ZUB_GRAB_KEY"]
SERVICE = urlparse(os.environ["ZUB_SERVICE_URL"])
SCRATCH = os.environ["ZUB_E2E_SCRATCH"]


def wait_until(predicate, timeout=15.0):
    return harness_wait_until(predicate, timeout)


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class FakeService:
    """A signed-in user with one folder and empty lists; keeps every request and each
    upload's audio."""

    def __init__(self):
        self.requests = []
        self.uploads = []
        self.lock = threading.Lock()
        service = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def reply(self, status, value):
                body = json.dumps(value).encode()
                self.send_response(status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def handle_any(self):
                length = int(self.headers.get("Content-Length") or 0)
                body = self.rfile.read(length) if length else b""
                path = self.path.split("?")[0]
                entry = {"method": self.command, "path": path}
                if self.command == "POST" and path == "/api/transcribe":
                    message = email.parser.BytesParser(policy=email.policy.compat32).parsebytes(
                        b"Content-Type: " + self.headers["Content-Type"].encode() + b"\r\n\r\n" + body)
                    for part in message.get_payload():
                        if part.get_param("name", header="content-disposition") == "audio":
                            file = os.path.join(SCRATCH, "upload-%d.webm" % (len(service.uploads) + 1))
                            with open(file, "wb") as f:
                                f.write(part.get_payload(decode=True))
                            with service.lock:
                                service.uploads.append(file)
                elif body:
                    try:
                        entry["json"] = json.loads(body)
                    except ValueError:
                        pass
                with service.lock:
                    service.requests.append(entry)
                if self.command == "GET" and path == "/api/me":
                    return self.reply(200, {"data": {"onboardedAt": "2024-03-01T10:00:00Z", "hotkey": ""}})
                if self.command == "GET" and path == "/api/stats":
                    return self.reply(200, {"data": {"totalNotes": 0, "totalSeconds": 0, "todosDone": 0,
                                                     "throwbacks": []}})
                if self.command == "GET" and path == "/api/folders":
                    return self.reply(200, {"data": [{"id": "f1", "name": "Work", "extractTodos": True,
                                                      "includeInAsk": True, "autoLink": True}]})
                if self.command == "GET" and path in ("/api/notes", "/api/modes", "/api/todos", "/api/dictionary"):
                    return self.reply(200, {"data": []})
                if self.command == "POST" and path == "/api/notes":
                    return self.reply(200, {"data": {"id": "note%d" % len(service.requests), "title": "Untitled",
                                                     "createdAt": "2024-03-13T15:00:00Z"}})
                if self.command == "POST" and path == "/api/transcribe":
                    return self.reply(200, {"transcript": "a tone", "segments": []})
                if self.command == "POST" and path == "/api/process":
                    return self.reply(200, {"result": "A tone."})
                return self.reply(200, {})

            do_GET = do_POST = do_PATCH = do_DELETE = handle_any

        self.server = ThreadingHTTPServer((SERVICE.hostname, SERVICE.port), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def seen(self, method, path):
        with self.lock:
            return [r for r in self.requests if r["method"] == method and r["path"] == path]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Probe(ProbeBase):
    """The test's end of the probe inside zub-settings-probed, which also finds items by the
    text they show."""

    def accept(self, timeout=30.0):
        super().accept(timeout)

    def registered(self, accelerator):
        return self.call("global-shortcut.is-registered", accelerator).get("ok")

    def find(self, name=None, text=None):
        reply = self._send({"find": name or "", "text": text or ""}, 10.0)
        return reply if reply.get("found") else None

    def wait_for(self, name=None, text=None, timeout=15.0):
        found = wait_until(lambda: self.find(name, text), timeout)
        if not found:
            raise AssertionError(f"nothing shows {name or text!r}")
        return found

    def click(self, name=None, text=None):
        item = self.wait_for(name, text)
        xdotool("mousemove", str(item["x"]), str(item["y"]), "click", "1")
        return item


class SettingsEndToEnd(unittest.TestCase):
    def setUp(self):
        self.service = FakeService()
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
                                            if r.get("json") == {"hotkey": "F8"}]), "PATCH /api/me not sent")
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
                        "no upload arrived: %s" % [(r["method"], r["path"]) for r in self.service.requests])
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
