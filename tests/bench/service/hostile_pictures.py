#!/usr/bin/env python3
"""Peak resident memory (VmHWM) and time of veltrace-ocrd for one crafted picture at a time: the
pictures that once escaped the size check or the memory bound, beside an honest 8192x8192 picture
as the reference. Each picture goes to a freshly started service.

Usage: hostile_pictures.py [--only NAME,...] BINARY [BINARY...]
Give an older build and a newer one to compare them in the same run.
"""
import argparse, base64, http.client, os, ssl, struct, subprocess, tempfile, time
import urllib.parse, zlib

from idle_connections import CLIENT, ROOT, start_service

SIDE = 8192


def png(width, height, colour_type, depth, row):
    """A PNG whose every row is `row` (filter byte included)."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    compressor, parts = zlib.compressobj(6), []
    for _ in range(height):
        parts.append(compressor.compress(row))
    parts.append(compressor.flush())
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) +
            chunk(b"IEND", b""))


def tiff(entries, strips):
    """A little-endian TIFF: `entries` (tag, type, values) and the strips after the directory;
    StripOffsets and StripByteCounts are filled in."""
    entries = entries + [(273, 4, [0] * len(strips)), (279, 4, [len(s) for s in strips])]
    entries.sort(key=lambda e: e[0])
    directory_size = 2 + 12 * len(entries) + 4
    extra_at = 8 + directory_size
    extra, fields = b"", []
    offsets_at = None
    for tag, kind, values in entries:
        size = {3: 2, 4: 4}[kind]
        packed = b"".join(struct.pack("<H" if size == 2 else "<I", v) for v in values)
        if len(packed) <= 4:
            fields.append((tag, kind, len(values), packed.ljust(4, b"\0"), None))
        else:
            fields.append((tag, kind, len(values), None, len(extra)))
            if tag == 273:
                offsets_at = len(extra)
            extra += packed
    data_at = extra_at + len(extra)
    strip_offsets, at = [], data_at
    for s in strips:
        strip_offsets.append(at)
        at += len(s)
    packed_offsets = b"".join(struct.pack("<I", o) for o in strip_offsets)
    if offsets_at is not None:
        extra = extra[:offsets_at] + packed_offsets + extra[offsets_at + len(packed_offsets):]
    out = b"II*\0" + struct.pack("<I", 8) + struct.pack("<H", len(fields))
    for tag, kind, count, inline, offset in fields:
        if inline is None:
            value = struct.pack("<I", extra_at + offset)
        elif tag == 273:
            value = packed_offsets.ljust(4, b"\0")
        else:
            value = inline
        out += struct.pack("<HHI", tag, kind, count) + value
    return out + struct.pack("<I", 0) + extra + b"".join(strips)


def deep_tiff(bits, sample_format, samples):
    """An 8192x8192 white TIFF with `bits` per sample, deflated strips of 64 rows."""
    white = {(16, 1): b"\xff\xff", (32, 3): struct.pack("<f", 1.0)}[(bits, sample_format)]
    strip = zlib.compress(white * samples * SIDE * 64, 6)
    entries = [(256, 4, [SIDE]), (257, 4, [SIDE]), (258, 3, [bits] * samples), (259, 3, [8]),
               (262, 3, [2 if samples == 3 else 1]), (277, 3, [samples]), (278, 4, [64]),
               (339, 3, [sample_format] * samples)]
    return tiff(entries, [strip] * (SIDE // 64))


def jpeg_hiding_its_frame(work, width, height):
    """FF 00 after the start of image, read by a walk of the headers as a segment whose length
    leads into an APP1 segment holding a fake 16x16 frame and end of image; libjpeg skips FF 00
    and the APP1 segment and decodes the real frame, `width` x `height`."""
    subprocess.run(["convert", "-size", "16x16", "xc:white", work + "/small.jpg"], check=True)
    real = bytearray(open(work + "/small.jpg", "rb").read())
    at = real.index(b"\xff\xc0")
    real[at + 5:at + 9] = struct.pack(">HH", height, width)
    fake_frame = b"\xff\xc0\x00\x11\x08\x00\x10\x00\x10\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01"
    payload = b"Exif\0\0" + fake_frame + b"\xff\xd9"
    app1 = b"\xff\xe1" + struct.pack(">H", 2 + len(payload)) + payload
    # The walk reads FF 00 at offset 2 as a segment of length 12 and goes on at offset 16: the
    # fake frame, 6 bytes into the APP1 segment's payload.
    return b"\xff\xd8\xff\x00" + struct.pack(">H", 12) + app1 + bytes(real[2:])


def pictures(work, only):
    """name -> bytes, made when wanted."""
    makers = {
        "reference: 8192x8192 RGB PNG": lambda: png(SIDE, SIDE, 2, 8, b"\0" + b"\xff" * SIDE * 3),
        "JPEG, FF 00 before a 20000x20000 frame":
            lambda: jpeg_hiding_its_frame(work, 20000, 20000),
        "TIFF, width/length twice (16384 then 16)": lambda: tiff(
            [(256, 4, [16384]), (256, 4, [16]), (257, 4, [16384]), (257, 4, [16]),
             (258, 3, [8]), (259, 3, [1]), (262, 3, [1]), (277, 3, [1]), (278, 4, [16])],
            [b"\x80" * 256]),
        "GIF, 12 million comment blocks (24 MB)": lambda: (
            b"GIF89a" + struct.pack("<HH", 16, 16) + b"\x80\0\0" + b"\0\0\0\xff\xff\xff" +
            b"\x21\xfe" + b"\x01c" * 12_000_000 + b"\0" +
            b"\x2c" + struct.pack("<HHHH", 0, 0, 16, 16) + b"\0\x02\x02\x4c\x01\0\x3b"),
        "PNG 16-bit RGBA 8192x8192": lambda: png(SIDE, SIDE, 6, 16, b"\0" + b"\xff" * SIDE * 8),
        "TIFF 16-bit RGB 8192x8192": lambda: deep_tiff(16, 1, 3),
        "TIFF float grey 8192x8192": lambda: deep_tiff(32, 3, 1),
    }
    for name, make in makers.items():
        if not only or any(o in name for o in only):
            yield name, make()


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) // 1024
    return 0


def measure(binary, certs, body):
    context = ssl.create_default_context(cafile=certs + "/ca.pem")
    context.check_hostname = False
    process, port = start_service(binary, certs, threads=1)
    try:
        connection = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=300)
        connection.request("GET", "/oauth/2.0/token?grant_type=client_credentials&" + CLIENT)
        token = connection.getresponse().read().decode().split('"access_token":"')[1].split('"')[0]
        before = peak_mb(process.pid)
        start_time = time.monotonic()
        connection = http.client.HTTPSConnection("127.0.0.1", port, context=context, timeout=300)
        connection.request("POST", "/rest/2.0/ocr/v1/accurate_basic?access_token=" + token, body,
                           {"Content-Type": "application/x-www-form-urlencoded"})
        answer = connection.getresponse().read().decode()
        elapsed = time.monotonic() - start_time
        peak = peak_mb(process.pid)
    finally:
        process.terminate()
        process.wait()
    code = answer.split('"error_code":')[1].split(",")[0] if "error_code" in answer else "text"
    return before, peak, elapsed, code


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--only", default="")
    parser.add_argument("binaries", nargs="+")
    args = parser.parse_args()
    only = [o for o in args.only.split(",") if o]
    with tempfile.TemporaryDirectory() as work:
        certs = work + "/certs"
        subprocess.run(["bash", ROOT + "/scripts/make-certs.sh", certs], check=True,
                       stdout=subprocess.DEVNULL)
        for number, binary in enumerate(args.binaries, 1):
            print(f"#{number}: {binary}")
        print(f"{'picture':44s} " + "  ".join(f"{'#' + str(n):>34s}"
                                              for n in range(1, len(args.binaries) + 1)))
        for name, picture in pictures(work, only):
            body = ("detect_direction=true&image=" +
                    urllib.parse.quote(base64.b64encode(picture).decode(), safe="")).encode()
            del picture
            cells = []
            for binary in args.binaries:
                before, peak, elapsed, code = measure(binary, certs, body)
                cells.append(f"peak {peak:5d} MB ({before:3d}) {elapsed:6.1f} s {code:>6s}")
            print(f"{name:44s} " + "  ".join(f"{c:>34s}" for c in cells), flush=True)


if __name__ == "__main__":
    main()
