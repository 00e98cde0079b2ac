"""What the tests of an installed zub share: whether the service answers, which processes run
an installed program, and which screens zub showed (from its ZUB_STARTUP_TRACE lines)."""
import os
import sys
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "rest"))
from tracelines import LINE  # noqa: E402


def answers(service_url):
    try:
        urllib.request.urlopen(service_url + "/api/me", timeout=2)
    except urllib.error.HTTPError:
        return True
    except OSError:
        return False
    return True


def processes_running(executable):
    """Pids of the processes running this executable file."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink(f"/proc/{entry}/exe") == executable:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def screens(zub):
    """The routes zub showed, in order; the main screen's file counts as "/"."""
    routes = [m.group(1)[len("screen "):] for m in (LINE.match(line.strip()) for line in list(zub.output))
              if m and m.group(1).startswith("screen ")]
    return ["/" if route == "/index.html" else route for route in routes]
