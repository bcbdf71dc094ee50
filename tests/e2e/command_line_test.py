#!/usr/bin/env python3
"""The program's command line in a terminal without any display: --help, -h and --version answer
and end with 0, anything unknown prints the usage and ends with 2, and none of them starts the
program (no display needed, nothing made in the home folder, no service)."""

import os
import subprocess
import sys
import tempfile

# arguments, exit code, stream that must hold the text, text
CASES = [
    (["--help"], 0, "stdout", "--capture"),
    (["-h"], 0, "stdout", "--version"),
    (["--version"], 0, "stdout", "veltrace "),
    (["--capture", "--help"], 0, "stdout", "Usage: veltrace"),
    (["-platform", "offscreen", "--version"], 0, "stdout", "veltrace "),
    (["--bogus"], 2, "stderr", "未知的选项：bogus"),
    (["--capture", "-x"], 2, "stderr", "Usage: veltrace"),
    (["picture.png"], 2, "stderr", "多余的参数：picture.png"),
]


def main():
    veltrace, version = sys.argv[1], sys.argv[2]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="veltrace-cli-") as home:
        environment = {key: value for key, value in os.environ.items()
                       if key not in ("DISPLAY", "WAYLAND_DISPLAY") and not key.startswith("XDG_")}
        environment.update(HOME=home, LANG="C.UTF-8")
        for arguments, code, stream, text in CASES:
            result = subprocess.run([veltrace] + arguments, env=environment, capture_output=True,
                                    timeout=20)
            output = {"stdout": result.stdout, "stderr": result.stderr}[stream].decode()
            if stream == "stdout" and "--version" in arguments:
                text += version
            if result.returncode != code or text not in output:
                failed += 1
                print(f"FAIL {arguments}: exit {result.returncode} (want {code}), "
                      f"{stream} {output!r} lacks {text!r}; stderr {result.stderr.decode()!r}")
            else:
                print(f"PASS {arguments}")
        if os.listdir(home):
            failed += 1
            print(f"FAIL the command line made files in the home folder: {os.listdir(home)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
