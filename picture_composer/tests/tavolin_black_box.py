#!/usr/bin/env python3
"""Black-box test of Tavolin on a private X server: started with a picture and a cooperation id
against the provider simulator, it lists the provider's makers and models; choosing a model
reshapes the crop frame; Send starts the sending shell found beside the program with the
command line -f "<temp>/zelvora.jpg" -c <id> and a JPEG of the model's screen size; Save copies
the source file. Exit 77 when the X tools are missing (ctest counts it as skipped)."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavolin", required=True)
    parser.add_argument("--sending-shell", required=True, help="the stand-in that records its arguments")
    parser.add_argument("--stage", required=True, help="installation directory holding zelvora-settings")
    parser.add_argument("--source", required=True, help="top of the source tree")
    parser.add_argument("--keep", help="copy the screenshots into this folder")
    args = parser.parse_args()

    missing = [tool for tool in ("Xvfb", "xdotool", "import", "identify") if not shutil.which(tool)]
    settings_tool = os.path.join(args.stage, "zelvora-settings")
    if not os.path.exists(settings_tool):
        missing.append(settings_tool)
    if missing:
        print(f"[  SKIPPED ] missing: {', '.join(missing)}")
        return SKIPPED

    sys.path.insert(0, os.path.join(args.source, "tools", "demo"))
    import tavolin_session as ts

    root = tempfile.mkdtemp(prefix="tavolin-black-box-")
    install = os.path.join(root, "install")
    temp = os.path.join(root, "tmp") + "/"
    os.makedirs(temp)
    ts.stage_programs(install, [(args.tavolin, "Tavolin"), (args.sending_shell, "Courivo")])
    picture = os.path.join(root, "sample.bmp")
    ts.write_sample_bmp(picture)
    registry = os.path.join(root, "registry.reg")
    argv_file = os.path.join(root, "courivo-argv.txt")

    failures = []
    passed = []

    def check(condition, what):
        print(("ok      " if condition else "FAILED  ") + what)
        (passed if condition else failures).append(what)

    xvfb = ts.Xvfb()
    sim = ts.ProviderSim(args.source)
    tavolin = None
    try:
        ts.write_installation(settings_tool, install, registry, sim.endpoint, "www.partner.example")
        env = dict(os.environ, ZELVORA_REGISTRY=registry, TMPDIR=temp, TAVOLIN_TEST_ARGV_FILE=argv_file,
                   XDG_RUNTIME_DIR=root)
        desktop = ts.Desktop(xvfb.display)
        tavolin = ts.Tavolin(os.path.join(install, "Tavolin"), desktop, ["-f", picture, "-c", "1234"], env)
        shots = [desktop.screenshot(os.path.join(root, "started.png"))]

        # A 1200 x 900 picture is shown 366 x 275; the frame (and its pen) 128 x 128 at first.
        check(ts.wait_until(tavolin.frame_bounds, "the crop frame") == (130, 130), "the frame starts at 128 x 128")

        models = ts.phone_models(args.source)
        maker = models[0][0]
        of_maker = [m for m in models if m[0] == maker]
        index, (_, model, width, height) = next((i, m) for i, m in enumerate(of_maker) if (m[2], m[3]) != (128, 128))
        tavolin.choose(tavolin.MAKERS, 1)
        tavolin.choose(tavolin.MODELS, index)
        expected = (min(width, 366) + 2, min(height, 275) + 2)
        reshaped = ts.wait_until(lambda: tavolin.frame_bounds() == expected, f"a frame of {model}", deadline=10)
        check(reshaped, f"choosing {maker} {model} makes the frame {width} x {height}")
        shots.append(desktop.screenshot(os.path.join(root, "model-chosen.png")))

        tavolin.click(tavolin.SEND)
        ts.wait_until(lambda: os.path.exists(argv_file), "the sending shell")
        with open(argv_file, encoding="utf-8") as f:
            started = f.read().splitlines()
        send_file = temp + "zelvora.jpg"
        check(started == ["-f", send_file, "-c", "1234"], f"the sending shell got {started}")
        size = subprocess.run(["identify", "-format", "%m %wx%h", send_file], capture_output=True, text=True).stdout
        check(size == f"JPEG {width}x{height}", f"the send file is a {width} x {height} JPEG ({size})")

        before = tavolin.windows()
        tavolin.click(tavolin.SAVE)
        dialog = ts.wait_until(lambda: tavolin.windows() - before, "the save dialog")
        # Typing goes to the focused window: wait until the dialog has the focus.
        ts.wait_until(lambda: desktop.focused() in dialog, "the save dialog to take the focus")
        shots.append(desktop.screenshot(os.path.join(root, "save-dialog.png")))
        desktop.type(os.path.join(root, "saved"))
        desktop.key("Return")
        saved = os.path.join(root, "saved.jpg")
        ts.wait_until(lambda: os.path.exists(saved), "the saved copy")
        with open(saved, "rb") as a, open(picture, "rb") as b:
            check(a.read() == b.read(), "Save copied the source file byte for byte as saved.jpg")

        check(tavolin.close() == 0, "the close button ends the program")
        if args.keep:
            os.makedirs(args.keep, exist_ok=True)
            for shot in shots:
                shutil.copy(shot, args.keep)
                print("screenshot:", os.path.join(args.keep, os.path.basename(shot)))
    finally:
        if tavolin:
            tavolin.kill()
        sim.stop()
        xvfb.stop()
        if not failures:
            shutil.rmtree(root, ignore_errors=True)
        else:
            print("kept for inspection:", root)

    print(f"{len(passed)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
