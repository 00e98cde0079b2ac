"""Helpers for driving the real zub binary under Xvfb: starting it (optionally with the
channel probe), finding its window, pressing keys, and reading channel replies/events."""
import json
import os
import queue
import socket
import subprocess
import tempfile
import threading
import time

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
    """The test's end of the channel probe: JSON lines over a local socket."""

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


class Zub:
    """One running zub process."""

    def __init__(self, binary, probe=None, env=None):
        environment = zub_environment(env)
        if probe:
            environment["ZUB_E2E_PROBE_SOCKET"] = probe.path
        self.process = subprocess.Popen([binary], env=environment, stdout=subprocess.PIPE,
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
