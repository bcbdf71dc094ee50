#!/usr/bin/env python3
"""The program on a headless GNOME Shell of the test's own (Debian's gnome-shell on mutter's
virtual monitor, with xdg-desktop-portal-gnome and PipeWire), at 100%, at 200% in mutter's
physical layout mode and at 150% in its logical one, driven like a user: the pointer and keys
through the shell's own virtual input devices, pictures through org.gnome.Shell.Screenshot, the
clipboard through wl-paste. Checks: the frozen screen equals the shell's screenshot, the text
reaches the clipboard while another window has the focus, the main window comes back at its place
and size, Escape, a second capture.

Slow (GNOME Shell starts three times), so it is not part of the CI: run it before every release
(README). Needs root: the shell runs in a private mount namespace where systemd's seats are
hidden, so that it takes no login session, with private session and system buses. Exits 77 when
the machine lacks GNOME Shell or its portal backend."""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import numpy

import desktop as d
import e2e_test as e2e

MAIN_TITLE = e2e.MAIN_TITLE
LINES = ["Veltrace capture 2026", "识别中文文本"]
TOOLS = ["gnome-shell", "gdbus", "dbus-daemon", "dbus-run-session", "pipewire", "wl-paste",
         "convert", "unshare"]
PORTAL_BACKEND = "/usr/libexec/xdg-desktop-portal-gnome"
EXTENSION = "unsafe@veltrace-e2e"
CAPTURE_BUTTON = (62, 110)  # from the main window's frame, in logical pixels
CLEAR_BUTTON = (267, 110)
ESCAPE = 0xff1b
# (name, virtual monitor, scale, mutter's layout mode)
SETUPS = [("100%", "1920x1080", 1, "physical"), ("200%", "3840x2160", 2, "physical"),
          ("150%", "2880x1620", 1.5, "logical")]
SETUPS = [s for s in SETUPS if s[0] in os.environ.get("VT_GNOME_SETUPS", "100% 200% 150%").split()]
# How far the frozen screen may differ from the shell's screenshot: nothing at a whole scale; at a
# fractional one Qt draws at 2 and the shell shrinks it.
ALLOWED_SHARE = {"physical": 0.0, "logical": 0.02}


def read_picture(path):
    """A picture file as rows of RGB pixels."""
    ppm = path + ".ppm"
    subprocess.run(["convert", path, "-depth", "8", ppm], check=True)
    with open(ppm, "rb") as picture:
        data = picture.read()
    width, height = map(int, data.split(maxsplit=4)[1:3])
    return numpy.frombuffer(data[len(data) - width * height * 3:], numpy.uint8).reshape(
        height, width, 3).astype(int)


class GnomeSession:
    """GNOME Shell on one virtual monitor at `scale`, in `mode` ('physical' or 'logical')."""

    def __init__(self, work, monitor, scale, mode):
        self.work = work
        self.scale = scale
        self.runtime = os.path.join(work, "run")
        self.home = os.path.join(work, "home")
        os.makedirs(self.runtime, mode=0o700)
        extension = os.path.join(self.home, ".local/share/gnome-shell/extensions", EXTENSION)
        os.makedirs(extension)
        with open(os.path.join(extension, "metadata.json"), "w") as out:
            json.dump({"uuid": EXTENSION, "name": "e2e", "description": "lets the test call Eval",
                       "shell-version": ["43"]}, out)
        with open(os.path.join(extension, "extension.js"), "w") as out:
            out.write("function init() {}\n"
                      "function enable() { global.context.unsafe_mode = true; }\n"
                      "function disable() {}\n")
        system_bus = os.path.join(work, "system-bus")
        with open(os.path.join(work, "system-bus.conf"), "w") as out:
            out.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:path={system_bus}</listen><auth>EXTERNAL</auth>
<policy context="default"><allow user="*"/><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>
""")
        self.base_env = {
            "PATH": os.environ["PATH"], "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
            "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
            "WAYLAND_DISPLAY": "wayland-e2e", "DBUS_SYSTEM_BUS_ADDRESS": f"unix:path={system_bus}",
            "LANG": "C.UTF-8"}
        self.processes = [subprocess.Popen(
            ["dbus-daemon", f"--config-file={work}/system-bus.conf", "--nofork"],
            env=self.base_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)]
        features = "['scale-monitor-framebuffer']" if mode == "logical" else "[]"
        bus_file = os.path.join(work, "bus")
        script = (f'echo "$DBUS_SESSION_BUS_ADDRESS" > {bus_file}; '
                  f'gsettings set org.gnome.shell enabled-extensions "[\'{EXTENSION}\']"; '
                  f'gsettings set org.gnome.mutter experimental-features "{features}"; '
                  # The shell's notices (unsafe mode, no screen lock) would come and go between
                  # the screenshots that the test compares.
                  "gsettings set org.gnome.desktop.notifications show-banners false; "
                  "(sleep 3; exec pipewire) & "
                  f"exec gnome-shell --headless --wayland --no-x11 --virtual-monitor {monitor} "
                  "--wayland-display=wayland-e2e")
        self.log = open(os.path.join(work, "shell.log"), "w")
        # A process group of its own, which ends as a whole with the session.
        self.processes.append(subprocess.Popen(["dbus-run-session", "--", "bash", "-c", script],
                                               env=self.base_env, stdout=self.log,
                                               stderr=subprocess.STDOUT, start_new_session=True))
        d.wait_until(lambda: os.path.exists(bus_file) and os.path.getsize(bus_file) > 0, 20,
                     "the session bus")
        with open(bus_file) as address:
            self.bus = address.read().strip()
        d.wait_until(lambda: self.eval("global.context.unsafe_mode") == "true", 60,
                     "GNOME Shell with the test's extension")
        self.eval("Main.overview.hide()")
        if scale != 1:
            self.apply_scale(monitor, scale)
        # The question whether the program may take screenshots, answered once as a user would.
        self.gdbus("org.freedesktop.impl.portal.PermissionStore",
                   "/org/freedesktop/impl/portal/PermissionStore",
                   "org.freedesktop.impl.portal.PermissionStore.SetPermission",
                   "screenshot", "true", "screenshot", "", "['yes']")
        # The portal starts as a desktop starts it at login, before the program asks it: it
        # tries every backend installed, which may take long.
        self.gdbus("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                   "org.freedesktop.DBus.Properties.GetAll", "org.freedesktop.portal.Screenshot",
                   timeout=120)
        self.eval(
            "const C = imports.gi.Clutter; const seat = C.get_default_backend().get_default_seat();"
            "global._e2ePointer = seat.create_virtual_device(C.InputDeviceType.POINTER_DEVICE);"
            "global._e2eKeys = seat.create_virtual_device(C.InputDeviceType.KEYBOARD_DEVICE);")

    def env(self):
        return dict(self.base_env, DBUS_SESSION_BUS_ADDRESS=self.bus)

    def gdbus(self, destination, path, method, *args, check=True, timeout=25):
        result = subprocess.run(["gdbus", "call", "--session", "--timeout", str(timeout),
                                 "--dest", destination, "--object-path", path, "--method", method,
                                 *args], env=self.env(), capture_output=True, text=True,
                                timeout=timeout + 5)
        if check and result.returncode != 0:
            raise AssertionError(f"{method}: {result.stderr.strip()}")
        return result.stdout

    def eval(self, script):
        """The shell's answer to `script`, as JSON text; None when it fails."""
        answer = self.gdbus("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Eval", script,
                            check=False)
        match = re.match(r"\(true, '(.*)'\)$", answer.strip())
        return match.group(1) if match else None

    def apply_scale(self, monitor, scale):
        state = self.gdbus("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                           "org.gnome.Mutter.DisplayConfig.GetCurrentState")
        serial = re.match(r"\(uint32 (\d+)", state).group(1)
        self.gdbus("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                   "org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig", serial, "1",
                   f"[(0, 0, {scale}, 0, true, [('Meta-0', '{monitor}@60.000', @a{{sv}} {{}})])]",
                   "@a{sv} {}")
        time.sleep(1)

    def windows(self):
        """[title, x, y, width, height, focused] of every window, in stage coordinates."""
        answer = self.eval("global.get_window_actors().map(a => { const w = a.meta_window; "
                           "const r = w.get_frame_rect(); return [w.get_title(), r.x, r.y, "
                           "r.width, r.height, w.has_focus()]; })")
        return json.loads(answer) if answer else []

    def window(self, title):
        return next((w for w in self.windows() if w[0] == title), None)

    def wait_window(self, title, timeout=20):
        return d.wait_until(lambda: self.window(title), timeout, f"window '{title}'")

    def act_on_window(self, title, action):
        self.eval("global.get_window_actors().map(a => a.meta_window)"
                  f".filter(w => w.get_title() == {json.dumps(title)})[0].{action}")

    def move(self, x, y):
        self.eval("global._e2ePointer.notify_absolute_motion("
                  f"imports.gi.GLib.get_monotonic_time(), {x}, {y})")
        time.sleep(0.03)

    def button(self, pressed):
        state = "PRESSED" if pressed else "RELEASED"
        self.eval(f"global._e2ePointer.notify_button(imports.gi.GLib.get_monotonic_time(), 1, "
                  f"imports.gi.Clutter.ButtonState.{state})")

    def click(self, x, y, repeat=1):
        self.move(x, y)
        for _ in range(repeat):
            self.button(True)
            self.button(False)

    def drag(self, start, end, steps=6):
        self.move(*start)
        self.button(True)
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps,
                      start[1] + (end[1] - start[1]) * i // steps)
        self.button(False)

    def key(self, keyval):
        for state in ("PRESSED", "RELEASED"):
            self.eval(f"global._e2eKeys.notify_keyval(imports.gi.GLib.get_monotonic_time(), "
                      f"{keyval}, imports.gi.Clutter.KeyState.{state})")

    def screenshot(self, path):
        self.gdbus("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                   "org.gnome.Shell.Screenshot.Screenshot", "false", "false", path)
        return read_picture(path)

    def clipboard_text(self):
        result = subprocess.run(["wl-paste", "--no-newline", "--type", "text/plain;charset=utf-8"],
                                env=self.env(), capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""

    def stop(self):
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                process.kill()
        self.log.close()


class Scenarios:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.picture = os.path.join(work, "text.png")
        d.render_text_image(self.picture, LINES)
        self.programs = []

    def start(self, session, *args):
        process = subprocess.Popen(list(args), env=session.program_env, cwd=session.work,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.programs.append(process)
        return process

    def capture(self, session, main, text, escape=False):
        """Clicks the capture button, compares the frozen screen with the screenshot before it,
        selects the text window's first line and confirms (or presses Escape); gives the share of
        differing pixels."""
        px = session.screenshot_scale
        s = session.layout_scale
        button = (main[1] + int(CAPTURE_BUTTON[0] * s), main[2] + int(CAPTURE_BUTTON[1] * s))
        start = (text[1] + int(20 * s), text[2] + int(40 * s))
        end = (text[1] + int(560 * s), text[2] + int(110 * s))
        session.move(*button)
        time.sleep(0.3)
        before = session.screenshot(os.path.join(session.work, "before.png"))
        def overlay_shown():
            return any(w[3] >= text[3] and w[0] not in (MAIN_TITLE, "e2e-text")
                       for w in session.windows())

        session.click(*button)
        try:
            d.wait_until(overlay_shown, 60, "the overlay")
        except AssertionError:
            session.screenshot(os.path.join(session.work, "no-overlay.png"))
            raise
        session.move(*start)
        time.sleep(1.0)  # the tips panel slides in
        frozen = session.screenshot(os.path.join(session.work, "frozen.png"))
        compared = numpy.ones(before.shape[:2], bool)
        # The top bar (its clock), the tips panel (in a top corner), the pointer and the main
        # window, which steps aside.
        panel_h, panel_w = int(200 * s * px), int(300 * s * px)
        compared[:panel_h, :panel_w] = compared[:panel_h, -panel_w:] = False
        compared[:int(40 * s * px), :] = False
        compared[int((start[1] - 60) * px):int((start[1] + 60) * px),
                 int((start[0] - 60) * px):int((start[0] + 60) * px)] = False
        compared[int(main[2] * px):int((main[2] + main[4]) * px),
                 int(main[1] * px):int((main[1] + main[3]) * px)] = False
        differing = (numpy.abs(frozen - before).max(axis=2) > 0)[compared].mean()
        if escape:
            session.key(ESCAPE)
        else:
            session.drag(start, end)
            time.sleep(0.3)
            session.click((start[0] + end[0]) // 2, (start[1] + end[1]) // 2, repeat=2)
            # The user goes back to another window at once: the text must arrive all the same.
            time.sleep(0.3)
            session.act_on_window("e2e-text", "activate(global.get_current_time())")
        return differing

    def run_setup(self, name, monitor, scale, mode):
        work = os.path.join(self.work, name.rstrip("%"))
        os.makedirs(work)
        session = GnomeSession(work, monitor, scale, mode)
        # Stage pixels per logical pixel, and screenshot pixels per stage pixel.
        session.layout_scale = scale if mode == "physical" else 1
        session.screenshot_scale = scale if mode == "logical" else 1
        session.program_env, _ = e2e.user_folders(
            os.path.join(work, "user"), self.args.certs,
            session=dict(session.env(), QT_QPA_PLATFORM="wayland"))
        results = []
        try:
            program = os.path.join(work, "veltrace")
            shutil.copy2(self.args.veltrace, program)
            self.start(session, self.args.show_picture, self.picture)
            session.wait_window("e2e-text")
            self.start(session, program)
            session.wait_window(MAIN_TITLE)
            # Where the user put the windows.
            session.act_on_window("e2e-text",
                                  f"move_frame(true, 0, {int(40 * session.layout_scale)})")
            place = (int(1000 * session.layout_scale), int(500 * session.layout_scale))

            def moved():
                session.act_on_window(MAIN_TITLE, f"move_frame(true, {place[0]}, {place[1]})")
                time.sleep(0.3)
                return session.window(MAIN_TITLE)[1:3] == list(place)

            d.wait_until(moved, 20, "the main window at its place")
            main = session.window(MAIN_TITLE)
            text = session.window("e2e-text")

            def check(what, condition, detail=""):
                results.append((f"{name} {what}", condition, detail))

            for attempt in ("first capture", "second capture"):
                differing = self.capture(session, main, text)
                check(f"{attempt}: frozen screen equals the shell's screenshot",
                      differing <= ALLOWED_SHARE[mode], f"{differing:.4%} of pixels differ")
                try:
                    clip = d.wait_until(lambda: "Veltrace" in session.clipboard_text() and
                                        session.clipboard_text(), 40, "the text on the clipboard")
                except AssertionError:
                    clip = session.clipboard_text()
                check(f"{attempt}: text on the clipboard, another window focused",
                      "Veltrace capture 2026" in clip, repr(clip))
                after = session.wait_window(MAIN_TITLE)
                check(f"{attempt}: the window back at its place and size",
                      after[1:5] == main[1:5], f"{main[1:5]} -> {after[1:5]}")
                # Emptied, so that the second capture must bring the text back.
                session.click(main[1] + int(CLEAR_BUTTON[0] * session.layout_scale),
                              main[2] + int(CLEAR_BUTTON[1] * session.layout_scale))
                d.wait_until(lambda: session.clipboard_text() == "", 10, "the cleared clipboard")
            before_escape = session.clipboard_text()
            self.capture(session, main, text, escape=True)
            after = session.wait_window(MAIN_TITLE)
            time.sleep(1)
            check("Escape: nothing changes", after[1:5] == main[1:5] and
                  session.clipboard_text() == before_escape,
                  f"{after[1:5]}, clipboard {session.clipboard_text()!r}")
        finally:
            for process in self.programs:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
            self.programs = []
            session.stop()
        return results


def run_inside(args):
    subprocess.run(["mount", "-t", "tmpfs", "none", "/run/systemd"], check=True)
    work = tempfile.mkdtemp(prefix="veltrace-gnome-")
    scenarios = Scenarios(args, work)
    passed = failed = 0
    for name, monitor, scale, mode in SETUPS:
        started = time.monotonic()
        try:
            results = scenarios.run_setup(name, monitor, scale, mode)
        except Exception:
            traceback.print_exc()
            results = [(f"{name} session", False, "see above")]
        for what, ok, detail in results:
            print(f"{'ok  ' if ok else 'FAIL'} {what}: {detail}")
            passed += ok
            failed += not ok
        print(f"     {name}: {time.monotonic() - started:.0f} s")
    if args.keep:
        print(f"work directory: {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


def main():
    parser = e2e.argument_parser()
    parser.add_argument("--show-picture", required=True, help="the picture window")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return run_inside(args)
    if os.geteuid() != 0:
        print("gnome_test: skipped: needs root, for a private mount namespace")
        return 77
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    missing += [path for path in [PORTAL_BACKEND] if not os.path.exists(path)]
    if missing:
        print("gnome_test: skipped: missing " + ", ".join(missing))
        return 77
    work = tempfile.mkdtemp(prefix="veltrace-gnome-service-")
    _, certs = e2e.user_folders(os.path.join(work, "home"), args.certs, session={})
    service = e2e.Service(args.ocrd, args.port, certs, os.path.join(work, "service.log"))
    try:
        inner = [sys.executable, os.path.abspath(__file__), "--inside", "--certs", certs,
                 *[a for a in sys.argv[1:]]]
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "--pid", "--fork",
                               "--kill-child", "--mount-proc", *inner]).returncode
    finally:
        service.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
