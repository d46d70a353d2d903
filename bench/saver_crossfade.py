#!/usr/bin/env python3
"""The running saver under Xvfb at 1920x1080 (or --size 3840x2160): 15-second crossfades
between two full-screen pictures. Prints the frame statistics the saver writes (LUMIVALE_STATS)
and the CPU share of the saver and of the X server while the crossfades run. With --screens N
(up to 5) the X server has N screens of that size (one monitor each) and the changes take turns
on them, one monitor at a time while the others stand.

    bench/saver_crossfade.py [--build BUILD_DIR] [--seconds S] [--effect N] [--screens N]
                             [--size WxH] [--pan [--rotate]]
"""
import argparse
import json
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

WIDTH, HEIGHT = 1920, 1080


def write_bmp(path, seed):
    """A 24-bit picture with smooth gradients (a blend shows every pixel change)."""
    row_bytes = (WIDTH * 3 + 3) & ~3
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 54 + row_bytes * HEIGHT, 0, 0, 54))
        f.write(struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, row_bytes * HEIGHT,
                            2835, 2835, 0, 0))
        for y in range(HEIGHT):
            row = bytearray(row_bytes)
            for x in range(0, WIDTH, 8):
                px = bytes(((x + seed * 60) & 255, (y + seed * 90) & 255, (x + y) * seed & 255))
                row[x * 3:x * 3 + 24] = px * 8
            f.write(row)


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def build_saver(build, folder, manifest):
    """Writes the manifest into the folder and builds the saver from it; returns its path."""
    with open(os.path.join(folder, "m.json"), "w") as f:
        json.dump(manifest, f)
    saver = os.path.join(folder, "saver")
    subprocess.run([os.path.join(build, "bin", "lumivale-pack"), "build",
                    os.path.join(folder, "m.json"), "-o", saver, "--runtime",
                    os.path.join(build, "bin", "lumivale-saver")],
                   check=True, stdout=subprocess.DEVNULL)
    return saver


def measure_saver(saver, folder, warmup, seconds, screens=1, env_extra=None, sample=None):
    """Runs the saver full screen under its own Xvfb (screens of WIDTH x HEIGHT), waits
    `warmup` seconds, then measures `seconds`; returns the CPU shares of the saver and of the X
    server (percent of one core) and the wall time measured. `sample(pid)`, when given, is
    called with the saver's process id every 5 s of the measurement and at its end."""
    hz = os.sysconf("SC_CLK_TCK")
    screen_args = []
    for n in range(screens):
        screen_args += ["-screen", str(n), f"{WIDTH}x{HEIGHT}x24"]
    # A free display: Xvfb writes the number it took to the pipe.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end)] + screen_args +
                            ["-noreset", "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        display = ":" + f.readline().strip()
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=folder,
               **(env_extra or {}))
    saver_proc = subprocess.Popen([saver, "/s"], env=env, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
    try:
        time.sleep(warmup)
        s0, x0, t0 = cpu_ticks(saver_proc.pid), cpu_ticks(xvfb.pid), time.monotonic()
        end = t0 + seconds
        while time.monotonic() < end:
            if sample:
                sample(saver_proc.pid)
            time.sleep(min(5.0 if sample else seconds, max(0.0, end - time.monotonic())))
        s1, x1, t1 = cpu_ticks(saver_proc.pid), cpu_ticks(xvfb.pid), time.monotonic()
        if sample:
            sample(saver_proc.pid)
    finally:
        saver_proc.send_signal(signal.SIGTERM)
        try:
            saver_proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            saver_proc.kill()
        xvfb.terminate()
        xvfb.wait()
    wall = t1 - t0
    return (s1 - s0) / hz / wall * 100, (x1 - x0) / hz / wall * 100, wall


def main():
    global WIDTH, HEIGHT
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=30)
    parser.add_argument("--effect", type=int, default=115)
    parser.add_argument("--screens", type=int, default=1)
    parser.add_argument("--size", default=f"{WIDTH}x{HEIGHT}",
                        help="the size of each screen and of the pictures, WxH")
    parser.add_argument("--pan", action="store_true",
                        help="slides of 20 s that pan and zoom, changing in half a second")
    parser.add_argument("--rotate", action="store_true",
                        help="with --pan: the slides turn as well (rotate-and-zoom)")
    args = parser.parse_args()
    WIDTH, HEIGHT = (int(v) for v in args.size.lower().split("x"))
    with tempfile.TemporaryDirectory() as folder:
        for i in (1, 2):
            write_bmp(os.path.join(folder, f"p{i}.bmp"), i)
        settings = {"Seconds": 1, "EffectSpeed": 1, "Stretch": 0, "ExitESC": True}
        if args.pan:
            settings.update({"Seconds": 20, "EffectSpeed": 10, "EffectSlideZoom": True,
                             "EffectRotateZoom": args.rotate, "ZoomStrength": 3})
        saver = build_saver(args.build, folder, {
            "pack": "raw", "settings": settings,
            "strings": {"Title": "Crossfade bench", "Effect": [args.effect]},
            "items": ["p1.bmp", "p2.bmp"]})
        stats = os.path.join(folder, "stats.jsonl")
        # Started, the first crossfade running.
        saver_pct, x_pct, wall = measure_saver(saver, folder, 2, args.seconds, args.screens,
                                               {"LUMIVALE_STATS": stats})
        print(f"effect {args.effect}, 15 s transitions at {WIDTH}x{HEIGHT} under Xvfb, "
              f"{args.screens} screen(s), {wall:.1f} s measured")
        rates = []
        if os.path.exists(stats):
            with open(stats) as f:
                for line in f:
                    s = json.loads(line)
                    fps = s["frames"] / (s["ms"] / 1000) if s["ms"] else 0
                    rates.append(fps)
                    print(f"  transition on monitor {s['slot']}: {s['frames']} frames in "
                          f"{s['ms']} ms = {fps:.1f} fps, frame ms p50 {s['frame_ms_p50']}, "
                          f"p95 {s['frame_ms_p95']}")
        together = saver_pct + x_pct
        print(f"  CPU: saver {saver_pct:.1f} %, X server {x_pct:.1f} %, "
              f"together {together:.1f} % of one core")
        if rates:
            # Comparable when the machine is busy and fewer frames are drawn.
            fps = sum(rates) / len(rates)
            print(f"  CPU per frame shown: {together * 10 / fps:.2f} ms at {fps:.1f} fps")


if __name__ == "__main__":
    if not shutil.which("Xvfb"):
        raise SystemExit("Xvfb is needed (Debian package xvfb)")
    main()
