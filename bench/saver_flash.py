#!/usr/bin/env python3
"""Flash items of the running saver, under Xvfb at 1920x1080.

A package of a picture shown for --seconds (the Flash player gets ready meanwhile), a Flash
movie (a small movie written here: a background colour and 48 frames) shown for 20 s, and
eight more pictures. Prints, over --runs runs:
  - first frame: from the slide change to the Flash item (its "Slide" trace) to the movie's
    first frame drawn (the "FlashShown" trace), timed by watching the trace log, and the CPU
    time the saver and its web engine processes spent in between (what an idle two-core
    machine needs at least, at most twice the wall time);
  - the time from the item's end until the processes the saver started are gone;
  - memory: the saver's resident memory (VmRSS) before the item and 10 s after it ended, and
    the resident memory of the processes it started (the Flash player's process, made while
    the slide before the item shows, and the web engine's) at those times: none should be
    left 10 s after the item.
Then the cold case: a package whose first item is the movie, so that no slide before it gives the
player time to get ready: from the item's start (its "Slide" trace) and from the saver's start
to the movie's first frame. Then, for a package without Flash items: the shared objects mapped
into the saver (none of the web engine's) and its time to the first paint against the same
package.

    bench/saver_flash.py [--build BUILD_DIR] [--runs N] [--seconds S]
"""
import argparse
import json
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib  # noqa: F401  (the movie is written plain)

WIDTH, HEIGHT = 1920, 1080


def write_swf(path, frames=48, rgb=(255, 128, 0)):
    def rect(w, h):
        n = max(w.bit_length(), h.bit_length()) + 1
        bits = format(n, "05b") + "".join(format(v, f"0{n}b") for v in (0, w, 0, h))
        bits += "0" * (-len(bits) % 8)
        return bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))

    def tag(code, body=b""):
        return struct.pack("<H", (code << 6) | len(body)) + body

    body = rect(550 * 20, 400 * 20) + struct.pack("<HH", 24 << 8, frames) + tag(9, bytes(rgb))
    body += tag(1) * frames + tag(0)
    with open(path, "wb") as f:
        f.write(b"FWS\x08" + struct.pack("<I", 8 + len(body)) + body)


def write_bmp(path, rgb):
    with open(path, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) +
                struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0) +
                bytes((rgb[2], rgb[1], rgb[0], 0)))


def build_saver(build, folder, items, name="saver", seconds=3):
    manifest = os.path.join(folder, name + ".json")
    with open(manifest, "w") as f:
        json.dump({"pack": "raw", "strings": {"Title": "Flash bench"},
                   "settings": {"Seconds": seconds, "Stretch": 0, "ExitESC": True, "Mute": True},
                   "items": items}, f)
    saver = os.path.join(folder, name)
    subprocess.run([os.path.join(build, "bin", "lumivale-pack"), "build", manifest, "-o", saver,
                    "--runtime", os.path.join(build, "bin", "lumivale-saver")],
                   check=True, stdout=subprocess.DEVNULL)
    return saver


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def descendants(pid):
    """The processes started by the process, and by those, and so on."""
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
        except OSError:
            continue
    found, pending = [], [pid]
    while pending:
        parent = pending.pop()
        children = [p for p, pp in parents.items() if pp == parent]
        found += children
        pending += children
    return found


def children_rss_kib(pid):
    total = 0
    for child in descendants(pid):
        try:
            total += rss_kib(child)
        except OSError:
            pass
    return total


def tree_cpu_seconds(pid):
    """CPU seconds of the process and its children (the web engine's processes)."""
    hz = os.sysconf("SC_CLK_TCK")
    family = set(descendants(pid))
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(entry) == pid or int(entry) in family:
            total += int(fields[11]) + int(fields[12])
    return total / hz


def shared_objects(pid):
    with open(f"/proc/{pid}/maps") as f:
        return {line.split()[-1] for line in f if ".so" in line.split()[-1]}


class Xvfb:
    def __enter__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                                      f"{WIDTH}x{HEIGHT}x24", "-noreset", "-nolisten", "tcp"],
                                     pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            self.display = ":" + f.readline().strip()
        return self

    def __exit__(self, *args):
        self.proc.terminate()
        self.proc.wait()


class Saver:
    def __init__(self, saver, folder, display, build):
        self.log = os.path.join(folder, "platform.log")
        if os.path.exists(self.log):
            os.remove(self.log)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                   LUMIVALE_FAKE_PLATFORM_LOG=self.log,
                   LUMIVALE_FLASH_DIR=os.path.join(build, "flash"),
                   XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=folder)
        if os.geteuid() == 0:  # the web engine's sandbox refuses root: benchmarks only
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        self.start = time.monotonic()
        self.proc = subprocess.Popen([saver, "/s"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.seen = {}

    def wait_for(self, line, timeout=30):
        """The time (monotonic) the line appeared in the trace log, watched every 5 ms."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if line in self.seen:
                return self.seen[line]
            if os.path.exists(self.log):
                now = time.monotonic()
                with open(self.log) as f:
                    for entry in f.read().splitlines():
                        self.seen.setdefault(entry, now)
                if line in self.seen:
                    return self.seen[line]
            if self.proc.poll() is not None:
                break
            time.sleep(0.005)
        raise RuntimeError(f"the saver did not log {line!r}")

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build-test")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=int, default=10,
                        help="how long each picture shows (the player gets ready meanwhile)")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "flash", "lumivale-flash-player")):
        sys.exit("no Flash player in the build")
    with tempfile.TemporaryDirectory() as folder, Xvfb() as x:
        write_swf(os.path.join(folder, "m.swf"))
        for i, rgb in enumerate([(0, 0, 255), (0, 255, 0), (255, 0, 0)]):
            write_bmp(os.path.join(folder, f"p{i}.bmp"), rgb)
        flash = build_saver(build, folder, [
            os.path.join(folder, "p0.bmp"),
            {"file": os.path.join(folder, "m.swf"), "Duration": 20}] +
            # Pictures enough that the next Flash item is not made ready within 10 s.
            [os.path.join(folder, f"p{1 + i % 2}.bmp") for i in range(8)], "flash", args.seconds)
        plain = build_saver(build, folder, [os.path.join(folder, f"p{i}.bmp") for i in range(3)],
                            "plain")
        cold = build_saver(build, folder, [
            {"file": os.path.join(folder, "m.swf"), "Duration": 20}] +
            [os.path.join(folder, f"p{1 + i % 2}.bmp") for i in range(2)], "cold", args.seconds)
        first, cpu, before, after, children_before, children_after, left, gone = \
            [], [], [], [], [], [], [], []
        for _ in range(args.runs):
            s = Saver(flash, folder, x.display, build)
            try:
                s.wait_for("Trace Slide 0 0")
                time.sleep(1.0)
                before.append(rss_kib(s.proc.pid))
                children_before.append(children_rss_kib(s.proc.pid))
                started = s.wait_for("Trace Slide 1 0")
                cpu0 = tree_cpu_seconds(s.proc.pid)
                shown = s.wait_for("Trace FlashShown 1", 120)
                cpu.append((tree_cpu_seconds(s.proc.pid) - cpu0) * 1000)
                first.append((shown - started) * 1000)
                ended = s.wait_for("Trace Slide 2 0", 60)
                while descendants(s.proc.pid) and time.monotonic() < ended + 10:
                    time.sleep(0.01)
                gone.append((time.monotonic() - ended) * 1000)
                time.sleep(max(0.0, ended + 10 - time.monotonic()))
                after.append(rss_kib(s.proc.pid))
                children_after.append(children_rss_kib(s.proc.pid))
                left.append(len(descendants(s.proc.pid)))
            finally:
                s.stop()
        print(f"Flash item, 550x400 movie fitted into {WIDTH}x{HEIGHT}, {args.runs} runs")
        print(f"  first frame after the item's start: median {median(first):.0f} ms, "
              f"max {max(first):.0f} ms; CPU time meanwhile: median {median(cpu):.0f} ms")
        print(f"  resident memory before the item: median {median(before) / 1024:.0f} MB; "
              f"10 s after it ended: median {median(after) / 1024:.0f} MB "
              f"(difference median {median([a - b for a, b in zip(after, before)]) / 1024:.0f} MB, "
              f"max {max(a - b for a, b in zip(after, before)) / 1024:.0f} MB)")
        print(f"  processes started by the saver: {median(children_before) / 1024:.0f} MB "
              f"resident before the item (the player made ahead), "
              f"{median(children_after) / 1024:.0f} MB 10 s after it; "
              f"processes left then: max {max(left)}; all gone after the item's end: "
              f"median {median(gone):.0f} ms, max {max(gone):.0f} ms")
        cold_item, cold_start = [], []
        for _ in range(args.runs):
            s = Saver(cold, folder, x.display, build)
            try:
                started = s.wait_for("Trace Slide 0 0")
                shown = s.wait_for("Trace FlashShown 0", 120)
                cold_item.append((shown - started) * 1000)
                cold_start.append((shown - s.start) * 1000)
            finally:
                s.stop()
        print(f"  first item of the show (cold): first frame after the item's start: median "
              f"{median(cold_item):.0f} ms, max {max(cold_item):.0f} ms; after the saver's "
              f"start: median {median(cold_start):.0f} ms, max {max(cold_start):.0f} ms")
        for name, saver in (("without Flash items", plain), ("with a Flash item", flash)):
            s = Saver(saver, folder, x.display, build)
            try:
                painted = s.wait_for("Trace FirstPaint") - s.start
                s.wait_for("Trace Slide 0 0")
                objects = shared_objects(s.proc.pid)
            finally:
                s.stop()
            web = sorted(os.path.basename(o) for o in objects if "WebEngine" in o or "flash" in o)
            print(f"  saver {name}: first paint {painted * 1000:.0f} ms, "
                  f"{len(objects)} shared objects at the first slide, web engine: "
                  f"{', '.join(web) if web else 'none'}")
    print("load average (1, 5, 15 min) at the end: " +
          ", ".join(f"{v:.2f}" for v in os.getloadavg()))


if __name__ == "__main__":
    main()
