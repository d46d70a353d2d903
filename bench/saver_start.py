#!/usr/bin/env python3
"""Time from starting a screen saver to its full-screen window painted ("/s"), and to its
configuration panel painted ("/c"), for a small and a large package, with the saver's peak
memory. Runs under Qt's offscreen platform.

    bench/saver_start.py [--build BUILD_DIR] [--runs N] [--large-mb MB]
"""
import argparse
import json
import os
import signal
import statistics
import subprocess
import tempfile
import time


def make_saver(build, folder, name, payload_mb):
    payload = os.path.join(folder, name + ".bin")
    with open(payload, "wb") as f:
        chunk = os.urandom(1 << 20)
        for _ in range(payload_mb):
            f.write(chunk)
    manifest = os.path.join(folder, name + ".json")
    with open(manifest, "w") as f:
        json.dump({"strings": {"Title": "Bench " + name},
                   "settings": {"ExitESC": True},
                   "items": [{"file": payload, "pack": "raw", "ext": ".jpg"}]}, f)
    saver = os.path.join(folder, name)
    subprocess.run([os.path.join(build, "bin", "lumivale-pack"), "build", manifest, "-o", saver,
                    "--runtime", os.path.join(build, "bin", "lumivale-saver")],
                   check=True, stdout=subprocess.DEVNULL)
    os.remove(payload)
    return saver


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_once(saver, folder, mode):
    log = os.path.join(folder, "platform.log")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LUMIVALE_FAKE_PLATFORM_LOG=log,
               XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=folder)
    start = time.monotonic()
    proc = subprocess.Popen([saver, mode], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        while True:
            if os.path.exists(log):
                with open(log) as f:
                    if "Trace FirstPaint" in f.read():
                        break
            if proc.poll() is not None or time.monotonic() - start > 30:
                raise RuntimeError(f"the saver did not show its window ({mode})")
            time.sleep(0.001)
        elapsed = (time.monotonic() - start) * 1000
        return elapsed, peak_kib(proc.pid)
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--large-mb", type=int, default=500)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        rows = []
        for name, mb in (("small", 1), ("large", args.large_mb)):
            saver = make_saver(args.build, folder, name, mb)
            size_mb = os.path.getsize(saver) / (1 << 20)
            for mode in ("/s", "/c"):
                results = [run_once(saver, folder, mode) for _ in range(args.runs)]
                times = [r[0] for r in results]
                rows.append((name, mode, size_mb, statistics.median(times), min(times),
                             max(r[1] for r in results) / 1024))
            os.remove(saver)
        print(f"{'package':<8} {'mode':<5} {'file MB':>8} {'median ms':>10} {'min ms':>8} "
              f"{'peak MB':>8}")
        for name, mode, size_mb, median, least, peak in rows:
            print(f"{name:<8} {mode:<5} {size_mb:>8.1f} {median:>10.1f} {least:>8.1f} {peak:>8.1f}")
        median = {(name, mode): m for name, mode, _, m, _, _ in rows}
        for mode in ("/s", "/c"):
            print(f"ratio large/small {mode} (median): "
                  f"{median[('large', mode)] / median[('small', mode)]:.2f}")


if __name__ == "__main__":
    main()
