"""Reading the lines a zub started with ZUB_STARTUP_TRACE writes: "zub: WHAT at NS"."""
import re
import time

LINE = re.compile(r"^zub: (.+) at (\d+)$")


def moments(zub, what):
    """The monotonic times (ns) at which zub reported `what`."""
    found = []
    for line in list(zub.output):
        match = LINE.match(line.strip())
        if match and match.group(1) == what:
            found.append(int(match.group(2)))
    return found


def first(zub, prefix):
    """The first traced line starting with `prefix`, without the time, or None."""
    for line in list(zub.output):
        match = LINE.match(line.strip())
        if match and match.group(1).startswith(prefix):
            return match.group(1)
    return None


def frames_between(zub, start_ns, end_ns):
    return sum(1 for t in moments(zub, "frame") if start_ns < t <= end_ns)


def settle(zub, quiet=1.5, limit=20.0):
    """Waits until the window has drawn nothing for `quiet` seconds (at most `limit`).

    The quiet is counted from this call at the earliest: a change the caller has just seen
    may not be drawn yet, and its frame must not land in the rest that follows."""
    began = time.monotonic_ns()
    end = time.monotonic() + limit
    while time.monotonic() < end:
        drawn = moments(zub, "frame")
        last = max(drawn[-1] if drawn else 0, began)
        if time.monotonic_ns() - last >= quiet * 1e9:
            return True
        time.sleep(0.1)
    return False


def frames_after(zub, action, timeout=5.0):
    """Runs `action` and answers how many frames were drawn in the `timeout` after it, waiting
    only until the first one."""
    start = time.monotonic_ns()
    action()
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if frames_between(zub, start, time.monotonic_ns()):
            break
        time.sleep(0.05)
    return frames_between(zub, start, time.monotonic_ns())
