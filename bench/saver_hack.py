#!/usr/bin/env python3
"""The saver as a display hack under Xvfb: milliseconds from start to its first slide with
--root (wall clock, and the saver's own CPU time, which a busy machine does not inflate), from
SIGTERM to its exit (with its status), whether its temporary folder is gone, and the share of a
core the saver takes while its slide stands.

    bench/saver_hack.py [--build BUILD_DIR] [--runs N] [--standing SECONDS]
"""
import argparse
import glob
import json
import os
import signal
import statistics
import subprocess
import tempfile
import time


def make_saver(build, folder):
    picture = os.path.join(folder, "red.bmp")
    width, height = 64, 48
    row = bytes([0, 0, 255]) * width
    pixels = row * height
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + bytes(4) + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + bytes(24)
    with open(picture, "wb") as f:
        f.write(header + info + pixels)
    manifest = os.path.join(folder, "hack.json")
    with open(manifest, "w") as f:
        json.dump({"strings": {"Title": "Bench hack"}, "settings": {"Seconds": 60},
                   "items": ["red.bmp"]}, f)
    saver = os.path.join(folder, "hack")
    subprocess.run([os.path.join(build, "bin", "lumivale-pack"), "build", manifest, "-o", saver,
                    "--runtime", os.path.join(build, "bin", "lumivale-saver")],
                   check=True, stdout=subprocess.DEVNULL)
    return saver


def cpu_ms(pid):
    """The process's user and system time so far, in milliseconds."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000 / os.sysconf("SC_CLK_TCK")


def run_once(saver, folder, display, standing):
    log = os.path.join(folder, "platform.log")
    if os.path.exists(log):
        os.remove(log)
    runtime = os.path.join(folder, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", DISPLAY=display, LUMIVALE_FAKE_PLATFORM_LOG=log,
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=runtime)
    start = time.monotonic()
    proc = subprocess.Popen([saver, "--root"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        while True:
            if os.path.exists(log):
                with open(log) as f:
                    if "Trace Slide 0 0" in f.read():
                        break
            if proc.poll() is not None or time.monotonic() - start > 30:
                raise RuntimeError("the saver showed no slide")
            time.sleep(0.001)
        first = (time.monotonic() - start) * 1000
        first_cpu = cpu_ms(proc.pid)
        share = None
        if standing > 0:
            time.sleep(1)
            before, since = cpu_ms(proc.pid), time.monotonic()
            time.sleep(standing)
            share = (cpu_ms(proc.pid) - before) / ((time.monotonic() - since) * 1000) * 100
        time.sleep(0.5)
        stop = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        status = proc.wait(timeout=10)
        ended = (time.monotonic() - stop) * 1000
        left = glob.glob(os.path.join(runtime, "lumivale-*"))
        return first, ended, status, len(left), first_cpu, share
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--standing", type=float, default=10,
                        help="seconds of standing slide measured in the first run (0: none)")
    args = parser.parse_args()
    display = ":" + str(90 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-noreset"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        with tempfile.TemporaryDirectory() as folder:
            saver = make_saver(args.build, folder)
            results = [run_once(saver, folder, display, args.standing if i == 0 else 0)
                       for i in range(args.runs)]
        firsts = [r[0] for r in results]
        ends = [r[1] for r in results]
        print(f"--root on 1920x1080, {args.runs} runs")
        print(f"  first slide  median {statistics.median(firsts):7.1f} ms, max {max(firsts):7.1f} ms")
        cpus = [r[4] for r in results]
        print(f"  first slide  median {statistics.median(cpus):7.1f} ms of the saver's CPU time")
        if results[0][5] is not None:
            print(f"  standing slide {results[0][5]:.2f} % of a core over {args.standing:g} s")
        print(f"  SIGTERM->end median {statistics.median(ends):7.1f} ms, max {max(ends):7.1f} ms")
        print(f"  exit statuses {sorted(set(r[2] for r in results))}, "
              f"temporary folders left {sum(r[3] for r in results)}")
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
