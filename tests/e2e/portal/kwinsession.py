"""KWin's virtual Wayland session on the world's session bus: a compositor with no screen, no
input devices and its own kglobalaccel, for the Wayland side of the real-portal tests, and
key presses through KWin's fake-input protocol (the world's wayland-keys helper)."""
import os
import shutil
import subprocess

from world import wait_until

KWIN = "/usr/bin/kwin_wayland"
SOCKET = "zub-kwin"
# Linux key numbers.
KEY_LEFTMETA = 125
KEY_SPACE = 57


def kwin_binary(scratch):
    """KWin's binary, or a copy where it cannot run: Debian gives kwin_wayland the file
    capability cap_sys_resource (to raise its own limits), and exec fails with EPERM in a
    sandbox whose bounding set lacks that capability. The copy carries no capability and
    must keep the name: KWin's own Qt platform plugin starts only in a program called
    kwin_wayland."""
    try:
        subprocess.run([KWIN, "--version"], capture_output=True, timeout=30, check=False)
        return KWIN
    except PermissionError:
        folder = os.path.join(scratch, "kwin")
        os.makedirs(folder, exist_ok=True)
        copy = os.path.join(folder, "kwin_wayland")
        shutil.copy(KWIN, copy)
        return copy


def allow_fake_input(helper):
    """KWin hands its fake-input protocol only to programs whose desktop entry asks for it."""
    folder = os.path.join(os.environ["XDG_DATA_HOME"], "applications")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "zub-wayland-keys.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=zub test keys\nExec=%s\nNoDisplay=true\n"
                    "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n" % helper)


class KWinSession:
    def __init__(self, scratch, helper):
        self.helper = helper
        allow_fake_input(helper)
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        environment["XDG_CURRENT_DESKTOP"] = "KDE"
        self.log = open(os.path.join(scratch, "kwin.log"), "w")
        self.process = subprocess.Popen([kwin_binary(scratch), "--virtual", "--socket", SOCKET, "--no-lockscreen"],
                                        env=environment, stdout=self.log, stderr=subprocess.STDOUT)
        socket = os.path.join(os.environ["XDG_RUNTIME_DIR"], SOCKET)
        if not wait_until(lambda: os.path.exists(socket) or self.process.poll() is not None, 60) \
                or self.process.poll() is not None:
            self.close()
            raise AssertionError("KWin did not start; see " + self.log.name)
        # What a Wayland client of this session is told.
        self.environment = {"WAYLAND_DISPLAY": SOCKET, "QT_QPA_PLATFORM": "wayland", "DISPLAY": ""}

    def keys(self, state, *keys):
        environment = dict(os.environ)
        environment.update(self.environment)
        subprocess.run([self.helper, state, *map(str, keys)], env=environment, check=True, timeout=20)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
