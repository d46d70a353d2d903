#!/usr/bin/env python3
"""lumivale-pack render of a 60-second show of 15-second crossfades between two 1920x1080
pictures, to H.264 at 30 fps: the wall time against the show's length (how many times faster
than real time), the CPU time of the renderer and the load of the machine while it ran, and the
renderer's own split of a frame's cost into drawing (the same slideshow code as the running
saver) and encoding. Compare the drawing figure with bench/saver_crossfade.py's frame_ms.

    bench/render_crossfade.py [--build BUILD_DIR] [--seconds S] [--preset P] [--webm]
"""
import argparse
import os
import resource
import subprocess
import tempfile
import time

from saver_crossfade import build_saver, write_bmp


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--preset", default="ultrafast")
    parser.add_argument("--webm", action="store_true", help="VP9 in WebM instead of H.264")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        for i in (1, 2):
            write_bmp(os.path.join(folder, f"p{i}.bmp"), i)
        saver = build_saver(args.build, folder, {
            "pack": "raw",
            "settings": {"Seconds": 1, "EffectSpeed": 1, "Stretch": 0},
            "strings": {"Title": "Render bench", "Effect": [115]},
            "items": ["p1.bmp", "p2.bmp"]})
        out = os.path.join(folder, "show.webm" if args.webm else "show.mp4")
        load_before = os.getloadavg()[0]
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        t0 = time.monotonic()
        result = subprocess.run(
            [os.path.join(args.build, "bin", "lumivale-pack"), "render", saver, "-o", out,
             "--size", "1920x1080", "--fps", "30", "--seconds", str(args.seconds),
             "--preset", args.preset],
            check=True, capture_output=True, text=True)
        wall = time.monotonic() - t0
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        load_after = os.getloadavg()[0]
        print(f"render {args.seconds:.0f} s of 15 s crossfades at 1920x1080, 30 fps, "
              f"{'VP9' if args.webm else 'H.264 preset ' + args.preset}")
        print("  " + result.stdout.strip())
        print(f"  wall {wall:.1f} s = {args.seconds / wall:.2f}x real time; CPU {cpu:.1f} s "
              f"({cpu / wall * 100:.0f} % of one core); {os.cpu_count()} cores, load average "
              f"{load_before:.1f} before, {load_after:.1f} after")


if __name__ == "__main__":
    main()
