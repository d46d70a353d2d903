#!/usr/bin/env bash
# Builds Lumivale, generates the demo content, builds the demo screen saver from it and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
lumivale_install_deps

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only what the demo runs: the two tools, the content generator and the screenshot helper.
cmake --build build -j"$(nproc)" --target lumivale-saver lumivale-pack lumivale-democontent \
    lumivale-screenshot

out=out/demo
rm -rf "$out"
build/bin/lumivale-democontent "$out/content"
build/bin/lumivale-pack build "$out/content/manifest.json" -o "$out/lumivale-demo"
echo "== the demo screen saver's package:"
build/bin/lumivale-pack inspect "$out/lumivale-demo" > "$out/inspect.json"
head -c 600 "$out/inspect.json"; echo " ..."
echo "(whole inspection in $out/inspect.json)"
echo "== rendering ten seconds of the show to $out/demo.mp4"
build/bin/lumivale-pack render "$out/lumivale-demo" -o "$out/demo.mp4" --size 1280x720 --seconds 10

# Runs the demo full screen: on the user's display when there is one (any key or mouse move
# ends it), else under Xvfb for DEMO_SECONDS, leaving screenshots of what it showed.
if [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && [ -z "${DEMO_HEADLESS:-}" ]; then
    echo "== running $out/lumivale-demo /s on $DISPLAY"
    "$out/lumivale-demo" /s
    exit 0
fi
seconds=${DEMO_SECONDS:-20}
display=99
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x720x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
mkdir -p "$out/screens"
echo "== running $out/lumivale-demo /s under Xvfb :$display for $seconds s"
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$out/config" \
    timeout "$seconds" "$out/lumivale-demo" /s > "$out/saver.log" 2>&1 &
saver=$!
for i in $(seq 1 $((seconds / 2 - 1))); do
    sleep 2
    DISPLAY=":$display" build/bin/lumivale-screenshot "$(printf '%s/screens/shot-%02d.png' "$out" "$i")" 2>/dev/null || true
done
wait "$saver" || true
echo "== screenshots of the running saver: $out/screens/"
ls "$out/screens"
