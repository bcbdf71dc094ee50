#!/usr/bin/env python3
"""End-to-end tests: the real program and the real local service on a real X display, driven
with xdotool like a user. Prints one line per scenario and a closing 'N passed, N failed'."""

import argparse
import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

import desktop as d

MAIN_TITLE = "【澄溪】Ocr Veltrace 0.3 By Kestrane "
TEXT_AT = (200, 560)  # where the test puts its text picture on the screen
LINES = ["Veltrace capture 2026", "识别中文文本"]
LATIN_LINES = ["Known text", "Veltrace 2026", "Wayland capture"]
LATIN_REGION = (TEXT_AT[0] - 10, TEXT_AT[1] - 10, 710, 250)
EMPTY_REGION = (1300, 150, 400, 250)  # bare desktop, away from the text and the main window
# Orange on blue: with red and blue swapped in decoding both turn into the same grey.
COLOURED_LINES = ["Orange on blue 2026", "彩色文字识别"]
SOURCE_DIR = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def x11_session():
    """This process's environment as an X11 session's, even when the tests run from a terminal of
    a Wayland desktop."""
    environment = {key: value for key, value in os.environ.items() if key != "WAYLAND_DISPLAY"}
    environment["XDG_SESSION_TYPE"] = "x11"
    return environment


def user_folders(root, certs=None, session=None):
    """The environment `session` (by default an X11 session's) with its XDG folders under `root`,
    its certificate folder holding the files of `certs` or, without it, a set made by
    scripts/make-certs.sh."""
    folders = {name: os.path.join(root, name.lower()) for name in ("DATA", "CONFIG", "STATE")}
    cert_dir = os.path.join(folders["DATA"], "veltrace", "certs")
    os.makedirs(cert_dir, mode=0o700)
    if certs:
        for name in ("ca.pem", "server.pem", "server.key"):
            shutil.copy2(os.path.join(certs, name), cert_dir)
    else:
        subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "make-certs.sh"), cert_dir],
                       check=True, stdout=subprocess.DEVNULL)
    environment = dict(session if session is not None else x11_session(),
                       **{f"XDG_{name}_HOME": path for name, path in folders.items()})
    return environment, cert_dir


class Service:
    """veltrace-ocrd on the port the program was built for."""

    def __init__(self, binary, port, certs, log_path, token_ttl=None):
        args = [binary, "--port", str(port), "--cert", os.path.join(certs, "server.pem"),
                "--key", os.path.join(certs, "server.key"), "--threads", "2"]
        if token_ttl is not None:
            args += ["--token-ttl", str(token_ttl)]
        self.log_path = log_path
        self.log = open(log_path, "a")
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if "listening on https://127.0.0.1:" not in line:
            self.stop()
            raise AssertionError(f"service did not start: {line!r} (is port {port} in use?)")

    def token_requests(self):
        return self.requests("/oauth/2.0/token")

    def recognitions(self):
        return self.requests("/accurate_basic")

    def requests(self, path):
        with open(self.log_path) as log:
            return sum(path in line for line in log)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(timeout=20)
        self.log.close()


class Program:
    """The program started from its own copy in a fresh program directory, with the suite's
    user folders (the trusted CA among them)."""

    def __init__(self, binary, directory, environment=None, service=None):
        self.directory = directory
        self.binary = os.path.join(directory, "veltrace")
        if not os.path.exists(self.binary):
            shutil.copy2(binary, self.binary)
        if service:  # the service beside the program, which then starts it itself
            os.symlink(os.path.abspath(service), os.path.join(directory, "veltrace-ocrd"))
        self.process = subprocess.Popen([self.binary], cwd=directory, env=environment,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = d.wait_window(MAIN_TITLE, timeout=20)

    @property
    def ini(self):
        return os.path.join(self.directory, "log.ini")

    def client_point(self, x, y):
        left, top, _, _ = d.geometry(self.window)
        return left + x, top + y

    def click_control(self, x, y, button=1):
        d.click(*self.client_point(x, y), button=button)

    def wait_exit(self, timeout=20):
        return self.process.wait(timeout=timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()


# Centres of controls in the main window's client area (group box offsets included).
CAPTURE_BUTTON = (8 + 20 + 32, 49 + 13 + 17)
SAVE_BUTTON = (8 + 120 + 32, 49 + 13 + 17)
CLEAR_BUTTON = (8 + 224 + 32, 49 + 13 + 17)
RESULT_BOX = (4 + 160, 115 + 64)
VIEW_LINK = (128 + 20, 18 + 12)


def today_stamp(day=None):
    day = day or datetime.date.today()
    return f"{day.year}{day.month}{day.day}"


def read_ini(path):
    values, section = {}, None
    if not os.path.exists(path):
        return values
    with open(path, encoding="latin-1") as ini:
        for line in ini.read().splitlines():
            line = line.strip()
            if line.startswith("["):
                section = line.strip("[]").lower()
            elif "=" in line and section:
                key, _, value = line.partition("=")
                values[(section, key.strip().lower())] = value.strip()
    return values


def write_stamp(path, stamp):
    with open(path, "rb") as ini:
        text = ini.read().decode("latin-1")
    text = re.sub(r"(?im)^s=.*$", f"s={stamp}", text)
    with open(path, "wb") as ini:
        ini.write(text.encode("latin-1"))


def recognised(text):
    return "Veltrace" in text and "识别" in text


def text_on_clipboard():
    """The clipboard's text; empty while another program offers something else there."""
    try:
        return d.clipboard_text()
    except UnicodeDecodeError:
        return ""


def capture_text_region(confirm="double-click", start_with="F4", program=None,
                        region=(TEXT_AT[0] - 10, TEXT_AT[1] - 10, 710, 160)):
    """Selects the test's text picture (or another region: left, top, width, height) on the
    frozen screen and confirms it."""
    if start_with == "F4":
        d.key("F4")
    else:
        program.click_control(*CAPTURE_BUTTON)
    time.sleep(1.2)  # window hidden, 300 ms pause, overlay up and panel slid in
    left, top, width, height = region
    d.drag((left, top), (left + width, top + height))
    time.sleep(0.3)
    if confirm == "double-click":
        d.click(left + width // 2, top + height // 2, repeat=2)
    else:
        d.key(confirm)


class Suite:
    def __init__(self, args):
        self.args = args
        self.work = tempfile.mkdtemp(prefix="veltrace-e2e-")
        self.service_log = os.path.join(self.work, "service.log")
        self.service = None
        self.environment, self.certs = user_folders(os.path.join(self.work, "home"), args.certs)
        picture = os.path.join(self.work, "text.png")
        d.render_text_image(picture, LINES)
        self.picture = d.show_image(picture, *TEXT_AT)

    def start_service(self, token_ttl=None):
        self.stop_service()
        self.service = Service(self.args.ocrd, self.args.port, self.certs, self.service_log,
                               token_ttl)

    def stop_service(self):
        if self.service:
            self.service.stop()
            self.service = None

    def start_program(self, directory, with_service=False):
        return Program(self.args.veltrace, directory, self.environment,
                       self.args.ocrd if with_service else None)

    def stop_port_holder(self):
        """Ends what listens on the service's port: a service the program started, or a
        scenario's stand-in."""
        listing = subprocess.run(["ss", "-ltnpH", f"sport = :{self.args.port}"],
                                 capture_output=True, text=True).stdout
        for pid in set(re.findall(r"pid=(\d+)", listing)):
            os.kill(int(pid), signal.SIGTERM)
        d.wait_until(lambda: not subprocess.run(["ss", "-ltnH", f"sport = :{self.args.port}"],
                                                capture_output=True, text=True).stdout.strip(),
                     20, "a free service port")

    def program_dir(self, name):
        """A fresh program directory: every scenario starts from its own first run."""
        path = os.path.join(self.work, name)
        os.makedirs(path)
        return path

    def close(self):
        self.stop_service()
        self.picture.terminate()
        if not self.args.keep:
            shutil.rmtree(self.work, ignore_errors=True)

    # Scenarios -----------------------------------------------------------------------------

    def test_first_run_capture_save_clear_view(self):
        self.start_service()
        program = self.start_program(self.program_dir("first-run"))
        try:
            d.wait_until(lambda: os.path.exists(program.ini), 20, "log.ini on the first run")
            values = d.wait_until(lambda: read_ini(program.ini).get(("tem", "s")) and
                                  read_ini(program.ini), 20, "the stamp in log.ini")
            assert values[("access_token", "apikey")], "empty token after the first run"
            assert values[("tem", "s")] == today_stamp(), values

            capture_text_region("double-click")
            text = d.wait_until(lambda: recognised(d.clipboard_text()) and d.clipboard_text(),
                                30, "recognised text on the clipboard")
            assert "\n" not in text, "image-mode lines run together"
            d.wait_window(MAIN_TITLE)  # shown again after the capture

            program.click_control(*SAVE_BUTTON)
            d.confirm_message("信息：")
            saved = [f for f in os.listdir(program.directory) if f.endswith(".txt")]
            assert len(saved) == 1, saved
            with open(os.path.join(program.directory, saved[0]), "rb") as result:
                assert result.read() == text.encode("utf-8") + b"\r\n"

            program.click_control(*CLEAR_BUTTON)
            d.wait_until(lambda: d.clipboard_text() == "", 10, "an empty clipboard after clear")

            program.click_control(*VIEW_LINK)
            d.wait_window("返回截图")
        finally:
            program.close()

    def test_capture_button_enter_arrows_and_cancels(self):
        self.start_service()
        program = self.start_program(self.program_dir("button"))
        try:
            capture_text_region("Return", start_with="button", program=program)
            d.wait_until(lambda: recognised(d.clipboard_text()), 30, "text after Enter")
            before = d.clipboard_text()

            # ESC drops the selection, a second ESC closes the overlay: nothing is recognised.
            d.key("F4")
            time.sleep(1.2)
            d.drag((TEXT_AT[0], TEXT_AT[1]), (TEXT_AT[0] + 300, TEXT_AT[1] + 80))
            d.key("Escape")
            d.key("Escape")
            d.wait_window(MAIN_TITLE)
            # A right click drops the selection, a second one closes the overlay.
            d.key("F4")
            time.sleep(1.2)
            d.drag((TEXT_AT[0], TEXT_AT[1]), (TEXT_AT[0] + 300, TEXT_AT[1] + 80))
            d.click(TEXT_AT[0] + 100, TEXT_AT[1] + 40, button=3)
            d.click(TEXT_AT[0] + 100, TEXT_AT[1] + 40, button=3)
            d.wait_window(MAIN_TITLE)
            time.sleep(2)
            assert d.clipboard_text() == before, "a cancelled capture changed the result"

            # Arrow keys nudge a selection that starts just left of the text onto it.
            d.key("F4")
            time.sleep(1.2)
            d.drag((TEXT_AT[0] - 30, TEXT_AT[1] - 10), (TEXT_AT[0] + 680, TEXT_AT[1] + 150))
            d.key(*["Right"] * 20)
            d.key("Return")
            d.wait_until(lambda: d.clipboard_text().count("Veltrace") >= 2, 30,
                         "the second capture appended")
        finally:
            program.close()

    def test_coloured_text_capture(self):
        self.start_service()
        picture = os.path.join(self.work, "coloured.png")
        d.render_text_image(picture, COLOURED_LINES, ink="#F08C1E", paper="#1E4FA0")
        shown = d.show_image(picture, *TEXT_AT)
        program = self.start_program(self.program_dir("coloured"))
        try:
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")), 20,
                         "a token")
            capture_text_region("double-click")  # sent as the BMP of the capture
            text = d.wait_until(lambda: COLOURED_LINES[0] in d.clipboard_text() and
                                d.clipboard_text(), 30, "the coloured text on the clipboard")
            assert text == "".join(COLOURED_LINES), text
        finally:
            program.close()
            shown.terminate()

    def test_latin_lines_join_or_keep_their_breaks(self):
        """Latin lines run together with one space; "保留换行" in the result box's menu keeps
        one line per line, and is remembered at the next start."""
        self.start_service()
        picture = os.path.join(self.work, "latin.png")
        d.render_text_image(picture, LATIN_LINES)
        shown = d.show_image(picture, *TEXT_AT)
        directory = self.program_dir("line-breaks")
        program = self.start_program(directory)
        try:
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")), 20,
                         "a token")
            capture_text_region("double-click", region=LATIN_REGION)
            joined = " ".join(LATIN_LINES)
            text = d.wait_until(lambda: "capture" in d.clipboard_text() and d.clipboard_text(),
                                30, "the lines on the clipboard")
            assert text == joined, text

            program.click_control(*RESULT_BOX, button=3)
            time.sleep(0.5)
            d.key("Up", "Return")  # the menu's last item
            d.wait_until(lambda: read_ini(program.ini).get(("settings", "keep_line_breaks")) == "1",
                         10, "保留换行 kept in log.ini")
            program.click_control(*CLEAR_BUTTON)
        finally:
            program.close()

        program = self.start_program(directory)
        try:
            capture_text_region("double-click", region=LATIN_REGION)
            kept = "".join(line + "\n" for line in LATIN_LINES)
            text = d.wait_until(lambda: "capture" in d.clipboard_text() and d.clipboard_text(),
                                30, "the lines on the clipboard")
            assert text == kept, text
            assert read_ini(program.ini).get(("access_token", "apikey")), "the token is gone"
        finally:
            program.close()
            shown.terminate()

    def test_cache_reused_then_too_old(self):
        self.start_service()
        directory = self.program_dir("cache")
        program = self.start_program(directory)
        try:
            d.wait_until(lambda: read_ini(program.ini).get(("tem", "s")), 20, "the first run")
        finally:
            program.close()

        requests_before = self.service.token_requests()
        program = self.start_program(directory)
        try:
            time.sleep(3)
            assert self.service.token_requests() == requests_before, "a fresh cache was refetched"
        finally:
            program.close()

        write_stamp(os.path.join(directory, "log.ini"), "2024115")
        program = self.start_program(directory)
        try:
            d.confirm_message("执行Key更新后策略")
            assert program.wait_exit() == 0
            assert not os.path.exists(os.path.join(directory, "log.ini"))
        finally:
            program.close()

    def test_expired_token_renews(self):
        self.start_service(token_ttl=3)
        program = self.start_program(self.program_dir("expiry"))
        try:
            d.wait_until(lambda: os.path.exists(program.ini), 20, "log.ini")
            old_token = d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")),
                                     20, "a token")
            time.sleep(4)
            capture_text_region("double-click")
            d.confirm_message("Key验证失败")
            d.confirm_message("Key以无条件更新：")
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")) != old_token,
                         20, "the renewed token in log.ini")
            capture_text_region("double-click")
            d.wait_until(lambda: recognised(d.clipboard_text()), 30, "text with the new token")
        finally:
            program.close()

    def test_killed_service_comes_back(self):
        """The service dies while the program runs: the next capture starts it again (from
        beside the program) and still gives its text."""
        self.start_service()
        program = self.start_program(self.program_dir("service-killed"), with_service=True)
        try:
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")), 20,
                         "a token before the service dies")
            self.service.process.kill()
            self.stop_service()
            capture_text_region("double-click")
            d.wait_until(lambda: recognised(d.clipboard_text()), 120,
                         "text from the service the program started again")
        finally:
            program.close()
            self.stop_port_holder()

    def test_stale_service_is_replaced(self):
        """The user's own service left running with certificates the program no longer trusts
        (the certificate folder was made anew): the program replaces it, and captures work."""
        old_certs = os.path.join(self.work, "old-certs")
        subprocess.run(["bash", os.path.join(SOURCE_DIR, "scripts", "make-certs.sh"), old_certs],
                       check=True, stdout=subprocess.DEVNULL)
        self.service = Service(self.args.ocrd, self.args.port, old_certs, self.service_log)
        stale = self.service.process
        program = self.start_program(self.program_dir("stale-service"), with_service=True)
        try:
            d.wait_until(lambda: stale.poll() is not None, 120, "the stale service stopped")
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")), 120,
                         "a token from the new service")
            capture_text_region("double-click")
            d.wait_until(lambda: recognised(d.clipboard_text()), 60, "text from the new service")
        finally:
            program.close()
            self.stop_service()
            self.stop_port_holder()

    def test_port_taken_names_the_program(self):
        """Another program holds the service's port: the program says so at start and at a
        capture, and keeps its window and the user's own clipboard text."""
        self.stop_service()
        other = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                                  str(self.args.port)], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        program = None
        users_text = "用户自己复制的文字 © é 😀"
        owner = d.own_clipboard(users_text)
        try:
            d.wait_until(lambda: subprocess.run(["ss", "-ltnH", f"sport = :{self.args.port}"],
                                                capture_output=True, text=True).stdout.strip(),
                         20, "the other program listening")
            program = self.start_program(self.program_dir("port-taken"), with_service=True)
            # The text (port, program, process) is checked in tests/gui/app/local_service_test.
            d.confirm_message("澄溪提示：", timeout=40)
            capture_text_region("double-click")
            d.confirm_message("澄溪提示：", timeout=40)
            time.sleep(1)
            assert program.process.poll() is None, "the program ended"
            assert d.find_windows(MAIN_TITLE), "the main window is gone"
            assert d.clipboard_text() == users_text, "a failed capture took the clipboard"
        finally:
            if program:
                program.close()
            owner.terminate()
            other.terminate()
            other.wait(timeout=10)

    def test_empty_capture_keeps_clipboard(self):
        """A capture that gives no text leaves the user's own clipboard text as it was."""
        self.start_service()
        program = self.start_program(self.program_dir("empty-capture"))
        users_text = "用户自己复制的文字 © é 😀"
        owner = d.own_clipboard(users_text)
        try:
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")), 20,
                         "a token")
            d.wait_until(lambda: d.clipboard_text() == users_text, 5, "the user's clipboard")
            recognitions = self.service.recognitions()
            capture_text_region("double-click", region=EMPTY_REGION)
            d.wait_until(lambda: self.service.recognitions() > recognitions, 30,
                         "the empty region recognised")
            time.sleep(1)
            assert d.clipboard_text() == users_text, "an empty capture took the clipboard"
        finally:
            program.close()
            owner.terminate()

    def test_pasted_picture_and_files(self):
        """Ctrl+V reads a picture copied in another program, and image files copied in a file
        manager one after the other; a copied file that is no picture is named in a message."""
        self.start_service()
        program = self.start_program(self.program_dir("paste"))
        picture = os.path.join(self.work, "pasted.png")
        d.render_text_image(picture, LATIN_LINES[:2])
        notes = os.path.join(self.work, "notes.txt")
        with open(notes, "w") as text:
            text.write("not a picture\n")
        owners = []
        try:
            d.wait_until(lambda: read_ini(program.ini).get(("access_token", "apikey")), 20,
                         "a token")
            recognitions = self.service.recognitions()
            program.click_control(*CLEAR_BUTTON)  # the window has focus, not the result box
            with open(picture, "rb") as png:
                owners.append(d.own_clipboard_as("image/png", png.read()))
            time.sleep(0.5)
            d.key("ctrl+v")
            d.wait_until(lambda: "Veltrace 2026" in text_on_clipboard(), 30,
                         "the pasted picture's text on the clipboard")
            assert self.service.recognitions() == recognitions + 1

            program.click_control(*CLEAR_BUTTON)
            uris = f"file://{notes}\r\nfile://{picture}\r\n".encode()
            owners.append(d.own_clipboard_as("text/uri-list", uris))
            time.sleep(0.5)
            d.focus(program.window)
            d.key("ctrl+v")
            d.confirm_message("信息：")  # notes.txt
            d.wait_until(lambda: "Veltrace 2026" in text_on_clipboard(), 30,
                         "the copied file's text on the clipboard")
            assert self.service.recognitions() == recognitions + 2, "the text file was sent"
        finally:
            program.close()
            for owner in owners:
                owner.terminate()


def run_scenarios(suite, names, tag, after_each=lambda: None, stop_at_failure=False,
                  on_failure=None):
    """Runs the suite's scenario methods in turn, printing PASS or FAIL with the traceback and a
    screenshot of the X display for each failure (or, where the display does not show the
    scenario, whatever `on_failure(name)` prints); returns the numbers passed and failed."""
    passed = failed = 0
    for name in names:
        started = time.monotonic()
        try:
            getattr(suite, name)()
            passed += 1
            print(f"PASS {name} ({time.monotonic() - started:.1f}s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc()
            if on_failure:
                on_failure(name)
            else:
                shot = os.path.join(tempfile.gettempdir(), f"veltrace-{tag}-{name}.png")
                d.screenshot(shot)
                print(f"  screenshot: {shot}", flush=True)
            if stop_at_failure:
                break
        finally:
            after_each()
    return passed, failed


def argument_parser():
    """The options of every script that runs the program against the service."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--veltrace", required=True)
    parser.add_argument("--ocrd", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--certs", help="a folder with ca.pem, server.pem and server.key "
                        "(default: a new set)")
    parser.add_argument("--keep", action="store_true", help="keep the work directory")
    parser.add_argument("-k", default="", help="run only scenarios whose name contains this")
    return parser


def main():
    args = argument_parser().parse_args()
    if not d.display_available():
        print("e2e: no X display (set DISPLAY, e.g. to an Xvfb server)")
        return 1

    suite = Suite(args)
    names = [n for n in dir(suite) if n.startswith("test_") and args.k in n]
    try:
        passed, failed = run_scenarios(suite, names, "e2e", after_each=lambda: subprocess.run(
            ["pkill", "-f", os.path.join(suite.work, ".*/veltrace$")], check=False))
    finally:
        suite.close()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
