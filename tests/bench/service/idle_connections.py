#!/usr/bin/env python3
"""Time of a normal request to veltrace-ocrd undisturbed and while idle connections are held
open (half bare TCP, half TLS that stop after the handshake), and the service's memory with them.

Usage: idle_connections.py [--idle N] [--rounds R] BINARY [BINARY...]
Each binary is started in turn on a free port with fresh certificates; give an older build and
a newer one to compare them in the same run.
"""
import argparse, base64, http.client, os, socket, ssl, statistics, subprocess, sys, tempfile
import threading, time, urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../../.."))
CLIENT = "client_id=Qm4TvLp8RxK2nHc7WsY3bJfA&client_secret=Zt5uNw2QeLr9Hk3VbP7mXc4JsD8yGa6F"
CONNECT_LIMIT = 15.0   # what the program allows for connecting
REQUEST_LIMIT = 60.0


def start_service(binary, certs):
    process = subprocess.Popen(
        [binary, "--port", "0", "--quiet", "--threads", "2", "--cert", certs + "/server.pem",
         "--key", certs + "/server.key"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
        text=True)
    line = process.stdout.readline()
    if not line.startswith("listening on https://127.0.0.1:"):
        sys.exit(f"{binary} did not start: {line!r}")
    return process, int(line.rsplit(":", 1)[1])


def memory_kb(pid, field):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def request(port, context, method, target, body=None):
    """One request on a new connection, as the program makes it; seconds, or None on failure."""
    start = time.monotonic()
    try:
        connection = http.client.HTTPSConnection("127.0.0.1", port, context=context,
                                                 timeout=REQUEST_LIMIT)
        headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
        connection.request(method, target, body=body, headers=headers)
        answer = connection.getresponse()
        answer.read()
        connection.close()
        if answer.status != 200:
            return None
    except (OSError, http.client.HTTPException):
        return None
    return time.monotonic() - start


def open_idle(port, context, count):
    """Opens `count` idle connections, the second half with a TLS handshake (done side by
    side); gives the sockets and how many handshakes completed within the connect limit."""
    bare = [socket.create_connection(("127.0.0.1", port)) for _ in range(count // 2)]
    tls, lock = [], threading.Lock()

    def handshake():
        raw = socket.create_connection(("127.0.0.1", port))
        raw.settimeout(CONNECT_LIMIT)
        try:
            wrapped = context.wrap_socket(raw)
            with lock:
                tls.append(wrapped)
        except OSError:
            raw.close()
    threads = [threading.Thread(target=handshake) for _ in range(count - count // 2)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return bare + tls, len(tls)


def figure(times):
    done = [t for t in times if t is not None]
    text = f"{statistics.median(done) * 1000:8.0f} ms" if done else "     ---   "
    failed = len(times) - len(done)
    return text + (f" ({failed} of {len(times)} failed)" if failed else "")


def measure(binary, image_body, idle, rounds):
    with tempfile.TemporaryDirectory() as work:
        certs = work + "/certs"
        subprocess.run(["bash", ROOT + "/scripts/make-certs.sh", certs], check=True,
                       stdout=subprocess.DEVNULL)
        context = ssl.create_default_context(cafile=certs + "/ca.pem")
        context.check_hostname = False
        process, port = start_service(binary, certs)
        try:
            token_target = "/oauth/2.0/token?grant_type=client_credentials&" + CLIENT
            connection = http.client.HTTPSConnection("127.0.0.1", port, context=context)
            connection.request("GET", token_target)
            token = connection.getresponse().read().decode().split('"access_token":"')[1].split('"')[0]
            recognition_target = ("/rest/2.0/ocr/v1/accurate_basic?access_token=" + token +
                                  "&aipSdk=Android&aipSdkVersion=1_3_3&aipDevid=bench")

            def rounds_of(method, target, body=None):
                return [request(port, context, method, target, body) for _ in range(rounds)]
            rounds_of("POST", recognition_target, image_body)  # warm-up
            calm = {"token": rounds_of("GET", token_target),
                    "recognition": rounds_of("POST", recognition_target, image_body)}
            rss_calm = memory_kb(process.pid, "VmRSS")
            start = time.monotonic()
            sockets, handshakes = open_idle(port, context, idle)
            opened = time.monotonic() - start
            held = {"token": rounds_of("GET", token_target),
                    "recognition": rounds_of("POST", recognition_target, image_body)}
            rss_held = memory_kb(process.pid, "VmRSS")
            for s in sockets:
                s.close()
        finally:
            process.terminate()
            process.wait()
    print(f"{binary}")
    print(f"  {idle} idle connections opened in {opened:.1f} s, "
          f"{handshakes} of {idle - idle // 2} TLS handshakes completed")
    for name in ("token", "recognition"):
        print(f"  {name:12s} undisturbed {figure(calm[name])}   "
              f"with idle connections {figure(held[name])}")
    print(f"  resident memory {rss_calm / 1024:.0f} MB, with idle connections {rss_held / 1024:.0f} MB")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--idle", type=int, default=200)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        image = work + "/region.png"
        args_ = ["convert", "-size", "800x200", "xc:white", "-font", "Noto-Sans-CJK-SC",
                 "-pointsize", "15", "-fill", "black"]
        for i, line in enumerate(["识别屏幕上的文字并复制到剪贴板",
                                  "The quick brown fox jumps over the lazy dog 123",
                                  "本地服务使用引擎进行识别，结果写入文本框。"]):
            args_ += ["-annotate", f"+12+{34 + 44 * i}", line]
        subprocess.run(args_ + ["-type", "TrueColor", image], check=True)
        with open(image, "rb") as f:
            encoded = base64.b64encode(f.read()).decode()
    body = "detect_direction=true&image=" + urllib.parse.quote(encoded, safe="")
    for binary in args.binaries:
        measure(binary, body.encode(), args.idle, args.rounds)


if __name__ == "__main__":
    main()
