#!/usr/bin/env python3
"""The running saver under Xvfb at 1920x1080 playing one animated GIF of 300 frames of 400x300
(delays of 30, 50 and 70 ms in turn, looping) for a minute: the GIF statistics the saver writes
when the slide ends (LUMIVALE_STATS: frame changes drawn against those the delays asked for, and
how late after its due time each frame was drawn), the CPU share of the saver and of the X
server, and the saver's resident memory sampled along the run.

--still shows a still picture of the same size instead (the memory to compare with); --large
plays a GIF of 1,000 frames of 1920x1080 at 40 ms each (made by ffmpeg from its test source).

    bench/saver_gif.py [--build BUILD_DIR] [--seconds S] [--still | --large]
"""
import argparse
import json
import os
import shutil
import struct
import subprocess
import tempfile

from saver_crossfade import WIDTH, HEIGHT, build_saver, measure_saver
from saver_snow import resident_kb

GIF_W, GIF_H, FRAMES = 400, 300, 300


def lzw_codes(pixels):
    """The pixels as 9-bit LZW codes without compression: a clear code before every 250, so
    the code width never grows."""
    clear, end = 256, 257
    codes = []
    for i in range(0, len(pixels), 250):
        codes.append(clear)
        codes.extend(pixels[i:i + 250])
    codes.append(end)
    bits = 0
    count = 0
    out = bytearray()
    for code in codes:
        bits |= code << count
        count += 9
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    return bytes(out)


def write_gif(path):
    palette = bytearray()
    for i in range(256):
        palette += bytes(((i * 7) & 255, (i * 13) & 255, (i * 29) & 255))
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", GIF_W, GIF_H, 0xF7, 0, 0) + palette)
        f.write(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")  # loops for ever
        for n in range(FRAMES):
            delay_cs = (3, 5, 7)[n % 3]
            f.write(b"\x21\xF9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00")
            f.write(b"\x2C" + struct.pack("<HHHHB", 0, 0, GIF_W, GIF_H, 0))
            # A bar that moves one step a frame over a pattern that changes with the frame.
            pixels = [(x // 8 + y // 8 + n) & 0xFF if abs(x - n) > 6 else 255
                      for y in range(GIF_H) for x in range(GIF_W)]
            data = lzw_codes(pixels)
            f.write(b"\x08")
            for i in range(0, len(data), 255):
                block = data[i:i + 255]
                f.write(bytes((len(block),)) + block)
            f.write(b"\x00")
        f.write(b"\x3B")


def write_still(path):
    """A 400x300 GIF of one frame: the same decoder, nothing that moves."""
    palette = bytes(range(256)) * 3
    with open(path, "wb") as f:
        f.write(b"GIF89a" + struct.pack("<HHBBB", GIF_W, GIF_H, 0xF7, 0, 0) + palette)
        f.write(b"\x2C" + struct.pack("<HHHHB", 0, 0, GIF_W, GIF_H, 0))
        data = lzw_codes([(x // 8 + y // 8) & 0xFF for y in range(GIF_H) for x in range(GIF_W)])
        f.write(b"\x08")
        for i in range(0, len(data), 255):
            block = data[i:i + 255]
            f.write(bytes((len(block),)) + block)
        f.write(b"\x00\x3B")


def write_large_gif(path, frames):
    """1920x1080 frames of ffmpeg's moving test picture at 25 per second, looping."""
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                    f"testsrc2=s={WIDTH}x{HEIGHT}:r=25", "-frames:v", str(frames),
                    "-pix_fmt", "rgb8", "-loop", "0", "-y", path], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=60)
    kind = parser.add_mutually_exclusive_group()
    kind.add_argument("--still", action="store_true")
    kind.add_argument("--large", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        gif = os.path.join(folder, "anim.gif")
        if args.still:
            write_still(gif)
            what = f"a still {GIF_W}x{GIF_H} GIF"
        elif args.large:
            write_large_gif(gif, 1000)
            what = f"a 1000-frame {WIDTH}x{HEIGHT} GIF ({os.path.getsize(gif) >> 20} MiB)"
        else:
            write_gif(gif)
            what = f"a {FRAMES}-frame {GIF_W}x{GIF_H} GIF"
        # The slide ends (and its statistics are written) about two seconds before the end.
        warmup = 3
        settings = {"Seconds": int(args.seconds), "Stretch": 0, "ExitESC": True}
        saver = build_saver(args.build, folder, {
            "pack": "raw", "settings": settings,
            "strings": {"Title": "GIF bench", "Effect": [115]}, "items": ["anim.gif"]})
        stats = os.path.join(folder, "stats.jsonl")
        memory = []
        saver_pct, x_pct, wall = measure_saver(saver, folder, warmup, args.seconds, 1,
                                               {"LUMIVALE_STATS": stats},
                                               sample=lambda pid: memory.append(resident_kb(pid)))
        print(f"{what} at {WIDTH}x{HEIGHT} under Xvfb, {wall:.1f} s measured")
        if os.path.exists(stats):
            with open(stats) as f:
                for line in f:
                    s = json.loads(line)
                    if "gif_frames" in s:
                        print(f"  {s['ms'] / 1000:.1f} s of playing: {s['shown']} frame changes "
                              f"drawn, {s['due']} due by the delays; drawn late by "
                              f"p50 {s['late_ms_p50']} ms, max {s['late_ms_max']} ms")
        print(f"  CPU: saver {saver_pct:.1f} %, X server {x_pct:.1f} %, "
              f"together {saver_pct + x_pct:.1f} % of one core")
        print(f"  resident memory (MiB): first {memory[0] / 1024:.1f}, "
              f"last {memory[-1] / 1024:.1f}, max {max(memory) / 1024:.1f}")


if __name__ == "__main__":
    if not shutil.which("Xvfb"):
        raise SystemExit("Xvfb is needed (Debian package xvfb)")
    main()
