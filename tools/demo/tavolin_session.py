"""A Tavolin installation for the demo and the black-box test: a private X server when needed,
the provider simulator, the installation's registry values and scrambled settings file, a sample
picture, and Tavolin itself, driven with xdotool and looked at with ImageMagick's import."""

import os
import shutil
import struct
import subprocess
import sys
import threading
import time

DEADLINE = 30.0


def wait_until(condition, what, deadline=DEADLINE):
    """Polls until condition() gives a true value and returns it; fails after the deadline."""
    until = time.monotonic() + deadline
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > until:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(0.05)


class Xvfb:
    """A private X server on a display number it picks itself. It stays up between clients:
    without -noreset the server resets when its last client leaves, and the next program may
    find it unreachable for a moment."""

    def __init__(self, size="1024x768x24"):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size, "-nolisten", "tcp", "-br", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not report a display")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)


class ProviderSim:
    """tools/provider_sim on a free loopback port; it stops when its standard input closes."""

    def __init__(self, source_dir, extra_args=()):
        script = os.path.join(source_dir, "tools", "provider_sim", "provider_sim.py")
        self.process = subprocess.Popen(
            [sys.executable, script, "--port", "0", "--watch-stdin", *extra_args],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.endpoint = None
        for line in self.process.stdout:
            if line.startswith("MMSService at "):
                self.endpoint = line.split(" at ", 1)[1].strip()
                break
        if not self.endpoint:
            raise RuntimeError("the provider simulator did not start")
        # Keep reading, so the simulator never blocks on a full pipe.
        threading.Thread(target=lambda: [None for _ in self.process.stdout], daemon=True).start()

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def write_installation(settings_tool, install_dir, registry_file, endpoint, partner_text):
    """HKLM\\software\\zelvora (path, ini) and the scrambled settings file, as an installer would."""
    env = dict(os.environ, ZELVORA_REGISTRY=registry_file)
    install_dir = install_dir.rstrip("/") + "/"
    subprocess.run([settings_tool, "registry", "--path", install_dir, "--ini", "zelvora.ini"], env=env, check=True)
    ini = os.path.join(install_dir, "zelvora.ini")
    with open(ini, "w", encoding="utf-8") as f:
        f.write(f"[WebService]\nURL={endpoint}\n[Cooperation]\nURL={partner_text}\nID=1234\n")
    subprocess.run([settings_tool, "lock", ini], env=env, check=True, stdout=subprocess.DEVNULL)


def write_sample_bmp(path, width=1200, height=900):
    """A colourful 24-bit BMP: four tinted quadrants with diagonal stripes."""
    stride = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):  # bottom row first
        row = bytearray()
        for x in range(width):
            stripe = 60 if ((x + y) // 40) % 2 else 0
            red = 200 if x < width // 2 else 40
            green = 180 if y < height // 2 else 60
            blue = (x * 255) // width
            row += bytes((min(255, blue + stripe), min(255, green + stripe), min(255, red + stripe)))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + pixels)


class Desktop:
    """xdotool and import on one display."""

    def __init__(self, display):
        self.display = display
        self.env = dict(os.environ, DISPLAY=display)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True)

    def find_window(self, name):
        def search():
            found = self.xdotool("search", "--onlyvisible", "--name", f"^{name}$").stdout.split()
            return found[0] if found else None
        return wait_until(search, f"a visible window named {name}")

    def window_origin(self, window):
        values = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).stdout.split())
        return int(values["X"]), int(values["Y"])

    def click(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", "1")

    def focused(self):
        return self.xdotool("getwindowfocus").stdout.strip()

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)

    def screenshot(self, path):
        subprocess.run(["import", "-display", self.display, "-window", "root", path], env=self.env, check=True)
        return path

    def pixels(self):
        """The screen as (width, height, bytes of RGB triples)."""
        data = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8", "ppm:-"],
                              env=self.env, check=True, capture_output=True).stdout
        parts = data.split(maxsplit=4)
        width, height = int(parts[1]), int(parts[2])
        return width, height, parts[4][-width * height * 3:]


def stage_programs(install_dir, programs):
    """Copies programs into the installation directory (each finds its neighbours there)."""
    os.makedirs(install_dir, exist_ok=True)
    for source, name in programs:
        shutil.copy2(source, os.path.join(install_dir, name))


def phone_models(source_dir):
    """The simulator's phone models in its order: (maker, model, width, height)."""
    path = os.path.join(source_dir, "tools", "provider_sim", "data", "mobile_styles.csv")
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n").split(",") for line in f][1:]
    return [(l[0], l[1], int(l[-2]), int(l[-1])) for l in lines if len(l) >= 5]


class Tavolin:
    """The composer on a display, with its window's origin for clicks at client coordinates."""

    # Client points of the controls (centres).
    MAKERS = (145, 48)
    MODELS = (339, 48)
    SAVE = (148, 366)
    SEND = (520, 373)
    CLOSE = (602, 44)
    CANVAS = (22, 73, 422, 348)

    def __init__(self, program, desktop, args, env):
        self.desktop = desktop
        self.process = subprocess.Popen([program, *args], env=dict(env, DISPLAY=desktop.display,
                                                                   QT_QPA_PLATFORM="xcb"))
        self.window = desktop.find_window("Tavolin")
        self.origin = desktop.window_origin(self.window)

    def click(self, point):
        self.desktop.click(self.origin[0] + point[0], self.origin[1] + point[1])

    def windows(self):
        return set(self.desktop.xdotool("search", "--onlyvisible", "--pid", self.process.pid).stdout.split())

    def choose(self, list_point, index):
        """Opens a drop-down list and picks the entry `index` places below the selected one."""
        before = self.windows()
        self.click(list_point)
        wait_until(lambda: self.windows() - before, "the list to open")
        if index:
            self.desktop.key(*["Down"] * index)
        self.desktop.key("Return")
        wait_until(lambda: not (self.windows() - before), "the list to close")

    def frame_bounds(self):
        """The box of pure yellow pixels on the canvas (the crop frame), or None."""
        width, _, rgb = self.desktop.pixels()
        left, top, right, bottom = self.CANVAS
        xs, ys = [], []
        for y in range(self.origin[1] + top - 2, self.origin[1] + bottom + 2):
            row = y * width * 3
            for x in range(self.origin[0] + left - 2, self.origin[0] + right + 2):
                i = row + x * 3
                if rgb[i] == 255 and rgb[i + 1] == 255 and rgb[i + 2] == 0:
                    xs.append(x)
                    ys.append(y)
        if not xs:
            return None
        return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1

    def close(self):
        self.click(self.CLOSE)
        return self.process.wait(timeout=DEADLINE)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
