#!/usr/bin/env python3
"""The running saver under Xvfb at 1920x1080 on a standing slide with the analog clock showing
seconds (and the calendar): the CPU share of the saver and of the X server.

    bench/saver_clock.py [--build BUILD_DIR] [--seconds S]
"""
import argparse
import os
import shutil
import struct
import tempfile
import zlib

from saver_crossfade import WIDTH, HEIGHT, build_saver, measure_saver, write_bmp


def write_png(path, size, kind):
    """A dial (a light disc) or a hand pointing at 12 (a bar above the centre) as an RGBA PNG."""
    rows = []
    c = size // 2
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            if kind == "face":
                inside = (x - c) ** 2 + (y - c) ** 2 <= (c - 2) ** 2
                row += bytes((240, 240, 240, 230) if inside else (0, 0, 0, 0))
            else:
                length = {"h": c // 2, "min": c * 3 // 4, "sec": c - 10}[kind]
                on = abs(x - c) <= 2 and c - length <= y <= c
                colour = (200, 0, 0, 255) if kind == "sec" else (30, 30, 30, 255)
                row += bytes(colour if on else (0, 0, 0, 0))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(
            ">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=30)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        write_bmp(os.path.join(folder, "p1.bmp"), 1)
        for kind in ("face", "h", "min", "sec"):
            write_png(os.path.join(folder, f"{kind}.png"), 240, kind)
        saver = build_saver(args.build, folder, {
            "pack": "raw",
            "settings": {"Seconds": 3600, "Stretch": 0, "ExitESC": True},
            "strings": {"Title": "Clock bench"},
            "items": ["p1.bmp"],
            "named_data": [
                {"name": "o:clock:face", "file": "face.png"},
                {"name": "o:clock:hand h", "file": "h.png"},
                {"name": "o:clock:hand min", "file": "min.png"},
                {"name": "o:clock:hand sec", "file": "sec.png"},
                {"name": "o:clock:position", "integer": 2},
                {"name": "o:clock:spacing", "integer": 30}]})
        # Started, the first slide standing.
        saver_pct, x_pct, wall = measure_saver(saver, folder, 3, args.seconds)
        print(f"standing slide with a seconds clock at {WIDTH}x{HEIGHT} under Xvfb, "
              f"{wall:.1f} s measured")
        print(f"  CPU: saver {saver_pct:.2f} %, X server {x_pct:.2f} %, "
              f"together {saver_pct + x_pct:.2f} % of one core")


if __name__ == "__main__":
    if not shutil.which("Xvfb"):
        raise SystemExit("Xvfb is needed (Debian package xvfb)")
    main()
