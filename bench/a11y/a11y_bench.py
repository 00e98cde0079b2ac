#!/usr/bin/env python3
"""What accessibility costs the real zub: signed in on the real zubd with 1,000 notes, under
Xvfb, started plainly and started with a screen reader's AT-SPI client attached (the
accessibility bus running, zub's accessibility on, and a client listening to every object,
window and focus event as a screen reader does).

Run inside tests/e2e/world/world.sh --desktop (the bench_a11y target does):
  a11y_bench.py ZUB ZUBD SERVICE_URL
Over N cold starts of each (ZUB_BENCH_RUNS, default 3, interleaved), medians of:
  - exec to the window's first frame, and to the first frame showing the main screen;
  - RSS and PSS once the main screen has settled.
Aims: under 10 % more memory and under 50 ms more to the main screen's first frame."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "startup"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "world"))
from startup_bench import Started, pss_mib  # noqa: E402  (reads the same three arguments)
from world import Zubd, listen_address, run, seed_account, store_token, wait_until  # noqa: E402

ZUB, ZUBD, SERVICE_URL = sys.argv[1:4]
RUNS = int(os.environ.get("ZUB_BENCH_RUNS", "3"))
NOTES = 1000
BUS_LAUNCHER = os.environ["ZUB_ATSPI_BUS_LAUNCHER"]

# A screen reader's side: it listens to what the application says, pumping the events in.
CLIENT = r"""
import sys, pyatspi
from gi.repository import GLib
heard = [0]
def hear(event):
    heard[0] += 1
pyatspi.Registry.registerEventListener(hear, "object:", "window:", "focus:")
print("listening", flush=True)
context = GLib.MainContext.default()
while True:
    context.iteration(True)
"""


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return float("nan")


class ScreenReader:
    """The accessibility bus of this world's session and a client attached to it."""

    def __init__(self):
        self.bus = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        if not wait_until(lambda: run("dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                                      "/org/a11y/bus", "org.a11y.Bus.GetAddress").returncode == 0, timeout=15):
            raise SystemExit("the accessibility bus did not start")
        self.client = subprocess.Popen([sys.executable, "-c", CLIENT], stdout=subprocess.PIPE, text=True)
        if self.client.stdout.readline().strip() != "listening":
            raise SystemExit("the AT-SPI client did not attach")

    def stop(self):
        for process in (self.client, self.bus):
            process.terminate()
            process.wait()


def measure(extra_env):
    started = Started(extra_env)
    try:
        first = started.ms_until("first frame")
        screen = started.ms_until("first screen frame")
        # The lists loaded and drawn, and the milestone notice of a first start gone.
        time.sleep(6)
        started.settle()
        pid = started.process.pid
        return {"first": first, "screen": screen, "rss": rss_mib(pid), "pss": pss_mib(pid)}
    finally:
        started.stop()


def main():
    scratch = tempfile.TemporaryDirectory()
    zubd = Zubd(ZUBD, listen_address(SERVICE_URL), os.path.join(scratch.name, "zubd.sqlite3"),
                os.path.join(scratch.name, "zubd.log"))
    reader = None
    try:
        token, _ = seed_account(SERVICE_URL, notes=NOTES)
        store_token(os.environ.get("XDG_DATA_HOME", os.path.expanduser("~/.local/share")), token)
        reader = ScreenReader()
        # Without: the bus runs, but nothing asks zub for its accessibility, so it stays off.
        cases = (("without AT-SPI", {}),
                 ("with a client attached", {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}))
        results = {name: [] for name, _ in cases}
        # Interleaved, so that a slow moment of the machine hits both alike.
        for _ in range(RUNS):
            for name, env in cases:
                results[name].append(measure(env))
    finally:
        if reader:
            reader.stop()
        zubd.stop()
        scratch.cleanup()

    print(f"zub signed in on zubd with {NOTES} notes, Xvfb, median of {RUNS} cold starts")
    print("| | first frame | main screen frame | RSS | PSS |")
    print("|---|---|---|---|---|")
    medians = {}
    for name, _ in cases:
        runs = results[name]
        medians[name] = {key: statistics.median(r[key] for r in runs) for key in runs[0]}
        m = medians[name]
        print(f"| {name} | {m['first']:.0f} ms | {m['screen']:.0f} ms | {m['rss']:.1f} MiB | {m['pss']:.1f} MiB |")
    plain, attached = (medians[name] for name, _ in cases)
    print(f"cost: {attached['screen'] - plain['screen']:+.0f} ms to the main screen's first frame, "
          f"{100 * (attached['rss'] / plain['rss'] - 1):+.1f} % RSS, {100 * (attached['pss'] / plain['pss'] - 1):+.1f} % PSS")
    print("aims: under 10 % more memory, under 50 ms more first frame")


if __name__ == "__main__":
    main()
