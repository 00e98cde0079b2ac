"""The installed package on a fresh home (run by install-test.sh inside world.sh --desktop):
zub started from its desktop entry's Exec line, with no service running, brings up the
installed zubd and reaches the sign-in screen; every shared object zub and zubd then have
loaded (Qt's plugins and QML modules included) comes from a package that the zub package
depends on, directly or not: on this machine everything is installed already, so apt's
success alone would not show it. Then the first-frame times of the installed
zub and of the release tree's zub, started alternately on the same running zubd, are
printed side by side (medians of ZUB_BENCH_RUNS cold starts, default 5)."""
import os
import shlex
import signal
import statistics
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "install"))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "world"))
from world import Zub, wait_until  # noqa: E402
from installedapp import answers, processes_running, screens  # noqa: E402
from tracelines import moments  # noqa: E402

SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
BUILD_TREE_ZUB = os.environ["ZUB_BUILD_TREE_ZUB"]
DESKTOP_ENTRY = "/usr/share/applications/zub.desktop"
INSTALLED_ZUBD = "/usr/bin/zubd"
RUNS = int(os.environ.get("ZUB_BENCH_RUNS", "5"))


def exec_line(path):
    """The desktop entry's Exec= as a command, field codes (%f, %U, …) dropped."""
    with open(path) as f:
        in_entry = False
        for line in f:
            line = line.strip()
            if line.startswith("["):
                in_entry = line == "[Desktop Entry]"
            elif in_entry and line.startswith("Exec="):
                return [word for word in shlex.split(line[len("Exec="):]) if not (len(word) == 2 and word[0] == "%")]
    raise AssertionError(f"{path} has no Exec line")


def which(program):
    if os.sep in program:
        return program
    for folder in os.environ.get("PATH", "/usr/bin:/bin").split(os.pathsep):
        candidate = os.path.join(folder, program)
        if os.access(candidate, os.X_OK):
            return candidate
    raise AssertionError(f"{program} is not on PATH")


def loaded_objects(pid):
    """The shared objects a process has mapped."""
    found = set()
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            path = line.split(maxsplit=5)[5].strip() if len(line.split()) >= 6 else ""
            if ".so" in os.path.basename(path) and os.path.exists(path):
                found.add(os.path.realpath(path))
    return found


def owning_packages(paths):
    """Each path's package (dpkg -S), or None where no package holds it."""
    owners = {}
    for path in sorted(paths):
        result = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if result.returncode != 0 and path.startswith("/usr/"):
            # Debian 12 still lists many files under their pre-merge /lib path.
            result = subprocess.run(["dpkg", "-S", path[len("/usr"):]], capture_output=True, text=True)
        owners[path] = result.stdout.split(":")[0] if result.returncode == 0 else None
    return owners


def dependency_closure(package):
    """Every package `package` pulls in through Depends and Pre-Depends, itself included."""
    out = subprocess.run(["apt-cache", "depends", "--recurse", "--installed", "--no-recommends", "--no-suggests",
                          "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", package],
                         capture_output=True, text=True, check=True).stdout
    names = set()
    for line in out.splitlines():
        name = line.split(":", 1)[1] if ":" in line and line.startswith(" ") else line
        names.add(name.strip().strip("<>").split(":")[0])
    return names


def first_frame_ms(command):
    """Exec to zub's first frame and to the sign-in screen's first frame, in ms."""
    started = time.monotonic_ns()
    zub = Zub(command[0], env={"ZUB_STARTUP_TRACE": "1"}, args=command[1:])
    try:
        if not wait_until(lambda: moments(zub, "first screen frame"), timeout=60):
            raise AssertionError("no first screen frame:\n" + "".join(zub.output))
        return (moments(zub, "first frame")[0] - started) / 1e6, (moments(zub, "first screen frame")[0] - started) / 1e6
    finally:
        zub.stop()


class InstalledPackage(unittest.TestCase):
    def setUp(self):
        self.assertFalse(answers(SERVICE_URL), f"something already answers at {SERVICE_URL}")
        self.addCleanup(self.stop_zubd)

    def stop_zubd(self):
        for pid in processes_running(INSTALLED_ZUBD):
            os.kill(pid, signal.SIGTERM)
        wait_until(lambda: not processes_running(INSTALLED_ZUBD), timeout=60)

    def test_desktop_entry_reaches_sign_in_and_starts_fast(self):
        command = exec_line(DESKTOP_ENTRY)
        command[0] = which(command[0])
        self.assertEqual(os.path.realpath(command[0]), "/usr/bin/zub")
        zub = Zub(command[0], env={"ZUB_STARTUP_TRACE": "1"}, args=command[1:])
        self.addCleanup(zub.stop)
        self.assertTrue(wait_until(lambda: "/login" in screens(zub), timeout=120),
                        "the sign-in screen never came:\n" + "".join(zub.output))
        self.assertTrue(answers(SERVICE_URL), "no service answers")
        self.assertEqual(len(processes_running(INSTALLED_ZUBD)), 1, "the installed zubd is not running")
        closure = dependency_closure("zub")
        for pid in (zub.process.pid, processes_running(INSTALLED_ZUBD)[0]):
            owners = owning_packages(loaded_objects(pid))
            self.assertEqual({path: owner for path, owner in owners.items() if owner not in closure}, {},
                             "loaded from packages zub does not depend on")
        zub.stop()

        # Both on the zubd now running, alternately, so that a busy moment hits both alike.
        times = {"installed": [], "release tree": []}
        for _ in range(RUNS):
            times["installed"].append(first_frame_ms(command))
            times["release tree"].append(first_frame_ms([BUILD_TREE_ZUB]))
        print(f"\nfirst frame / sign-in screen's first frame over {RUNS} cold starts (Xvfb), median (fastest):")
        for name, runs in times.items():
            first, screen = [r[0] for r in runs], [r[1] for r in runs]
            print(f"  {name:13} {statistics.median(first):6.0f} ms ({min(first):.0f}) / "
                  f"{statistics.median(screen):6.0f} ms ({min(screen):.0f})")


if __name__ == "__main__":
    unittest.main(verbosity=2)
