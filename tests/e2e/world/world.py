"""The Python side of the world every real-binary test runs in (world.sh starts the display,
bus, sound and network namespace): starting the real zub (with or without the test probe
built into zub-probed), finding its window, pressing keys, talking to the probe, and the real
zubd with an account seeded over its HTTP API."""
import json
import os
import queue
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import urllib.request

TITLE = "zub."


def zub_environment(extra=None):
    """The environment for a zub process. In sanitizer builds the test sets
    ZUB_E2E_PRELOAD to Mesa's DRI driver: kept loaded until exit, the driver's own
    exit-time allocations stay attributable to it (and suppressed) instead of showing up as
    leaks from an unloaded module."""
    environment = dict(os.environ)
    preload = environment.get("ZUB_E2E_PRELOAD")
    if preload:
        environment["LD_PRELOAD"] = preload
        environment["ASAN_OPTIONS"] = ":".join(
            filter(None, [environment.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    environment.update(extra or {})
    return environment


def mark_onboarded():
    """Remembers on this machine that the user went through onboarding, as the client does once
    the service confirms it. With no service to ask, the main screen would otherwise open the
    first-run flow, whose steps take the keys the tests press (Space on "Set up", then any key
    as the recording key)."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "zub")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "zub.ini"), "w") as f:
        f.write("[General]\nzub-onboarded=1\n")


def wait_until(predicate, timeout=10.0, interval=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, check=False)


def window_ids():
    out = run("xdotool", "search", "--name", r"^zub\.$").stdout.split()
    return [int(w) for w in out]


def window_id(timeout=15.0):
    ids = wait_until(window_ids, timeout)
    if not ids:
        raise AssertionError("the zub. window did not appear")
    return ids[0]


def request_close(helper, wid):
    """Sends WM_DELETE_WINDOW, as a window manager would for the close button, and waits
    for the window to be hidden."""
    subprocess.run([helper, str(wid)], check=True)
    return wait_until(lambda: not is_viewable(wid))


def settled_window_id(timeout=15.0):
    """The window once it is shown."""
    wid = window_id(timeout)
    if not wait_until(lambda: is_viewable(wid), timeout):
        raise AssertionError("the zub. window is not shown")
    return wid


def window_info(wid):
    out = run("xwininfo", "-id", str(wid)).stdout
    info = {}
    for line in out.splitlines():
        if ":" in line:
            key, _, value = line.strip().partition(":")
            info[key.strip()] = value.strip()
    return info


def is_viewable(wid):
    return window_info(wid).get("Map State") == "IsViewable"


class Probe:
    """The test's end of the probe inside zub-probed: JSON lines over a local socket. The probe
    relays shell channel calls and events, says where an item is (by object name or by the text
    it shows), saves a grab of the window, and answers questions about the main screen's state
    ("cmd" requests)."""

    def __init__(self):
        self.dir = tempfile.mkdtemp()
        self.path = os.path.join(self.dir, "probe.sock")
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.server.bind(self.path)
        self.server.listen(1)
        self.conn = None
        self.replies = {}
        self.events = queue.Queue()
        self.ready = threading.Event()
        self.next_id = 1
        self.cond = threading.Condition()

    def accept(self, timeout=20.0):
        self.server.settimeout(timeout)
        self.conn, _ = self.server.accept()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(timeout):
            raise AssertionError("the probe did not report ready")

    def _read(self):
        buffer = b""
        while True:
            try:
                chunk = self.conn.recv(4096)
            except OSError:
                return
            if not chunk:
                return
            buffer += chunk
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                message = json.loads(line)
                if "ready" in message:
                    self.ready.set()
                elif "event" in message:
                    self.events.put(message)
                else:
                    with self.cond:
                        self.replies[message["id"]] = message
                        self.cond.notify_all()

    def _send(self, message, timeout):
        with self.cond:
            message["id"] = self.next_id
            self.next_id += 1
        self.conn.sendall(json.dumps(message).encode() + b"\n")
        with self.cond:
            if not self.cond.wait_for(lambda: message["id"] in self.replies, timeout):
                raise AssertionError(f"no reply to {message}")
            return self.replies.pop(message["id"])

    def call(self, command, args=None, label=None, origin=None, timeout=10.0):
        message = {"command": command, "args": args}
        if label is not None:
            message["label"] = label
        if origin is not None:
            message["origin"] = origin
        return self._send(message, timeout)

    def listen(self, event, timeout=10.0):
        return self._send({"listen": event}, timeout)

    def locate(self, name, timeout=10.0):
        """Where the shown item with this object name sits in the window (x, y, width,
        height), or None."""
        reply = self._send({"locate": name}, timeout)
        return reply.get("ok")

    def grab(self, path, timeout=20.0):
        """Saves what the window shows as a PPM file."""
        reply = self._send({"grab": path}, timeout)
        if not reply.get("ok"):
            raise AssertionError(f"grab failed: {reply}")

    def find(self, name=None, text=None, timeout=10.0):
        """The shown item with this object name or showing this text: its centre on the screen
        (x, y) and its text; None when there is none."""
        reply = self._send({"find": name or "", "text": text or ""}, timeout)
        return reply if reply.get("found") else None

    def wait_for(self, name=None, text=None, timeout=15.0):
        found = wait_until(lambda: self.find(name, text), timeout)
        if not found:
            raise AssertionError(f"nothing shows {name or text!r}")
        return found

    def click(self, name=None, text=None):
        """Clicks the item with the real pointer (xdotool), where the user would."""
        item = self.wait_for(name, text)
        subprocess.run(["xdotool", "mousemove", str(item["x"]), str(item["y"]), "click", "1"], check=True)
        return item

    def open_settings(self, timeout=20.0):
        """Opens the Settings view from the sidebar and waits until it stands still: a click
        while the main screen still settles may land before the sidebar takes it, and the
        view slides in, so a click inside it lands where the user sees it only after that."""
        def opened():
            if self.find("hotkeyButton"):
                return True
            self.click("nav-settings")
            return False
        if not wait_until(opened, timeout, interval=1.0):
            raise AssertionError("Settings did not open")
        last = {}

        def still():
            now = self.find("hotkeyButton")
            at = (now["x"], now["y"]) if now else None
            settled = at is not None and at == last.get("at")
            last["at"] = at
            return settled
        if not wait_until(still, 10.0, interval=0.2):
            raise AssertionError("Settings did not settle")

    def registered(self, accelerator):
        return self.call("global-shortcut.is-registered", accelerator).get("ok")

    def ask(self, message, timeout=10.0):
        """A question about the main screen ({"cmd": "state"}, "openNote", "clickRetry",
        "registered", "logOut"); the reply carries the request's id besides its answer."""
        return self._send(dict(message), timeout)

    def state(self):
        return self.ask({"cmd": "state"})

    def drain_events(self, expected=0, settle=0.4, timeout=10.0):
        """Every event that arrives until none has come for `settle` seconds, waiting up to
        `timeout` for the first `expected` of them: a loaded machine may pass a key on late,
        and a list cut short by that would hide what the test is about."""
        seen = []
        end = time.monotonic() + timeout
        while len(seen) < expected:
            try:
                seen.append(self.events.get(timeout=max(0.0, end - time.monotonic()))["event"])
            except queue.Empty:
                return seen
        while True:
            try:
                seen.append(self.events.get(timeout=settle)["event"])
            except queue.Empty:
                return seen

    def close(self):
        if self.conn:
            self.conn.close()
        self.server.close()
        # Closing twice is allowed (a restart closes the probe, and so does the test's cleanup).
        if os.path.isdir(self.dir):
            shutil.rmtree(self.dir)


class Zub:
    """One running zub process."""

    def __init__(self, binary, probe=None, env=None, args=()):
        environment = zub_environment(env)
        if probe:
            environment["ZUB_E2E_PROBE_SOCKET"] = probe.path
        self.process = subprocess.Popen([binary, *args], env=environment, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.output = []
        threading.Thread(target=self._collect, daemon=True).start()
        if probe:
            probe.accept()

    def _collect(self):
        for line in self.process.stdout:
            self.output.append(line)

    def wait(self, timeout=10.0):
        return self.process.wait(timeout)

    def alive(self):
        return self.process.poll() is None

    def stop(self):
        if self.alive():
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


# -- the real zubd --------------------------------------------------------------------------

PASSWORD = "correct horse battery"


class Zubd:
    """The real zubd, listening on `listen` ("127.0.0.1:0" for a free port; the world's network
    is private, so the address the client was built with is free too). Its output goes to
    `log_path` (appended to, so a restart keeps the earlier lines); `url` is where it listens."""

    def __init__(self, binary, listen, database, log_path, args=(), env=None, timeout=180):
        environment = {k: v for k, v in os.environ.items() if not k.startswith("ZUBD_")}
        if os.environ.get("ZUB_E2E_ZUBD_LSAN_OPTIONS"):
            environment["LSAN_OPTIONS"] = os.environ["ZUB_E2E_ZUBD_LSAN_OPTIONS"]
        environment.update(env or {})
        # The cheapest password hashing libsodium takes: a world signs in often, and the cost
        # itself is the attack table's to measure.
        if not any(a.startswith("--password-hash-") for a in args):
            args = [*args, "--password-hash-memory", "8K", "--password-hash-passes", "1"]
        self.log = open(log_path, "a")
        self.process = subprocess.Popen([binary, "--listen", listen, "--database", database, *args],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True, env=environment)
        self.url = None
        listening = threading.Event()

        def read():
            for line in self.process.stdout:
                self.log.write(line)
                self.log.flush()
                found = re.search(r"listening on (http://[^\s]+)", line)
                if found and not listening.is_set():
                    self.url = found.group(1).rstrip("/.,")
                    listening.set()
        threading.Thread(target=read, daemon=True).start()
        if not wait_until(lambda: listening.is_set() or self.process.poll() is not None, timeout, 0.05) \
                or not listening.is_set():
            self.stop()
            raise AssertionError(f"zubd did not start listening on {listen}; see {log_path}")

    def stop(self, timeout=60):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if not self.log.closed:
            self.log.close()


def listen_address(base_url):
    """The host:port of a service URL, as zubd's --listen takes it."""
    return base_url.split("://", 1)[1]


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
