#!/usr/bin/env python3
"""End-to-end tests on a real Wayland compositor: the real program on Qt's wayland platform (and
once on its xcb platform, through XWayland) and the real local service, in a headless sway
session that the test sets up and tears down (see wayland_session.py). F4 is bound in sway's
config to `veltrace --capture` and pressed with wtype; the pointer is the test's virtual pointer;
the screen is read with grim, the clipboard with wl-paste (and kept by clipman where a scenario
runs it). Prints one line per scenario and a closing 'N passed, N failed'.

Needs root (sway itself runs as an unprivileged user) and sway, the portal, PipeWire and Qt's
wayland plugin; without them it prints why and exits with 77, which CTest counts as skipped."""

import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import numpy

import desktop as d
import e2e_test as e2e
import wayland_session as w

SKIPPED = 77
MAIN_TITLE = "【澄溪】Ocr Veltrace 0.3 By Kestrane "
MESSAGE_TITLE = "截图失败："
LINES = ["Veltrace capture 2026", "识别中文文本"]
OUTPUT = (1280, 720)
TEXT_AT = (120, 330)  # where the text window sits on the first output
PANEL = {"x": 10, "y": 10, "width": 172, "height": 146}  # the tips panel on its output


def recognised(text):
    return "Veltrace" in text and "识别" in text


def die_with_parent():
    """Runs in a child before exec: it gets SIGTERM when the test process ends, however."""
    import ctypes
    ctypes.CDLL(None).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Scenarios:
    """Runs inside the private mount and PID namespace."""

    def __init__(self, args, binaries, certificates):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="veltrace-wayland-")
        os.chmod(self.work, 0o755)
        self.binaries = {}
        for name, data in binaries.items():
            self.binaries[name] = write_file(os.path.join(self.work, name), data, 0o755)
        # The service's certificates, which every session's user folders trust.
        self.certs = os.path.join(self.work, "certs")
        os.makedirs(self.certs, mode=0o700)
        for name, data in certificates.items():
            write_file(os.path.join(self.certs, name), data, 0o600)
        self.picture = os.path.join(self.work, "text.png")
        d.render_text_image(self.picture, LINES)
        self.session = None
        self.processes = []

    # The session and its programs ------------------------------------------------------------

    def start_session(self, name, outputs=(OUTPUT,), portal=True, config=(), xwayland=False):
        program_dir = os.path.join(self.work, name, "program")
        os.makedirs(program_dir)
        os.chmod(os.path.dirname(program_dir), 0o755)
        os.chmod(program_dir, 0o755)
        shutil.copy2(self.binaries["veltrace"], os.path.join(program_dir, "veltrace"))
        config = [
            f"bindsym F4 exec {program_dir}/veltrace --capture",
            f'for_window [title="^e2e-text$"] floating enable, '
            f"move absolute position {TEXT_AT[0]} {TEXT_AT[1]}",
            'for_window [title="Ocr Veltrace"] floating enable, move absolute position 560 20',
            *config,
        ]
        self.session = w.SwaySession(os.path.join(self.work, name, "session"), list(outputs),
                                     config, portal, xwayland)
        self.environment, _ = e2e.user_folders(
            os.path.join(self.work, name, "home"), self.certs,
            session=self.session.x11_env() if xwayland else self.session.env())
        self.program_dir = program_dir
        self.name = name
        return program_dir

    def start(self, *args):
        log = open(os.path.join(self.program_dir, "programs.log"), "a")
        process = subprocess.Popen(list(args), env=self.environment, cwd=self.program_dir,
                                   stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.processes.append(process)
        return process

    def start_program(self, *options):
        process = self.start(os.path.join(self.program_dir, "veltrace"), *options)
        self.session.wait_window(MAIN_TITLE)
        return process

    def show_text(self, position=None):
        self.start(self.binaries["show_picture"], self.picture)
        window = self.session.wait_window("e2e-text")
        if position:
            self.session.swaymsg('[title="^e2e-text$"]', "move", "absolute", "position",
                                 str(position[0]), str(position[1]))
            window = d.wait_until(
                lambda: (lambda w_: w_ if (w_["rect"]["x"], w_["rect"]["y"]) == position
                         else None)(self.session.window("e2e-text")), 10, "the text moved")
        time.sleep(0.5)  # drawn
        return window["rect"]

    def stop_session(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
        self.processes = []
        if self.session:
            self.session.stop()
            self.session = None
        end_leftovers()

    def pointer(self):
        pointer = self.session.pointer(self.binaries["virtual_pointer"])
        self.processes.append(pointer.process)
        return pointer

    def recognition_requests(self):
        log = os.pread(self.args.service_log_fd, 1 << 24, 0).decode("utf-8", "replace")
        return log.count("accurate_basic")

    def shot(self, name):
        path = os.path.join(tempfile.gettempdir(), f"veltrace-wayland-{self.name}-{name}.png")
        self.session.screenshot(path)
        if self.args.keep_shots:
            shutil.copy2(path, os.path.join(self.args.keep_shots, os.path.basename(path)))
        return path

    def select_and_confirm(self, pointer, text_rect):
        """Drags around the text window's content on the frozen screen and double-clicks in it."""
        left, top = text_rect["x"], text_rect["y"]
        pointer.drag((left + 5, top + 5), (left + 720, top + text_rect["height"] - 5))
        time.sleep(0.3)
        pointer.click(left + 300, top + 70, repeat=2)

    def wait_overlay(self):
        """Waits until full-screen overlay windows cover every output exactly."""
        def rects(items):
            return sorted(tuple(item["rect"][k] for k in ("x", "y", "width", "height"))
                          for item in items)

        outputs = rects(self.session.swaymsg("-t", "get_outputs"))

        def covered():
            # On XWayland the overlay's windows are the X server's own, out of sway's hands.
            if self.session.x11:
                shown = rects(self.session.x11_windows())
                return all(output in shown for output in outputs)
            return rects(self.session.fullscreen_windows()) == outputs

        d.wait_until(covered, 20, f"overlays over the outputs {outputs}")
        time.sleep(0.8)  # the tips panel slides in

    # Scenarios -------------------------------------------------------------------------------

    def capture_with_f4(self, pointer, text_at=None):
        """F4, the overlay over every output, a selection around the text window (moved to
        `text_at`), confirmed: returns the recognised text as wl-paste reads it."""
        text_rect = self.show_text(text_at)
        main_rect = self.session.window(MAIN_TITLE)["rect"]
        width, height = self.session.layout_size()
        at = (width - 80, height - 20)
        pointer.move(*at)  # the compositor draws its pointer: off the text
        time.sleep(0.3)
        self.shot("before")
        before = self.session.output_pictures(os.path.join(self.work, "before"))
        self.session.key("F4")
        d.wait_until(lambda: not self.session.window(MAIN_TITLE), 10, "the window to hide")
        self.wait_overlay()
        self.shot("overlay")
        frozen = self.session.output_pictures(os.path.join(self.work, "overlay"))
        output, area = self.session.device_area(text_rect)
        assert before[output][area].std() > 10, "the text window shows nothing to compare"
        self.assert_frozen_copy(before, frozen, main_rect, at)
        self.select_and_confirm(pointer, text_rect)
        text = d.wait_until(lambda: recognised(self.session.clipboard_text()) and
                            self.session.clipboard_text(), 40, "recognised text, wl-paste")
        self.session.wait_window(MAIN_TITLE)
        assert "Veltrace capture 2026" in text, text
        return text

    def assert_frozen_copy(self, before, frozen, main_rect, pointer_at):
        """The overlay shows each output's device pixels as they were (the main window, hidden
        before the copy, aside): exactly on outputs of the largest scale, within two levels on the
        others, which the desktop's screenshot holds only enlarged. The tips panel slid in on the
        output that holds the pointer, and there alone."""
        outputs = self.session.swaymsg("-t", "get_outputs")
        largest = max(o["scale"] for o in outputs)
        held, area = self.session.device_area(main_rect)
        shown = (frozen[held][area] == before[held][area]).all(axis=2).mean()
        assert shown < 0.5, f"the main window still shows in the frozen copy ({shown:.2f})"

        pointer_rect = {"x": pointer_at[0] - 32, "y": pointer_at[1] - 32, "width": 64,
                        "height": 52}
        for output in outputs:
            name, place = output["name"], output["rect"]
            panel = dict(PANEL, x=place["x"] + PANEL["x"], y=place["y"] + PANEL["y"])
            holds_pointer = place["x"] <= pointer_at[0] < place["x"] + place["width"]
            _, area = self.session.device_area(panel)
            changed = (frozen[name][area] != before[name][area]).any(axis=2).mean()
            assert (changed > 0.9) == holds_pointer, f"tips panel on {name}: {changed:.2f}"

            compared = numpy.ones(before[name].shape[:2], bool)
            for rect in (main_rect, pointer_rect, panel):
                held, area = self.session.device_area(rect)
                if held == name:
                    compared[area] = False
            difference = numpy.abs(frozen[name].astype(int) - before[name].astype(int)).max(axis=2)
            allowed = 0 if output["scale"] == largest else 2
            off = int((difference[compared] > allowed).sum())
            assert off == 0, f"{off} pixels of the frozen copy differ on {name} by more than {allowed}"

    def close_program(self, program):
        self.session.swaymsg('[title="Ocr Veltrace"]', "kill")
        assert program.wait(timeout=20) == 0

    def test_f4_bound_to_capture_command_reads_a_window(self):
        self.start_session("f4")
        program = self.start_program()
        self.capture_with_f4(self.pointer())
        self.shot("result")
        # The command that F4 ran (as sway's user) handed over before any start-up work: it made
        # none of the program's user folders, certificates or settings.
        made = [os.path.join(folder, name) for folder, names, files in
                os.walk(self.session.sway_home) for name in names + files if "veltrace" in name]
        assert not made, f"the handing-over start made {made}"

        # A second start of the program hands over to the first and ends.
        second = self.start(os.path.join(self.program_dir, "veltrace"))
        assert second.wait(timeout=20) == 0
        assert program.poll() is None
        assert sum(w_["name"] == MAIN_TITLE for w_ in self.session.windows()) == 1

        # Without a clipboard manager the text goes with the program.
        self.close_program(program)
        assert self.session.clipboard_text() == ""

    def test_two_outputs_text_on_the_second(self):
        # With a clipboard manager of the session (clipman, which copies every new text), the
        # text stays on the clipboard after the program ends.
        manager = "exec wl-paste --type text --watch clipman store --histpath=$HOME/clipman.json"
        self.start_session("two-outputs", outputs=(OUTPUT, OUTPUT), config=[manager])
        program = self.start_program()
        text = self.capture_with_f4(self.pointer(), text_at=(OUTPUT[0] + TEXT_AT[0], TEXT_AT[1]))
        self.shot("result")
        self.close_program(program)
        assert self.session.clipboard_text() == text

    def test_output_scaled_twice_gives_its_device_pixels(self):
        # The screenshot holds every output at the largest scale: the scaled output's part is its
        # device pixels as they are, the other one's is enlarged and must be brought back (its
        # background shows the text too, to have pixels worth comparing).
        scaled = (2 * OUTPUT[0], 2 * OUTPUT[1], 2)
        self.start_session("scaled-output", outputs=(OUTPUT, scaled),
                           config=[f"output HEADLESS-1 bg {self.picture} center #3a6ea5"])
        self.start_program()
        self.capture_with_f4(self.pointer(), text_at=(OUTPUT[0] + TEXT_AT[0], TEXT_AT[1]))
        self.shot("result")

    def test_program_on_xwayland_reads_a_window(self):
        # Qt on its xcb platform in a Wayland session: the portal's screen copy, the overlay as
        # X windows of their own over every output, the command bound to F4, and X11's keyboard
        # and pointer grabs, which XWayland grants: the overlay stays open to the end.
        self.start_session("xwayland", outputs=(OUTPUT, OUTPUT), xwayland=True)
        self.start_program()
        self.capture_with_f4(self.pointer(), text_at=(OUTPUT[0] + TEXT_AT[0], TEXT_AT[1]))
        self.shot("result")

    def test_no_portal_gives_a_message_not_a_black_picture(self):
        self.start_session("no-portal", portal=False)
        requests = self.recognition_requests()
        # Started alone, the command starts the program and then captures.
        self.start(os.path.join(self.program_dir, "veltrace"), "--capture")
        box = self.session.wait_window(MESSAGE_TITLE, timeout=30)["rect"]
        self.shot("message")
        assert not self.session.fullscreen_windows(), "an overlay without a screen copy"
        time.sleep(0.5)
        # The OK button sits in the box's bottom-right corner.
        self.pointer().click(box["x"] + box["width"] - 50, box["y"] + box["height"] - 24)
        self.session.wait_window_gone(MESSAGE_TITLE)
        self.session.wait_window(MAIN_TITLE)
        time.sleep(1)
        assert self.recognition_requests() == requests, "a picture was sent"
        assert self.session.clipboard_text() == ""


def end_leftovers():
    """Ends every process left in this PID namespace but the test itself (services the bus
    started); all of them were started by this test."""
    for signal_number in (signal.SIGTERM, signal.SIGKILL):
        pids = [int(p) for p in os.listdir("/proc") if p.isdigit() and int(p) != os.getpid()]
        for pid in pids:
            try:
                os.kill(pid, signal_number)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:
            try:
                while os.waitpid(-1, os.WNOHANG)[0] > 0:
                    pass
            except ChildProcessError:
                pass
            if not any(p.isdigit() and int(p) != os.getpid() and is_alive(int(p))
                       for p in os.listdir("/proc")):
                return
            time.sleep(0.1)


def is_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            return stat.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def write_file(path, data, mode):
    with open(path, "wb") as out:
        out.write(data)
    os.chmod(path, mode)
    return path


def read_files(paths):
    """name -> the bytes of the file at path."""
    contents = {}
    for name, path in paths.items():
        with open(path, "rb") as source:
            contents[name] = source.read()
    return contents


def run_inside(args):
    # Read before /tmp is replaced: the build tree and the certificates may lie under /tmp.
    binaries = read_files({"veltrace": args.veltrace, "virtual_pointer": args.pointer,
                           "show_picture": args.show_picture})
    certificates = read_files({name: os.path.join(args.service_certs, name)
                               for name in ("ca.pem", "server.pem", "server.key")})
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs", "/tmp"], check=True)
    scenarios = Scenarios(args, binaries, certificates)

    def on_failure(name):
        if not scenarios.session:
            return
        print(f"  screenshot: {scenarios.shot('failure')}", flush=True)
        with open(os.path.join(scenarios.program_dir, "programs.log")) as log:
            print("  programs' output:\n" + log.read()[-3000:], flush=True)

    names = [n for n in dir(scenarios) if n.startswith("test_") and args.k in n]
    passed, failed = e2e.run_scenarios(scenarios, names, "wayland",
                                       after_each=scenarios.stop_session, on_failure=on_failure)
    print(f"{passed} passed, {failed} failed", flush=True)
    return 0 if failed == 0 else 1


def skip(reason):
    print(f"e2e_wayland: skipped: {reason}")
    return SKIPPED


def main():
    parser = e2e.argument_parser()
    parser.add_argument("--pointer", required=True, help="the virtual-pointer client")
    parser.add_argument("--show-picture", required=True, help="the picture window")
    parser.add_argument("--keep-shots", default="", help="copy the screenshots to this folder "
                        "(outside /tmp, which the test replaces with a private one)")
    parser.add_argument("--inside", action="store_true", help=argparse.SUPPRESS)
    parser.add_argument("--service-log-fd", type=int, help=argparse.SUPPRESS)
    parser.add_argument("--service-certs", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.inside:
        return run_inside(args)

    if os.geteuid() != 0:
        return skip("needs root, to run sway as an unprivileged user in a private /tmp")
    missing = w.missing_pieces()
    if missing:
        return skip("missing " + ", ".join(missing))

    work = tempfile.mkdtemp(prefix="veltrace-wayland-service-")
    _, certs = e2e.user_folders(os.path.join(work, "home"), args.certs, session={})
    log = open(os.path.join(work, "service.log"), "a+")
    service = subprocess.Popen(
        [args.ocrd, "--port", str(args.port), "--cert", os.path.join(certs, "server.pem"),
         "--key", os.path.join(certs, "server.key"), "--threads", "2"],
        stdout=subprocess.PIPE, stderr=log, text=True, preexec_fn=die_with_parent)
    try:
        line = service.stdout.readline()
        if "listening on https://127.0.0.1:" not in line:
            print(f"e2e_wayland: the service did not start: {line!r}")
            return 1
        inner = [sys.executable, os.path.abspath(__file__), "--inside",
                 "--service-log-fd", str(log.fileno()), "--service-certs", certs] + sys.argv[1:]
        return subprocess.run(["unshare", "--mount", "--propagation", "private", "--pid",
                               "--fork", "--kill-child", "--mount-proc", *inner],
                              pass_fds=[log.fileno()]).returncode
    finally:
        service.send_signal(signal.SIGTERM)
        service.wait(timeout=20)
        log.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
