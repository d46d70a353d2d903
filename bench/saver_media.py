#!/usr/bin/env python3
"""Media items of the running saver.

Video: a 1920x1080 H.264 item (made with ffmpeg, no sound track) played full screen under Xvfb
at 1920x1080. Prints the frames the saver composed against the video's own frame count, the
frames the player dropped, and the CPU share of the saver and of the X server while it plays,
next to the mpv command line playing the same file with --vo=null (decoding alone).

First sound: a saver whose first melody starts with a tone, played to a private PulseAudio
server; the time from starting the saver to the first loud sample on the null sink's monitor.

    bench/saver_media.py [--build BUILD_DIR] [--seconds S] [--fps N] [--runs N] [--only video|sound]
"""
import argparse
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from saver_crossfade import WIDTH, HEIGHT, build_saver, cpu_ticks, measure_saver  # noqa: E402


def make_video(path, seconds, fps):
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                    f"testsrc2=size={WIDTH}x{HEIGHT}:rate={fps}:duration={seconds}",
                    "-c:v", "libx264", "-preset", "fast", "-pix_fmt", "yuv420p", path],
                   check=True)


def mpv_cost(path):
    """CPU seconds and wall seconds of the mpv command line decoding the file, --vo=null."""
    start = os.times()
    t0 = time.monotonic()
    subprocess.run(["mpv", "--no-config", "--vo=null", "--ao=null", "--really-quiet", path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    end = os.times()
    return (end.children_user + end.children_system
            - start.children_user - start.children_system), time.monotonic() - t0


def bench_video(build, seconds, fps):
    with tempfile.TemporaryDirectory() as folder:
        video = os.path.join(folder, "v.mp4")
        make_video(video, seconds, fps)
        with open(os.path.join(folder, "p.bmp"), "wb") as f:  # a 1x1 picture after it
            f.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) +
                    struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0) +
                    b"\0\0\xff\0")
        saver = build_saver(build, folder, {
            "pack": "raw", "settings": {"Seconds": 60, "Stretch": 1, "ExitESC": True},
            "strings": {"Title": "Video bench"},
            "items": ["v.mp4", "p.bmp"]})
        stats = os.path.join(folder, "stats.jsonl")
        # Measured over the video's middle: one second in, until a second before its end.
        saver_pct, x_pct, wall = measure_saver(saver, folder, 1.0, seconds - 2.0, 1,
                                               {"LUMIVALE_STATS": stats})
        mpv_cpu, mpv_wall = mpv_cost(video) if shutil.which("mpv") else (None, None)
        print(f"video item {WIDTH}x{HEIGHT} H.264 at {fps} fps, {seconds} s, under Xvfb "
              f"({wall:.1f} s measured)")
        shown = None
        if os.path.exists(stats):
            with open(stats) as f:
                for line in f:
                    s = json.loads(line)
                    if "video_frames" in s:
                        shown = s
        if shown:
            print(f"  frames composed {shown['video_frames']} of {seconds * fps} in "
                  f"{shown['ms']} ms, dropped by the player {shown['dropped']}")
        else:
            print("  (the video did not end within the measurement: no frame count)")
        print(f"  CPU: saver {saver_pct:.1f} %, X server {x_pct:.1f} %, "
              f"together {saver_pct + x_pct:.1f} % of one core")
        if mpv_cpu is not None:
            mpv_pct = mpv_cpu / mpv_wall * 100
            print(f"  mpv --vo=null: {mpv_pct:.1f} % of one core over {mpv_wall:.1f} s; "
                  f"saver / mpv = {saver_pct / mpv_pct:.2f}, "
                  f"(saver + X) / mpv = {(saver_pct + x_pct) / mpv_pct:.2f}")


def write_wav(path, seconds=2.0, rate=22050):
    n = int(rate * seconds)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + n * 2) + b"WAVEfmt " +
                struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16) + b"data" +
                struct.pack("<I", n * 2))
        f.write(b"".join(struct.pack("<h", int(16000 * math.sin(2 * math.pi * 440 * i / rate)))
                         for i in range(n)))


def write_midi(path):
    """A MIDI file whose first event, at time 0, is a loud piano note held for two seconds."""
    track = (b"\x00\xC0\x00" + b"\x00\x90\x45\x7F" + b"\x83\x60\x80\x45\x00" +
             b"\x00\xFF\x2F\x00")
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 240) + b"MTrk" +
                struct.pack(">I", len(track)) + track)


def bench_first_sound(build, runs, kind):
    rate = 8000
    melody = "m." + kind
    with tempfile.TemporaryDirectory() as folder:
        if kind == "wav":
            write_wav(os.path.join(folder, melody))
        else:
            write_midi(os.path.join(folder, melody))
        with open(os.path.join(folder, "p.bmp"), "wb") as f:
            f.write(b"BM" + struct.pack("<IHHI", 58, 0, 0, 54) +
                    struct.pack("<IiiHHIIiiII", 40, 1, 1, 1, 24, 0, 4, 2835, 2835, 0, 0) +
                    b"\0\0\xff\0")
        saver = build_saver(build, folder, {
            "pack": "raw", "settings": {"Seconds": 60, "Mute": False, "ExitESC": True},
            "strings": {"Title": "Sound bench"}, "items": ["p.bmp"], "melodies": [melody]})
        for d in ("home", "run"):
            os.makedirs(os.path.join(folder, d), mode=0o700, exist_ok=True)
        sock = os.path.join(folder, "native")
        penv = dict(os.environ, HOME=os.path.join(folder, "home"),
                    XDG_RUNTIME_DIR=os.path.join(folder, "run"))
        pulse = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
             "--use-pid-file=no", "--disable-shm=yes", "-L",
             f"module-null-sink sink_name=test rate={rate} channels=1", "-L",
             f"module-native-protocol-unix socket={sock} auth-anonymous=1"],
            env=penv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        results = []
        try:
            for _ in range(50):
                if os.path.exists(sock):
                    break
                time.sleep(0.1)
            env = dict(os.environ, PULSE_SERVER="unix:" + sock, QT_QPA_PLATFORM="offscreen",
                       XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_RUNTIME_DIR=folder)
            env.pop("DISPLAY", None)
            for _ in range(runs):
                rec = subprocess.Popen(["parec", "-d", "test.monitor", "--raw",
                                        "--format=s16le", f"--rate={rate}", "--channels=1",
                                        "--latency-msec=10"], env=env, stdout=subprocess.PIPE)
                heard = []
                recording = threading.Event()
                fd = rec.stdout.fileno()

                def listen():
                    # Each chunk as it arrives, with the time it arrived.
                    while True:
                        chunk = os.read(fd, 320)
                        if not chunk:
                            return
                        recording.set()
                        now = time.monotonic()
                        n = len(chunk) // 2
                        if any(abs(v) > 1000 for v in struct.unpack(f"<{n}h", chunk[:n * 2])):
                            heard.append(now)
                            return

                listener = threading.Thread(target=listen, daemon=True)
                listener.start()
                # The recorder's first chunk comes about a second after it starts: the saver
                # starts once the recording runs.
                if not recording.wait(timeout=5):
                    raise SystemExit("first sound: the recorder delivers nothing")
                time.sleep(0.2)
                t0 = time.monotonic()
                proc = subprocess.Popen([saver, "/s"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
                listener.join(timeout=3.0)
                proc.send_signal(signal.SIGTERM)
                proc.wait(timeout=5)
                rec.terminate()
                rec.wait()
                if heard:
                    results.append((heard[0] - t0) * 1000)
        finally:
            pulse.terminate()
            pulse.wait()
        if results:
            results.sort()
            print(f"first sound of a {kind.upper()} melody after the saver's start, {len(results)} runs: "
                  f"median {results[len(results) // 2]:.0f} ms, best {results[0]:.0f} ms, "
                  f"worst {results[-1]:.0f} ms")
        else:
            print("first sound: nothing was heard")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--seconds", type=int, default=12)
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", choices=("video", "sound"))
    args = parser.parse_args()
    if args.only == "sound":
        pass
    elif shutil.which("ffmpeg") and shutil.which("Xvfb"):
        bench_video(args.build, args.seconds, args.fps)
    else:
        print("video: needs ffmpeg and Xvfb")
    print()
    if args.only == "video":
        pass
    elif shutil.which("pulseaudio") and shutil.which("parec"):
        bench_first_sound(args.build, args.runs, "wav")
        bench_first_sound(args.build, args.runs, "mid")
    else:
        print("first sound: needs pulseaudio and parec")


if __name__ == "__main__":
    main()
