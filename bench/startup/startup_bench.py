#!/usr/bin/env python3
"""Start-up and idle figures of the real zub binary under Xvfb with software rendering.

Run inside with-xvfb.sh (the bench_startup target does). Prints:
  - median of N cold starts from exec to the first rendered frame of the main window,
    and to the first frame that shows a screen;
  - PSS after 5 s idle (/proc/PID/smaps_rollup);
  - CPU time (user + system) used over 10 s of idle (/proc/PID/stat).
Aims: first frame < 250 ms, idle PSS < 90 MiB, idle CPU < 0.1 s per 10 s."""
import os
import re
import statistics
import subprocess
import sys
import threading
import time

BINARY = sys.argv[1]
RUNS = int(os.environ.get("ZUB_BENCH_RUNS", "10"))
TICKS = os.sysconf("SC_CLK_TCK")


class Started:
    def __init__(self):
        env = dict(os.environ, ZUB_STARTUP_TRACE="1", QT_QUICK_BACKEND="software", LIBGL_ALWAYS_SOFTWARE="1")
        self.t0 = time.monotonic_ns()
        self.process = subprocess.Popen([BINARY], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        text=True)
        self.moments = {}
        self.seen = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stderr:
            match = re.match(r"zub: (.+) at (\d+)$", line.strip())
            if match:
                with self.seen:
                    self.moments[match.group(1)] = int(match.group(2))
                    self.seen.notify_all()

    def ms_until(self, what, timeout=20):
        with self.seen:
            if not self.seen.wait_for(lambda: what in self.moments, timeout):
                raise SystemExit(f"zub never reported its {what}")
            return (self.moments[what] - self.t0) / 1e6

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


def main():
    frames, screens = [], []
    for _ in range(RUNS):
        run = Started()
        try:
            frames.append(run.ms_until("first frame"))
            screens.append(run.ms_until("first screen frame"))
        finally:
            run.stop()
    print(f"first frame (median of {RUNS}): {statistics.median(frames):.0f} ms "
          f"[min {min(frames):.0f}, max {max(frames):.0f}]  aim < 250 ms")
    print(f"first frame with a screen (median of {RUNS}): {statistics.median(screens):.0f} ms "
          f"[min {min(screens):.0f}, max {max(screens):.0f}]")

    run = Started()
    try:
        run.ms_until("first screen frame")
        time.sleep(5)
        pid = run.process.pid
        print(f"PSS after 5 s idle: {pss_mib(pid):.1f} MiB  aim < 90 MiB")
        before = cpu_seconds(pid)
        time.sleep(10)
        print(f"CPU over 10 s idle: {cpu_seconds(pid) - before:.3f} s  aim < 0.1 s")
    finally:
        run.stop()


if __name__ == "__main__":
    main()
