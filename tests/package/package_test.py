#!/usr/bin/env python3
"""The installed package as a user meets it: the program started the way its menu entry starts
it, as an unprivileged user with an empty home (no certificates, no service running), on the X
display given by DISPLAY. Run as root by scripts/test-package.sh once the package is installed.
Prints one line per scenario and a closing 'N passed, N failed'."""

import argparse
import base64
import json
import os
import pwd
import shlex
import shutil
import signal
import ssl
import stat
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

import numpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import desktop as d  # noqa: E402
import e2e_test as e2e  # noqa: E402

SERVICE = "veltrace-ocrd"
FIELD_CODES = {"%f", "%F", "%u", "%U", "%i", "%c", "%k"}


def desktop_exec(entry):
    """The command of the desktop entry's Exec key, without its field codes."""
    in_group = False
    with open(entry, encoding="utf-8") as lines:
        for line in lines:
            line = line.strip()
            if line.startswith("["):
                in_group = line == "[Desktop Entry]"
            elif in_group and line.startswith("Exec="):
                return [word for word in shlex.split(line[5:]) if word not in FIELD_CODES]
    raise AssertionError(f"{entry} has no Exec key")


class User:
    """The unprivileged user and the files the program keeps for it."""

    def __init__(self, name):
        entry = pwd.getpwnam(name)
        self.name, self.uid, self.gid, self.home = name, entry.pw_uid, entry.pw_gid, entry.pw_dir
        self.ini = os.path.join(self.home, ".config", "veltrace", "log.ini")
        self.certs = os.path.join(self.home, ".local", "share", "veltrace", "certs")
        self.service_log = os.path.join(self.home, ".local", "state", "veltrace", "ocrd.log")
        self.results = os.path.join(self.home, "Documents", "Veltrace")

    def environment(self):
        """What a desktop session hands to a program it starts, in short."""
        return {"HOME": self.home, "USER": self.name, "LOGNAME": self.name,
                "PATH": "/usr/local/bin:/usr/bin:/bin", "DISPLAY": os.environ["DISPLAY"],
                "LANG": "C.UTF-8"}

    def service_pids(self):
        result = d.run("pgrep", "-u", str(self.uid), "-x", SERVICE, check=False)
        return [int(pid) for pid in result.stdout.split()]

    def token_requests(self):
        with open(self.service_log, encoding="utf-8", errors="replace") as log:
            return sum("/oauth/2.0/token" in line for line in log)


class Program(e2e.Program):
    """The program started as the desktop entry's Exec line says, as the user."""

    def __init__(self, command, user):
        self.process = subprocess.Popen(command, cwd=user.home, env=user.environment(),
                                        user=user.uid, group=user.gid, extra_groups=[],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = d.wait_window(e2e.MAIN_TITLE, timeout=20)


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


def recognise(picture, user, port, token):
    """The lines the user's running service reads in `picture`, over HTTPS that trusts the CA
    the program made."""
    context = ssl.create_default_context(cafile=os.path.join(user.certs, "ca.pem"))
    with open(picture, "rb") as image:
        body = "image=" + urllib.parse.quote(base64.b64encode(image.read()).decode(), safe="")
    request = urllib.request.Request(
        f"https://127.0.0.1:{port}/rest/2.0/ocr/v1/accurate_basic?access_token={token}",
        data=body.encode(), headers={"Content-Type": "application/x-www-form-urlencoded"})
    with urllib.request.urlopen(request, context=context, timeout=60) as answer:
        return [line["words"] for line in json.load(answer).get("words_result", [])]


def button_pictures(box, folder):
    """Pictures of the message box's button text cut from its screenshot: the dark grey ink in
    the button row, split into runs of columns (the icon beside the text, each character), and
    cut from each run to the last one, so that one picture holds the text alone."""
    width, height = map(int, d.run("identify", "-format", "%w %h", box).stdout.split())
    raw = subprocess.run(["convert", box, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    pixels = numpy.frombuffer(raw, numpy.uint8).reshape(height, width, 3).astype(int)
    top, left = max(0, height - 50), width // 2
    band = pixels[top:, left:]
    ink = (band.max(axis=2) < 120) & (band.max(axis=2) - band.min(axis=2) < 40)
    rows, columns = numpy.nonzero(ink)
    assert len(rows), "no button text in the message box"
    inked = sorted(set(columns.tolist()))
    starts = [c for i, c in enumerate(inked) if i == 0 or c > inked[i - 1] + 1]
    y, bottom, right = top + rows.min() - 4, top + rows.max() + 4, left + inked[-1] + 4
    pictures = []
    for i, start in enumerate(starts):
        x = left + start - 4
        out = os.path.join(folder, f"button-{i}.png")
        d.run("convert", box, "-crop", f"{right - x + 1}x{bottom - y + 1}+{x}+{y}", "+repage",
              "-colorspace", "gray", "-resize", "200%", "-bordercolor", "white", "-border", "20",
              out)
        pictures.append(out)
    return pictures


class Suite:
    def __init__(self, args):
        self.args = args
        self.user = User(args.user)
        self.command = desktop_exec(args.desktop_entry)
        self.work = tempfile.mkdtemp(prefix="veltrace-package-")
        picture = os.path.join(self.work, "text.png")
        d.render_text_image(picture, e2e.LINES)
        self.picture = d.show_image(picture, *e2e.TEXT_AT)
        self.service_binary = shutil.which(SERVICE, path=self.user.environment()["PATH"])

    def close(self):
        for pid in self.user.service_pids():
            os.kill(pid, signal.SIGTERM)
        self.picture.terminate()
        shutil.rmtree(self.work, ignore_errors=True)

    def shot(self, name, window="root"):
        """A screenshot for the record (kept with --shots) and for the OCR check."""
        folder = self.args.shots or self.work
        path = os.path.join(folder, f"{name}.png")
        d.run("import", "-window", str(window), path, timeout=30)
        return path

    def capture(self):
        before = d.clipboard_text()
        e2e.capture_text_region("double-click")
        return d.wait_until(lambda: d.clipboard_text() != before and
                            e2e.recognised(d.clipboard_text()) and d.clipboard_text(),
                            60, "recognised text on the clipboard")

    # Scenarios, in order: each one starts where the one before left the user. -------------

    def test_1_first_start_makes_certificates_starts_service_and_captures(self):
        user = self.user
        assert not os.listdir(user.home), "the home is not empty"
        assert not user.service_pids(), "a service runs before the first start"
        program = Program(self.command, user)
        try:
            d.wait_until(lambda: e2e.read_ini(user.ini).get(("tem", "s")), 90,
                         "the first token in ~/.config/veltrace/log.ini")
            pids = user.service_pids()
            assert len(pids) == 1, pids
            assert os.getsid(pids[0]) == pids[0], "the service shares the program's session"
            assert mode(user.certs) == 0o700, oct(mode(user.certs))
            for name in ("ca.pem", "server.pem", "server.key"):
                path = os.path.join(user.certs, name)
                assert os.stat(path).st_uid == user.uid and mode(path) == 0o600, (name, oct(mode(path)))
            assert not os.path.exists(os.path.join(user.certs, "ca.key"))
            with open(user.service_log, encoding="utf-8") as log:
                assert "listening on https://127.0.0.1:" in log.read()
            self.shot("first-start", program.window)

            text = self.capture()
            assert "\n" not in text, text
        finally:
            program.close()
        assert user.service_pids() == pids, "the service ended with the program"

    def test_2_second_start_reuses_service_and_stored_token(self):
        user = self.user
        pids = user.service_pids()
        with open(user.ini, "rb") as ini:
            stored = ini.read()
        requests = user.token_requests()
        program = Program(self.command, user)
        try:
            self.capture()
            assert user.service_pids() == pids, "a second service was started"
            assert user.token_requests() == requests, "the stored token was not used"
            with open(user.ini, "rb") as ini:
                assert ini.read() == stored
        finally:
            program.close()

    def test_3_saved_result_lands_in_documents_with_chinese_button(self):
        user = self.user
        program = Program(self.command, user)
        try:
            text = self.capture()
            program.click_control(*e2e.SAVE_BUTTON)
            box = d.wait_window("信息：")
            time.sleep(0.5)
            picture = self.shot("save-message", box)
            token = e2e.read_ini(user.ini)[("access_token", "apikey")]
            readings = ["".join(recognise(button, user, self.args.port, token)).strip()
                        for button in button_pictures(picture, self.work)]
            assert "确定" in readings, readings
            d.confirm_message("信息：")
            saved = os.listdir(user.results)
            assert len(saved) == 1 and saved[0].endswith(".txt"), saved
            with open(os.path.join(user.results, saved[0]), "rb") as result:
                assert result.read() == text.encode("utf-8") + b"\r\n"
            assert not [name for name in os.listdir(os.path.dirname(self.service_binary))
                        if name == "log.ini" or "年" in name], "files beside the program"
        finally:
            program.close()

    def test_4_broken_service_gives_the_message_and_the_window_stays(self):
        user = self.user
        for pid in user.service_pids():
            os.kill(pid, signal.SIGTERM)
        d.wait_until(lambda: not user.service_pids(), 20, "the service to stop")
        saved = self.service_binary + ".package-test"
        os.rename(self.service_binary, saved)
        try:
            with open(self.service_binary, "w") as broken:
                broken.write("#!/bin/sh\necho 'veltrace-ocrd: broken on purpose' >&2\nexit 1\n")
            os.chmod(self.service_binary, 0o755)
            program = Program(self.command, user)
            try:
                box = d.wait_window("澄溪提示：", timeout=30)
                time.sleep(0.5)
                self.shot("broken-service", "root")
                with open(user.service_log, encoding="utf-8") as log:
                    assert "broken on purpose" in log.read()
                d.confirm_message("澄溪提示：")
                time.sleep(1)
                assert program.process.poll() is None, "the program ended"
                assert d.find_windows(e2e.MAIN_TITLE), "the main window is gone"
                assert box not in d.find_windows("澄溪提示：")
            finally:
                program.close()
        finally:
            os.replace(saved, self.service_binary)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--desktop-entry", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--port", type=int, required=True, help="the service port of the build")
    parser.add_argument("--shots", help="keep screenshots in this folder")
    args = parser.parse_args()
    if not d.display_available():
        print("package test: no X display (set DISPLAY, e.g. to an Xvfb server)")
        return 1

    suite = Suite(args)
    names = sorted(n for n in dir(suite) if n.startswith("test_"))
    try:
        # The later scenarios build on the earlier ones.
        passed, failed = e2e.run_scenarios(suite, names, "package", stop_at_failure=True)
    finally:
        suite.close()
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and passed == len(names) else 1


if __name__ == "__main__":
    sys.exit(main())
