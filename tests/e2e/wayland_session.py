"""A headless sway session of the test's own, driven like a user: windows from sway's tree, keys
through wtype, the pointer through the test's virtual-pointer client, pictures through grim, the
clipboard through wl-paste.

sway refuses to run as root, so it runs as an unprivileged user with its own runtime folder; the
test's processes run as root with a runtime folder of their own that links to sway's socket. The
session has a private D-Bus bus (that both users may use, since commands bound in sway run as
sway's user), PipeWire (xdg-desktop-portal-wlr needs it), and, when asked, the desktop portal
with the wlr backend, started on demand by the bus. The caller runs all of it inside a mount
namespace with a private /tmp, where the wlr backend writes its screenshots."""

import json
import os
import re
import shutil
import signal
import subprocess
import time

import numpy

import desktop as d

SWAY_USER = 65534  # nobody
BUTTON_LEFT, BUTTON_RIGHT = 272, 273
# sway shows a full-screen window by handing its buffer straight to the output; on the headless
# backend, screenshots of such an output then keep showing an old frame of the window. Composited
# as usual, the screenshots show what the window has drawn.
SWAY_DEBUG_FLAGS = ["-D", "noscanout"]

TOOLS = ["sway", "swaymsg", "grim", "wtype", "wl-paste", "clipman", "dbus-daemon", "dbus-send",
         "pipewire", "setpriv", "unshare", "mount", "Xwayland", "xhost", "xwininfo"]
PORTAL_PROGRAMS = ["/usr/libexec/xdg-desktop-portal", "/usr/libexec/xdg-desktop-portal-wlr"]
QT_WAYLAND_PLUGIN = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so"


def missing_pieces():
    """What the machine lacks for a sway session, as a list of names."""
    missing = [tool for tool in TOOLS if not shutil.which(tool)]
    missing += [path for path in PORTAL_PROGRAMS + [QT_WAYLAND_PLUGIN] if not os.path.exists(path)]
    return missing


def read_ppm(path):
    """A binary PPM picture (grim -t ppm) as rows of RGB pixels."""
    with open(path, "rb") as picture:
        data = picture.read()
    _, width, height, _, = data.split(maxsplit=4)[:4]
    width, height = int(width), int(height)
    return numpy.frombuffer(data[len(data) - width * height * 3:], numpy.uint8).reshape(
        height, width, 3)


def bus_config(socket, with_portal):
    """A session bus that every local user may use; the portal is only there when asked for."""
    services = "<standard_session_servicedirs/>" if with_portal else ""
    return f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  {services}
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Pointer:
    """The test's virtual pointer: absolute moves over the output layout and button presses."""

    def __init__(self, binary, env, layout_size):
        self.process = subprocess.Popen([binary], env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        self._send(f"extent {layout_size[0]} {layout_size[1]}")

    def _send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError(f"virtual pointer: '{command}' gave {answer!r}")

    def move(self, x, y):
        self._send(f"move {x} {y}")

    def press(self, button=BUTTON_LEFT):
        self._send(f"press {button}")

    def release(self, button=BUTTON_LEFT):
        self._send(f"release {button}")

    def drag(self, start, end, steps=8):
        self.move(*start)
        time.sleep(0.05)
        self.press()
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps,
                      start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(0.03)
        self.release()

    def click(self, x, y, button=BUTTON_LEFT, repeat=1):
        self.move(x, y)
        time.sleep(0.05)
        for _ in range(repeat):
            self.press(button)
            self.release(button)
            time.sleep(0.08)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class SwaySession:
    """sway with `outputs` (a list of (width, height) or (width, height, scale) in device pixels,
    side by side), the extra config lines `config`, a bus, PipeWire, with `portal` the desktop
    portal, and with `xwayland` an XWayland server."""

    def __init__(self, work, outputs, config=(), portal=True, xwayland=False):
        self.work = work
        self.outputs = outputs
        self.processes = []
        self.x11 = None
        os.makedirs(work, exist_ok=True)
        os.chmod(work, 0o755)
        self.sway_runtime = self._folder("sway-run", SWAY_USER, 0o700)
        self.sway_home = self._folder("sway-home", SWAY_USER, 0o700)
        self.runtime = self._folder("run", 0, 0o700)
        bus_folder = self._folder("bus", 0, 0o755)
        self.bus_address = f"unix:path={bus_folder}/socket"

        config_path = os.path.join(work, "sway.config")
        with open(config_path, "w") as out:
            out.write(f"xwayland {'force' if xwayland else 'disable'}\n"
                      "default_border none\ndefault_floating_border none\n")
            x = 0  # layout coordinates are logical pixels
            for i, (width, height, *scale) in enumerate(outputs, start=1):
                scale = scale[0] if scale else 1
                out.write(f"output HEADLESS-{i} mode {width}x{height} scale {scale} "
                          f"position {x} 0 bg #3a6ea5 solid_color\n")
                x += width // scale
            out.write("\n".join(config) + "\n")
        os.chmod(config_path, 0o644)

        self._start_bus(portal)
        self._start_sway(config_path)
        os.symlink(os.path.join(self.sway_runtime, "wayland-1"),
                   os.path.join(self.runtime, "wayland-1"))
        self.processes.append(subprocess.Popen(["pipewire"], env=self.env(),
                                               stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))
        d.wait_until(lambda: os.path.exists(os.path.join(self.runtime, "pipewire-0")), 10,
                     "PipeWire")
        if portal:
            self._wait_portal()

    def _wait_portal(self):
        """Starts the portal and waits until it answers, as a desktop does at login. The wlr
        backend is started first, by the test: started by the bus, it sometimes never answers
        the portal's first question, and the portal then hangs for the bus's 25 s before it
        offers no Screenshot interface at all."""
        for _ in range(3):
            backend = subprocess.Popen([PORTAL_PROGRAMS[1]], env=self.env(),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._answers("org.freedesktop.impl.portal.desktop.wlr",
                             "org.freedesktop.impl.portal.Screenshot", timeout=5,
                             started_by_bus=False):
                self.processes.append(backend)
                break
            backend.kill()
            backend.wait()
        else:
            raise AssertionError("xdg-desktop-portal-wlr did not start")
        if not self._answers("org.freedesktop.portal.Desktop", "org.freedesktop.portal.Screenshot",
                             timeout=60, started_by_bus=True):
            raise AssertionError("the portal did not start")

    def _answers(self, service, interface, timeout, started_by_bus):
        """True once `service` answers for its `interface`, within `timeout` seconds. A service
        not `started_by_bus` is asked only once it runs: a call to a name that nobody holds
        would start it through the bus."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not started_by_bus and not self._owned(service):
                time.sleep(0.1)
                continue
            result = self.run("dbus-send", "--session", "--print-reply",
                              f"--reply-timeout={int(timeout * 1000)}", f"--dest={service}",
                              "/org/freedesktop/portal/desktop",
                              "org.freedesktop.DBus.Properties.GetAll", f"string:{interface}",
                              check=False, timeout=timeout + 5)
            if result.returncode == 0:
                return True
            time.sleep(0.2)
        return False

    def _owned(self, name):
        return "true" in self.run("dbus-send", "--session", "--print-reply",
                                  "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus.NameHasOwner", f"string:{name}",
                                  check=False).stdout

    def _folder(self, name, owner, mode):
        path = os.path.join(self.work, name)
        os.makedirs(path, exist_ok=True)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    def _start_bus(self, portal):
        config = os.path.join(self.work, "bus.conf")
        with open(config, "w") as out:
            out.write(bus_config(self.bus_address.partition("=")[2], portal))
        # Services the bus starts (the portal and its backends) inherit this environment, and
        # write to the bus's log.
        self.bus_log = os.path.join(self.work, "bus.log")
        with open(self.bus_log, "w") as log:
            self.processes.append(subprocess.Popen(
                ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile"],
                env=self.env(), stdout=log, stderr=subprocess.STDOUT))
        d.wait_until(lambda: os.path.exists(self.bus_address.partition("=")[2]), 10, "the bus")

    def _start_sway(self, config_path):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.sway_home,
               "XDG_RUNTIME_DIR": self.sway_runtime, "WLR_BACKENDS": "headless",
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
               "WLR_HEADLESS_OUTPUTS": str(len(self.outputs)),
               "DBUS_SESSION_BUS_ADDRESS": self.bus_address, "XDG_CURRENT_DESKTOP": "sway"}
        self.sway_log = os.path.join(self.work, "sway.log")
        with open(self.sway_log, "w") as log:
            self.processes.append(subprocess.Popen(
                ["setpriv", f"--reuid={SWAY_USER}", f"--regid={SWAY_USER}", "--clear-groups",
                 "sway", "-c", config_path, *SWAY_DEBUG_FLAGS], env=env, stdout=log,
                stderr=subprocess.STDOUT))
        d.wait_until(lambda: os.path.exists(os.path.join(self.sway_runtime, "wayland-1")) and
                     self._ipc_socket(), 15, "sway's sockets")
        d.wait_until(lambda: len(self.swaymsg("-t", "get_outputs")) == len(self.outputs), 10,
                     "sway's outputs")

    def _ipc_socket(self):
        for name in os.listdir(self.sway_runtime):
            if name.startswith("sway-ipc."):
                return os.path.join(self.sway_runtime, name)
        return None

    def x11_env(self):
        """With `xwayland`: the environment of a program on the session's XWayland server (Qt on
        its xcb platform). The server belongs to sway's user; the test's user is let in."""
        if not self.x11:
            sockets = d.wait_until(lambda: os.listdir("/tmp/.X11-unix"), 20, "XWayland")
            self.x11 = self.env(QT_QPA_PLATFORM="xcb", DISPLAY=":" + sockets[0][1:])
            subprocess.run(["setpriv", f"--reuid={SWAY_USER}", f"--regid={SWAY_USER}",
                            "--clear-groups", "xhost", "+si:localuser:root"], env=self.x11,
                           check=True, capture_output=True, timeout=20)
        return self.x11

    def x11_windows(self):
        """The XWayland server's top-level windows, the unmanaged ones (which sway's tree does not
        hold) among them: dicts with their rect."""
        listing = subprocess.run(["xwininfo", "-root", "-children"], env=self.x11_env(),
                                 check=True, capture_output=True, text=True, timeout=10).stdout
        return [{"rect": {"width": int(width), "height": int(height), "x": int(x), "y": int(y)}}
                for width, height, x, y in re.findall(r"^\s+0x[0-9a-f]+ .*\s(\d+)x(\d+)"
                                                      r"\+(-?\d+)\+(-?\d+)\s", listing,
                                                      re.MULTILINE)]

    def env(self, **extra):
        """The environment of a program in the session (as root), Qt on its wayland platform."""
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY")}
        env.update({"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": "wayland-1",
                    "DBUS_SESSION_BUS_ADDRESS": self.bus_address, "XDG_CURRENT_DESKTOP": "sway",
                    "XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": "wayland"})
        env.update(extra)
        return env

    def run(self, *args, check=True, timeout=20):
        return subprocess.run(args, env=self.env(), check=check, timeout=timeout,
                              capture_output=True, text=True)

    def swaymsg(self, *args):
        result = subprocess.run(["swaymsg", "-s", self._ipc_socket(), "-r", *args], check=True,
                                timeout=10, capture_output=True, text=True)
        return json.loads(result.stdout) if result.stdout.strip() else None

    def layout_size(self):
        outputs = self.swaymsg("-t", "get_outputs")
        return (max(o["rect"]["x"] + o["rect"]["width"] for o in outputs),
                max(o["rect"]["y"] + o["rect"]["height"] for o in outputs))

    def windows(self):
        """Every mapped window: dicts with name, rect (layout coordinates), fullscreen."""
        found = []

        def walk(node):
            if node.get("pid") and node.get("visible", True):
                found.append({"name": node.get("name") or "", "rect": node["rect"],
                              "fullscreen": node.get("fullscreen_mode", 0) != 0,
                              "focused": node.get("focused", False)})
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(self.swaymsg("-t", "get_tree"))
        return found

    def window(self, title):
        return next((w for w in self.windows() if w["name"] == title), None)

    def wait_window(self, title, timeout=20):
        return d.wait_until(lambda: self.window(title), timeout, f"window '{title}'")

    def wait_window_gone(self, title, timeout=20):
        d.wait_until(lambda: not self.window(title), timeout, f"window '{title}' to close")

    def fullscreen_windows(self):
        return [w for w in self.windows() if w["fullscreen"]]

    def key(self, *names):
        for name in names:
            self.run("wtype", "-k", name)
            time.sleep(0.06)

    def clipboard_text(self):
        result = self.run("wl-paste", "--no-newline", "--type", "text/plain;charset=utf-8",
                          check=False, timeout=5)
        return result.stdout if result.returncode == 0 else ""

    def screenshot(self, path):
        self.run("grim", path, timeout=30)

    def output_pictures(self, stem):
        """Each output's picture in its own device pixels: name -> rows of RGB pixels."""
        pictures = {}
        for output in self.swaymsg("-t", "get_outputs"):
            path = f"{stem}-{output['name']}.ppm"
            self.run("grim", "-t", "ppm", "-o", output["name"], path, timeout=30)
            pictures[output["name"]] = read_ppm(path)
        return pictures

    def device_area(self, rect):
        """The output that holds `rect` (layout coordinates) and the rows and columns of its
        device pixels that `rect` covers."""
        for output in self.swaymsg("-t", "get_outputs"):
            place, scale = output["rect"], output["scale"]
            if place["x"] <= rect["x"] < place["x"] + place["width"] and \
                    place["y"] <= rect["y"] < place["y"] + place["height"]:
                left = round((rect["x"] - place["x"]) * scale)
                top = round((rect["y"] - place["y"]) * scale)
                return output["name"], (slice(top, top + round(rect["height"] * scale)),
                                        slice(left, left + round(rect["width"] * scale)))
        raise AssertionError(f"no output holds {rect}")

    def pointer(self, binary):
        return Pointer(binary, self.env(), self.layout_size())

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
