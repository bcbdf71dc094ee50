#!/usr/bin/env python3
"""End-to-end on two monitors, the second one scaled: the real program and the real local
service on an X server split into RandR monitors (run by tests/support/with-xvfb.sh, with the
program's scale factors in the environment). Text shown on the second monitor is captured with
the pointer and read through the service."""

import os
import shutil
import sys
import tempfile
import time
import traceback

import desktop as d
import e2e_test as e2e


def monitors():
    """The monitors with-xvfb.sh set up: name -> (x, y, width, height)."""
    found = {}
    for item in os.environ.get("VT_XVFB_MONITORS", "").split():
        name, geometry = item.split(":")
        size, x, y = geometry.split("+")
        width, height = size.split("x")
        found[name] = (int(x), int(y), int(width), int(height))
    return found


def capture_on_second_monitor(suite_dir, args, second):
    picture = os.path.join(suite_dir, "text.png")
    height = d.render_text_image(picture, e2e.LINES)
    at = (second[0] + 120, second[1] + 300)
    viewer = d.show_image(picture, *at)
    environment, certs = e2e.user_folders(os.path.join(suite_dir, "home"), args.certs)
    service = e2e.Service(args.ocrd, args.port, certs, os.path.join(suite_dir, "service.log"))
    program_dir = os.path.join(suite_dir, "program")
    os.makedirs(program_dir)
    program = e2e.Program(args.veltrace, program_dir, environment)
    try:
        d.wait_until(lambda: e2e.read_ini(program.ini).get(("access_token", "apikey")), 20,
                     "a token")
        d.key("F4")
        time.sleep(1.2)  # window hidden, 300 ms pause, overlay up and panel slid in
        d.drag((at[0] - 10, at[1] - 10), (at[0] + 880, at[1] + height + 10))
        time.sleep(0.3)
        d.click(at[0] + 400, at[1] + height // 2, repeat=2)
        d.wait_until(lambda: e2e.recognised(d.clipboard_text()), 40,
                     "the text of the second monitor on the clipboard")
    finally:
        program.close()
        service.stop()
        viewer.terminate()


def main():
    args = e2e.argument_parser().parse_args()
    if not d.display_available():
        print("e2e_screens: no X display")
        return 1
    second = monitors().get("SECOND")
    if not second:
        print("e2e_screens: runs under with-xvfb.sh with a monitor named SECOND")
        return 1
    work = tempfile.mkdtemp(prefix="veltrace-e2e-screens-")
    try:
        started = time.monotonic()
        capture_on_second_monitor(work, args, second)
        print(f"PASS capture_on_second_monitor ({time.monotonic() - started:.1f}s)", flush=True)
        return 0
    except Exception:
        traceback.print_exc()
        shot = os.path.join(tempfile.gettempdir(), "veltrace-e2e-screens.png")
        d.screenshot(shot)
        print(f"FAIL capture_on_second_monitor\n  screenshot: {shot}", flush=True)
        return 1
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
