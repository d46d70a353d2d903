#!/usr/bin/env python3
"""The running saver under Xvfb at 1920x1080 with falling snow (92 flakes of 32 pixels): the CPU
share of the saver and of the X server over a standing slide, and the saver's resident memory
sampled along the run. With --change the slides change every second (three pictures in turn,
crossfades of half a second), so the memory samples show whether slide changes leave anything
behind. With --clock the analog clock shows seconds over the snow.

    bench/saver_snow.py [--build BUILD_DIR] [--seconds S] [--change] [--clock]
"""
import argparse
import os
import shutil
import struct
import tempfile
import zlib

from saver_clock import write_png
from saver_crossfade import WIDTH, HEIGHT, build_saver, measure_saver, write_bmp


def write_flake(path, size):
    """A soft white disc as an RGBA PNG."""
    c = (size - 1) / 2
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            r = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            row += bytes((255, 255, 255, max(0, int(230 * (1 - r / c)))))
        rows.append(bytes(row))

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(
            ">I", zlib.crc32(tag + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b""))


def resident_kb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--change", action="store_true", help="a new slide every second")
    parser.add_argument("--clock", action="store_true", help="the clock shows seconds too")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        items = []
        for seed in (1, 2, 3) if args.change else (1,):
            write_bmp(os.path.join(folder, f"p{seed}.bmp"), seed)
            items.append(f"p{seed}.bmp")
        write_flake(os.path.join(folder, "flake.png"), 32)
        settings = {"Seconds": 1 if args.change else 3600, "Stretch": 0, "ExitESC": True}
        strings = {"Title": "Snow bench"}
        if args.change:
            settings["EffectSpeed"] = 10  # half-second crossfades
            strings["Effect"] = [115]
        named = [{"name": "o:snow:flakes", "integer": 1},
                 {"name": "o:snow:snowfl1", "file": "flake.png"}]
        if args.clock:
            for kind in ("face", "h", "min", "sec"):
                write_png(os.path.join(folder, f"{kind}.png"), 240, kind)
            named += [{"name": "o:clock:face", "file": "face.png"},
                      {"name": "o:clock:hand h", "file": "h.png"},
                      {"name": "o:clock:hand min", "file": "min.png"},
                      {"name": "o:clock:hand sec", "file": "sec.png"},
                      {"name": "o:clock:position", "integer": 2},
                      {"name": "o:clock:spacing", "integer": 30}]
        saver = build_saver(args.build, folder, {
            "pack": "raw", "settings": settings, "strings": strings, "items": items,
            "named_data": named})
        memory = []
        # Started, the first slide standing.
        saver_pct, x_pct, wall = measure_saver(saver, folder, 3, args.seconds,
                                               sample=lambda pid: memory.append(resident_kb(pid)))
        what = "slides changing every second" if args.change else "a standing slide"
        if args.clock:
            what += ", with the clock showing seconds"
        print(f"snow over {what} at {WIDTH}x{HEIGHT} under Xvfb, {wall:.1f} s measured")
        print(f"  CPU: saver {saver_pct:.2f} %, X server {x_pct:.2f} %, "
              f"together {saver_pct + x_pct:.2f} % of one core")
        third = max(1, len(memory) // 3)
        print(f"  resident memory (MiB): first {memory[0] / 1024:.1f}, "
              f"after a third {memory[third] / 1024:.1f}, last {memory[-1] / 1024:.1f}, "
              f"max {max(memory) / 1024:.1f}")


if __name__ == "__main__":
    if not shutil.which("Xvfb"):
        raise SystemExit("Xvfb is needed (Debian package xvfb)")
    main()
