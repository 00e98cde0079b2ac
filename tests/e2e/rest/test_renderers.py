"""The software scene graph and OpenGL (on Mesa's llvmpipe here) draw the same picture: the
real shell twice at once under Xvfb, both signed in on the real zubd with fifty notes, one
left to choose its renderer (no GPU here: software), one told to use OpenGL. The frame with
the home view and the note view are compared by the mean colours of small blocks with a small
tolerance, which text anti-aliasing stays within and a missing effect does not."""
import os
import shutil
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from imagediff import compare, crop, read_ppm  # noqa: E402
from world import Probe, Zub, Zubd, listen_address, run, seed_account, store_token, wait_until, window_ids  # noqa: E402
from tracelines import first, settle  # noqa: E402

ZUB_PROBED = os.environ["ZUB_PROBED_BINARY"]
ZUBD = os.environ["ZUBD_BINARY"]
SERVICE_URL = os.environ["ZUB_SERVICE_URL"]
# Levels of 0..255 between the mean colours of 8 x 8 blocks: on average over the picture, and
# in any one block. Text drawn by the two differs by up to about 22 in a block of large bold
# letters and 0.5 on average.
MEAN_TOLERANCE = 2.0
BLOCK_TOLERANCE = 32.0


class Instance:
    """One zub with a home of its own (its own single-instance socket and token file)."""

    def __init__(self, root, name, token, extra_env):
        home = os.path.join(root, name)
        paths = {"HOME": home, "XDG_RUNTIME_DIR": os.path.join(home, "run"),
                 "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
                 "XDG_CONFIG_HOME": os.path.join(home, ".config")}
        for path in paths.values():
            os.makedirs(path, mode=0o700, exist_ok=True)
        store_token(paths["XDG_DATA_HOME"], token)
        self.probe = Probe()
        before = set(window_ids())
        self.zub = Zub(ZUB_PROBED, self.probe, env=dict(paths, ZUB_STARTUP_TRACE="1", **extra_env))
        self.wid = wait_until(lambda: sorted(set(window_ids()) - before), timeout=20)[0]

    def stop(self):
        self.zub.stop()
        self.probe.close()


class SameOnBothRenderers(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.root = scratch.name
        zubd = Zubd(ZUBD, listen_address(SERVICE_URL), os.path.join(self.root, "zubd.sqlite3"),
                    os.path.join(self.root, "zubd.log"))
        self.addCleanup(zubd.stop)
        self.token, self.note_ids = seed_account(SERVICE_URL)

    def start(self, name, extra_env):
        instance = Instance(self.root, name, self.token, extra_env)
        self.addCleanup(instance.stop)
        self.assertTrue(wait_until(lambda: instance.probe.locate("card-" + self.note_ids[0]), timeout=30),
                        f"{name}: the main screen never showed the newest note")
        return instance

    def wait_for_notices_to_go(self, instances):
        # Fifty notes on a first start announce a milestone; its notice lives five seconds.
        for instance in instances:
            wait_until(lambda: instance.probe.locate("notice"), timeout=5)
            self.assertTrue(wait_until(lambda: not instance.probe.locate("notice"), timeout=15), "the notice stayed")

    def keep(self, path):
        """With ZUB_E2E_KEEP naming a folder, the grabs are kept there to be looked at."""
        folder = os.environ.get("ZUB_E2E_KEEP")
        if folder:
            os.makedirs(folder, exist_ok=True)
            shutil.copy(path, folder)

    def grab_both(self, instances, state):
        run("xdotool", "mousemove", "1900", "1150")
        images = []
        for instance in instances:
            self.assertTrue(settle(instance.zub), f"{state}: the window never stopped drawing")
            path = os.path.join(self.root, f"{state}-{len(images)}.ppm")
            instance.probe.grab(path)
            self.keep(path)
            images.append(read_ppm(path))
        return images

    def assert_alike(self, what, a, b):
        mean, worst = compare(a, b)
        print(f"{what}: blocks differ by {mean:.2f} on average, {worst:.1f} at most (of 255)", flush=True)
        self.assertLessEqual(mean, MEAN_TOLERANCE, what)
        self.assertLessEqual(worst, BLOCK_TOLERANCE, what)

    def click(self, instance, name):
        box = instance.probe.locate(name)
        self.assertTrue(box, f"{name} is not shown")
        # The two windows overlap (no window manager places them): the one clicked goes on top.
        run("xdotool", "windowraise", str(instance.wid))
        run("xdotool", "mousemove", "--window", str(instance.wid),
            str(int(box["x"] + box["width"] / 2)), str(int(box["y"] + box["height"] / 2)), "click", "1")

    def test_frame_home_and_note_view_look_the_same(self):
        chosen = self.start("chosen", {})
        opengl = self.start("opengl", {"QSG_RHI_BACKEND": "opengl"})
        instances = (chosen, opengl)
        # Without a GPU device the machine's own choice is the software scene graph; the
        # user's variable wins over it.
        self.assertEqual(first(chosen.zub, "scene graph"), "scene graph software")
        self.assertEqual(first(opengl.zub, "scene graph"), "scene graph opengl")

        self.wait_for_notices_to_go(instances)
        home = self.grab_both(instances, "home")
        self.assert_alike("whole window: frame and home view", *home)
        for name in ("floatingSidebar", "homeDashboard"):
            box = chosen.probe.locate(name)
            self.assertEqual(box, opengl.probe.locate(name), f"{name} is laid out differently")
            self.assert_alike(name, crop(home[0], box), crop(home[1], box))

        for instance in instances:
            self.click(instance, "card-" + self.note_ids[0])
            self.assertTrue(wait_until(lambda: instance.probe.locate("noteView")), "the note view did not open")
        note = self.grab_both(instances, "note")
        box = chosen.probe.locate("noteView")
        self.assert_alike("note view", crop(note[0], box), crop(note[1], box))


if __name__ == "__main__":
    unittest.main()
