#!/usr/bin/env bash
# Builds in Release and prints the benchmark tables: the benchmark programs, then the pack tool's
# build and extract throughput on BENCH_MB (default 500) MB of incompressible .jpg-like files,
# against cat of the same bytes, then FFmpeg's xfade transitions on one thread for comparison
# with the transition table.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
lumivale_install_deps time ffmpeg mpv libqt6opengl6-dev

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build-bench -j"$(nproc)"
for b in build-bench/bin/bench_*; do
    [ "$(basename "$b")" = bench_present ] || "$b"
done

# What reaches the X server: the present paths side by side, then the running saver's
# crossfades, both under Xvfb at 1920x1080.
Xvfb :78 -screen 0 1920x1080x24 -noreset -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
sleep 1
if [ -x build-bench/bin/bench_present ]; then
    echo
    DISPLAY=:78 QT_QPA_PLATFORM=xcb build-bench/bin/bench_present 300 "$xvfb" || true
fi
kill "$xvfb"
echo
python3 bench/saver_crossfade.py --build build-bench
echo
python3 bench/render_crossfade.py --build build-bench
echo
python3 bench/saver_crossfade.py --build build-bench --seconds 20 --pan --rotate
echo
python3 bench/saver_gif.py --build build-bench
echo
python3 bench/saver_clock.py --build build-bench
echo
python3 bench/saver_media.py --build build-bench
echo
python3 bench/pack_folder.py --build build-bench

mb=${BENCH_MB:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
files=$((mb / 10))
items=""
for i in $(seq 1 "$files"); do
    head -c $((10 << 20)) /dev/urandom > "$work/p$i.jpg"
    items+="${items:+,}\"p$i.jpg\""
done
pack=build-bench/bin/lumivale-pack
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
rate() { awk -v mb="$mb" -v s="$1" 'BEGIN { printf "%8.1f MB/s (%s s)", (s > 0 ? mb / s : 0), s }'; }

echo
echo "pack tool on $mb MB in $files files"
for mode in zlib auto raw; do
    echo "{\"pack\": \"$mode\", \"items\": [$items]}" > "$work/$mode.json"
    s=$(seconds "$pack" build "$work/$mode.json" -o "$work/$mode.saver")
    printf "  build, pack=%-4s %s\n" "$mode" "$(rate "$s")"
done
extract_all() {
    for i in $(seq 0 $((files - 1))); do "$pack" extract "$1" --item "$i" -o "$work/out.bin"; done
}
cat_all() {
    for i in $(seq 1 "$files"); do cat "$work/p$i.jpg" > "$work/out.bin"; done
}
export -f extract_all cat_all
export pack work files
sync
printf "  extract (raw)    %s\n" "$(rate "$(seconds bash -c 'extract_all "$work/raw.saver"')")"
printf "  extract (zlib)   %s\n" "$(rate "$(seconds bash -c 'extract_all "$work/zlib.saver"')")"
printf "  cat              %s\n" "$(rate "$(seconds bash -c cat_all)")"
printf "  inspect peak RSS %s KB\n" "$(/usr/bin/time -f %M "$pack" inspect "$work/zlib.saver" 2>&1 >/dev/null | tail -n 1)"

# FFmpeg's xfade on one thread at 1920x1080 in planar 8-bit RGBA (four bytes a pixel, as ours):
# CPU time (user and system) per frame of a transition that lasts the whole 100-frame run, less
# the same run with the second picture discarded instead of faded in (the sources and the pixel
# format conversion), beside the total.
xfade_cpu() {
    ffmpeg -hide_banner -nostdin -benchmark -threads 1 -filter_threads 1 -filter_complex_threads 1 \
        -f lavfi -i "color=c=0x336699:s=1920x1080:r=25:d=4" \
        -f lavfi -i "color=c=0xcc8844:s=1920x1080:r=25:d=4" \
        -filter_complex "$1" -f null - 2>&1 |
        sed -n 's/.*bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s.*/\1 \2/p' | awk '{ print $1 + $2 }'
}
echo
echo "FFmpeg $(ffmpeg -version | sed -n '1s/ffmpeg version \([^ ]*\).*/\1/p') xfade, one thread, 1920x1080 gbrap, CPU ms per frame"
base=$(xfade_cpu "[0]format=gbrap[a];[1]format=gbrap,nullsink;[a]null")
for t in fade circleopen dissolve zoomin wipeleft slideleft; do
    s=$(xfade_cpu "[0]format=gbrap[a];[1]format=gbrap[b];[a][b]xfade=transition=$t:duration=4:offset=0")
    awk -v s="$s" -v b="$base" -v t="$t" \
        'BEGIN { printf "  %-11s %7.2f net (%.2f with the sources)\n", t, (s - b) * 10, s * 10 }'
done

# The saver as a display hack: time to its first slide with --root, time from SIGTERM to its end.
echo
python3 bench/saver_hack.py --build build-bench

# Peak resident memory (VmHWM) of the saver with each hostile picture of the tests' table.
echo
echo "peak resident memory of the saver, hostile pictures on a 1920x1080 screen"
build-bench/bin/saver_app_tests --gtest_filter='HostilePictures.*' |
    sed -n 's/^peak resident memory: /  /p'
