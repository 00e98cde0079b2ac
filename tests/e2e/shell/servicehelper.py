"""The real zubd for end-to-end tests and benchmarks: started on the address the client was
built with, and an account seeded with notes over its HTTP API."""
import json
import os
import re
import subprocess
import threading
import urllib.request

PASSWORD = "correct horse battery"


class Zubd:
    def __init__(self, binary, base_url, database, log_path):
        host_port = base_url.split("://", 1)[1]
        environment = {k: v for k, v in os.environ.items() if not k.startswith("ZUBD_")}
        if os.environ.get("ZUB_E2E_ZUBD_LSAN_OPTIONS"):
            environment["LSAN_OPTIONS"] = os.environ["ZUB_E2E_ZUBD_LSAN_OPTIONS"]
        self.base_url = base_url
        self.log = open(log_path, "w")
        self.process = subprocess.Popen([binary, "--listen", host_port, "--database", database],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True, env=environment)
        listening = threading.Event()

        def read():
            for line in self.process.stdout:
                self.log.write(line)
                if re.search(r"listening on http://", line):
                    listening.set()
        threading.Thread(target=read, daemon=True).start()
        if not listening.wait(180):
            self.stop()
            raise AssertionError(f"zubd did not start listening on {base_url}; see {log_path}")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(60)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()


def call(base_url, method, path, body=None, token=None):
    data = None if body is None else json.dumps(body).encode()
    request = urllib.request.Request(base_url + path, data=data, method=method)
    request.add_header("Content-Type", "application/json")
    if token:
        request.add_header("Authorization", "Bearer " + token)
    if data is None and method == "POST":
        request.add_header("Content-Length", "0")
    with urllib.request.urlopen(request, timeout=30) as reply:
        text = reply.read()
    return json.loads(text) if text else None


def seed_account(base_url, email="ada@example.org", notes=50):
    """A user who finished onboarding, with `notes` notes (newest last created) and one mode.
    Answers (token, note ids newest first)."""
    call(base_url, "POST", "/api/auth/signup", {"name": "Ada", "email": email, "password": PASSWORD})
    token = call(base_url, "POST", "/api/auth/token", {"email": email, "password": PASSWORD})["token"]
    call(base_url, "PATCH", "/api/me", {"onboarded": True}, token)
    call(base_url, "POST", "/api/modes", {"name": "Meeting", "prompt": "Summarise as meeting minutes."}, token)
    ids = []
    for n in range(notes):
        note = call(base_url, "POST", "/api/notes", {"title": f"Thought number {n + 1}"}, token)["data"]
        call(base_url, "PATCH", f"/api/notes/{note['id']}",
             {"raw": f"Thinking aloud about item {n + 1}: the printer, the brochures and Thursday's plan.",
              "clean": f"Thinking aloud about item {n + 1}: the printer, the brochures and **Thursday's** plan.",
              "durationSec": 20 + n}, token)
        ids.append(note["id"])
    return token, list(reversed(ids))


def store_token(data_home, token):
    """Signs the client in as the keyring-less fallback does: the token in a file of the
    user's data folder, readable only by the user."""
    folder = os.path.join(data_home, "zub")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "token")
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(token)
