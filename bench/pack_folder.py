#!/usr/bin/env python3
"""lumivale-pack folder over twelve-megapixel camera JPEGs (4000 x 3000, so each is reduced to
the 3840-pixel limit and encoded again): pictures per second, the CPU time over the wall time
(2.0 means both cores busy), and the tool's peak memory for a small and the full number of
pictures (the peak stays the same whatever the number).

    bench/pack_folder.py [--build BUILD_DIR] [--pictures N]
"""
import argparse
import os
import shutil
import subprocess
import tempfile
import time


def make_jpegs(folder, count):
    """Four different pictures made by FFmpeg's test sources, copied to `count` files."""
    sources = ["testsrc2", "mandelbrot", "smptehdbars", "cellauto"]
    made = []
    for i, source in enumerate(sources):
        path = os.path.join(folder, f"source{i}.jpg")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                        f"{source}=size=4000x3000:rate=1", "-frames:v", "1", "-q:v", "3", path],
                       check=True)
        made.append(path)
    pictures = os.path.join(folder, "pictures")
    os.makedirs(pictures)
    for n in range(count):
        shutil.copy(made[n % len(made)], os.path.join(pictures, f"IMG_{n:04d}.jpg"))
    return pictures


def run(build, pictures, count, out):
    folder = os.path.join(os.path.dirname(pictures), f"first{count}")
    if not os.path.isdir(folder):
        os.makedirs(folder)
        for name in sorted(os.listdir(pictures))[:count]:
            os.link(os.path.join(pictures, name), os.path.join(folder, name))
    start = time.monotonic()
    proc = subprocess.Popen([os.path.join(build, "bin", "lumivale-pack"), "folder", folder,
                             "-o", out, "--runtime", os.path.join(build, "bin", "lumivale-saver")],
                            stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        raise SystemExit(f"lumivale-pack folder failed with status {status}")
    cpu = usage.ru_utime + usage.ru_stime
    return count / wall, cpu / wall, usage.ru_maxrss // 1024, wall


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build-bench")
    parser.add_argument("--pictures", type=int, default=200)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        pictures = make_jpegs(work, args.pictures)
        print(f"lumivale-pack folder, 4000 x 3000 JPEGs reduced to 3840 x 2880, "
              f"{os.cpu_count()} cores")
        print(f"  {'pictures':>8} {'pictures/s':>11} {'CPU/wall':>9} {'peak MB':>8} {'seconds':>8}")
        for count in sorted({min(20, args.pictures), args.pictures}):
            rate, cores, peak, wall = run(args.build, pictures, count,
                                          os.path.join(work, "out.saver"))
            print(f"  {count:8d} {rate:11.2f} {cores:9.2f} {peak:8d} {wall:8.1f}")


if __name__ == "__main__":
    main()
