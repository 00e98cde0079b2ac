#!/usr/bin/env python3
"""Start-up and at-rest figures of the real zub binary under Xvfb, signed in on the real
zubd with fifty notes, for each scene graph.

Run inside tests/e2e/world/world.sh --desktop (the bench_startup target does):
  startup_bench.py ZUB ZUBD SERVICE_URL
For the renderer zub picks itself on this machine and for OpenGL forced by Qt's variable,
over N cold starts (ZUB_BENCH_RUNS, default 5), medians of:
  - exec to the window's first frame, and to the first frame showing the main screen;
  - PSS once the main screen has settled (/proc/PID/smaps_rollup);
  - frames drawn and CPU time (user + system) over 10 s at rest.
Aims with the software scene graph: first frame < 300 ms, PSS < 70 MiB, 0 frames at rest."""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "world"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "e2e", "rest"))
from world import Zubd, listen_address, seed_account, store_token  # noqa: E402
from tracelines import LINE  # noqa: E402

ZUB, ZUBD, SERVICE_URL = sys.argv[1:4]
RUNS = int(os.environ.get("ZUB_BENCH_RUNS", "5"))
REST_SECONDS = 10
TICKS = os.sysconf("SC_CLK_TCK")
RENDERERS = (("chosen by zub", {}), ("OpenGL (QSG_RHI_BACKEND=opengl)", {"QSG_RHI_BACKEND": "opengl"}))


class Started:
    def __init__(self, extra_env):
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QUICK_BACKEND", "QSG_RHI_BACKEND")}
        env.update(extra_env, ZUB_STARTUP_TRACE="1")
        self.t0 = time.monotonic_ns()
        self.process = subprocess.Popen([ZUB], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        self.lines = []
        self.seen = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            match = LINE.match(line.strip())
            if match:
                with self.seen:
                    self.lines.append((match.group(1), int(match.group(2))))
                    self.seen.notify_all()

    def at(self, what, timeout=30):
        with self.seen:
            if not self.seen.wait_for(lambda: any(w == what for w, _ in self.lines), timeout):
                raise SystemExit(f"zub never reported its {what}")
            return next(t for w, t in self.lines if w == what)

    def ms_until(self, what):
        return (self.at(what) - self.t0) / 1e6

    def frames(self, start, end):
        with self.seen:
            return sum(1 for w, t in self.lines if w == "frame" and start < t <= end)

    def scene_graph(self):
        with self.seen:
            return next((w[len("scene graph "):] for w, _ in self.lines if w.startswith("scene graph ")), "?")

    def settle(self, quiet=2.0, limit=30.0):
        end = time.monotonic() + limit
        while time.monotonic() < end:
            with self.seen:
                last = max((t for w, t in self.lines if w == "frame"), default=0)
            if time.monotonic_ns() - last >= quiet * 1e9:
                return
            time.sleep(0.1)

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the whole line; 12 and 13 after "(comm)".
    return (int(fields[11]) + int(fields[12])) / TICKS


def pss_mib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) / 1024
    return float("nan")


def measure(extra_env):
    run = Started(extra_env)
    try:
        first = run.ms_until("first frame")
        screen = run.ms_until("first screen frame")
        # The main screen's requests answered and drawn, and the milestone notice that fifty
        # notes announce on a first start (five seconds) gone.
        time.sleep(6)
        run.settle()
        pid = run.process.pid
        pss = pss_mib(pid)
        cpu = cpu_seconds(pid)
        start = time.monotonic_ns()
        time.sleep(REST_SECONDS)
        return {"scene graph": run.scene_graph(), "first": first, "screen": screen, "pss": pss,
                "frames": run.frames(start, time.monotonic_ns()), "cpu": (cpu_seconds(pid) - cpu) * 1000}
    finally:
        run.stop()


def main():
    scratch = tempfile.TemporaryDirectory()
    zubd = Zubd(ZUBD, listen_address(SERVICE_URL), os.path.join(scratch.name, "zubd.sqlite3"), os.path.join(scratch.name, "zubd.log"))
    try:
        token, _ = seed_account(SERVICE_URL, notes=50)
        store_token(os.environ.get("XDG_DATA_HOME", os.path.expanduser("~/.local/share")), token)
        results = {name: [] for name, _ in RENDERERS}
        # Interleaved, so that a slow moment of the machine hits both alike.
        for _ in range(RUNS):
            for name, env in RENDERERS:
                results[name].append(measure(env))
    finally:
        zubd.stop()
        scratch.cleanup()

    print(f"zub signed in on zubd with 50 notes, Xvfb, median of {RUNS} cold starts")
    print("| renderer | scene graph | first frame | main screen frame | PSS | frames at rest / 10 s | CPU at rest / 10 s |")
    print("|---|---|---|---|---|---|---|")
    for name, _ in RENDERERS:
        runs = results[name]
        med = lambda key: statistics.median(r[key] for r in runs)  # noqa: E731
        print(f"| {name} | {runs[0]['scene graph']} | {med('first'):.0f} ms | {med('screen'):.0f} ms | "
              f"{med('pss'):.1f} MiB | {max(r['frames'] for r in runs)} | {med('cpu'):.0f} ms |")
    print("aims with the software scene graph: first frame < 300 ms, PSS < 70 MiB, 0 frames at rest")


if __name__ == "__main__":
    main()
