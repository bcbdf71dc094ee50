#!/usr/bin/env python3
"""Time of a recognition by veltrace-ocrd undisturbed, right after bare TCP connections were
opened and held, and right after TLS sessions that stop after the handshake and bodies announced
at 64 MiB that come a byte every two seconds were added; the service's memory with them, and the
time SIGTERM then takes to end it.

Usage: idle_connections.py [--tcp N] [--tls N] [--bodies N] [--rounds R] BINARY [BINARY...]
Each binary is started in turn on a free port with fresh certificates; give an older build and
a newer one to compare them in the same run.
"""
import argparse, base64, errno, http.client, os, resource, socket, ssl, statistics, subprocess, sys
import tempfile, threading, time, urllib.parse

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "../../.."))
CLIENT = "client_id=Qm4TvLp8RxK2nHc7WsY3bJfA&client_secret=Zt5uNw2QeLr9Hk3VbP7mXc4JsD8yGa6F"
CONNECT_LIMIT = 15.0   # what the program allows for connecting
REQUEST_LIMIT = 60.0


def start_service(binary, certs, threads=2):
    """The service on a free port; gives the process and the port."""
    process = subprocess.Popen(
        [binary, "--port", "0", "--quiet", "--threads", str(threads), "--cert",
         certs + "/server.pem", "--key", certs + "/server.key"], stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, text=True)
    line = process.stdout.readline()
    if not line.startswith("listening on https://127.0.0.1:"):
        sys.exit(f"{binary} did not start: {line!r}")
    return process, int(line.rsplit(":", 1)[1])


def start_service_with_certs(binary, work):
    """A fresh service on certificates made in `work`, and a TLS context that trusts them."""
    certs = work + "/certs"
    subprocess.run(["bash", ROOT + "/scripts/make-certs.sh", certs], check=True,
                   stdout=subprocess.DEVNULL)
    context = ssl.create_default_context(cafile=certs + "/ca.pem")
    context.check_hostname = False
    process, port = start_service(binary, certs)
    return process, port, context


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


def open_bare(port, count):
    """`count` bare connections, without waiting for them: a service that no longer accepts
    leaves them in its queue."""
    bare = []
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        if s.connect_ex(("127.0.0.1", port)) in (0, errno.EINPROGRESS):
            bare.append(s)
        else:
            s.close()
    return bare


def open_tls(port, context, sessions, bodies):
    """`sessions` TLS sessions that stop after the handshake and `bodies` that announce a 64 MiB
    body and send its first byte (handshakes 250 side by side, each within the connect limit)."""
    opened, lock = [], threading.Lock()
    head = (b"POST /rest/2.0/ocr/v1/accurate_basic HTTP/1.1\r\nHost: 127.0.0.1\r\n"
            b"Content-Length: 67108864\r\n\r\ni")

    def handshake(send_body):
        try:
            raw = socket.create_connection(("127.0.0.1", port), timeout=CONNECT_LIMIT)
            wrapped = context.wrap_socket(raw)
            if send_body:
                wrapped.sendall(head)
        except OSError:
            return
        with lock:
            opened.append((wrapped, send_body))
    jobs = [False] * sessions + [True] * bodies
    for start in range(0, len(jobs), 250):
        threads = [threading.Thread(target=handshake, args=(b,)) for b in jobs[start:start + 250]]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
    return [s for s, _ in opened], [s for s, body in opened if body]


def trickle(sockets, stop):
    """Sends a byte of each body every two seconds until `stop` is set."""
    while not stop.wait(2.0):
        for s in sockets:
            try:
                s.sendall(b"A")
            except OSError:
                pass


def figure(times):
    done = [t for t in times if t is not None]
    text = f"{statistics.median(done) * 1000:8.0f} ms" if done else "     ---   "
    failed = len(times) - len(done)
    return text + (f" ({failed} of {len(times)} failed)" if failed else "")


def measure(binary, image_body, counts, rounds):
    with tempfile.TemporaryDirectory() as work:
        process, port, context = start_service_with_certs(binary, work)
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
            tcp, sessions, bodies = counts
            start = time.monotonic()
            bare = open_bare(port, tcp)
            opened_bare = time.monotonic() - start
            with_bare = rounds_of("POST", recognition_target, image_body)
            start = time.monotonic()
            tls, trickling = open_tls(port, context, sessions, bodies)
            opened_tls = time.monotonic() - start
            stop_trickle = threading.Event()
            trickler = threading.Thread(target=trickle, args=(trickling, stop_trickle))
            trickler.start()
            with_tls = rounds_of("POST", recognition_target, image_body)
            rss_held = memory_kb(process.pid, "VmRSS")
            stopped = seconds_to_stop(process)
            stop_trickle.set()
            trickler.join()
            for s in bare + tls:
                s.close()
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
    print(f"{binary}")
    print(f"  token        undisturbed {figure(calm['token'])}")
    print(f"  recognition  undisturbed {figure(calm['recognition'])}")
    print(f"               with {len(bare)} bare TCP connections (opened in {opened_bare:.1f} s) "
          f"{figure(with_bare)}")
    print(f"               with {len(tls) - len(trickling)} of {sessions} TLS sessions and "
          f"{len(trickling)} of {bodies} trickling 64 MiB bodies (opened in {opened_tls:.1f} s) "
          f"{figure(with_tls)}")
    print(f"  resident memory {rss_calm / 1024:.0f} MB, with them {rss_held / 1024:.0f} MB")
    print(f"  SIGTERM with them connected: ended after {stopped:.2f} s")


def seconds_to_stop(process):
    """Seconds from SIGTERM until `process` has ended (killed after two minutes)."""
    start = time.monotonic()
    process.terminate()
    try:
        process.wait(timeout=120)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return time.monotonic() - start


def stop_with_trickling_bodies(binary, bodies):
    """Seconds SIGTERM takes to end a fresh service while `bodies` trickle in."""
    with tempfile.TemporaryDirectory() as work:
        process, port, context = start_service_with_certs(binary, work)
        _, trickling = open_tls(port, context, 0, bodies)
        stop_trickle = threading.Event()
        trickler = threading.Thread(target=trickle, args=(trickling, stop_trickle))
        trickler.start()
        time.sleep(3)
        stopped = seconds_to_stop(process)
        stop_trickle.set()
        trickler.join()
        for s in trickling:
            s.close()
    print(f"  SIGTERM right after {len(trickling)} of {bodies} bodies began to trickle: "
          f"ended after {stopped:.2f} s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tcp", type=int, default=5000)
    parser.add_argument("--tls", type=int, default=1000)
    parser.add_argument("--bodies", type=int, default=4)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    limit = resource.getrlimit(resource.RLIMIT_NOFILE)[1]
    resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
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
        measure(binary, body.encode(), (args.tcp, args.tls, args.bodies), args.rounds)
        stop_with_trickling_bodies(binary, args.bodies)


if __name__ == "__main__":
    main()
