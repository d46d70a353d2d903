#!/usr/bin/env bash
# Builds Lumivale, generates the demo content, builds the demo screen saver from it and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
lumivale_install_deps

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"

out=out/demo
rm -rf "$out"
build/bin/lumivale-democontent "$out/content"
build/bin/lumivale-pack build "$out/content/manifest.json" -o "$out/lumivale-demo"
echo "== the demo screen saver's package:"
build/bin/lumivale-pack inspect "$out/lumivale-demo" > "$out/inspect.json"
head -c 600 "$out/inspect.json"; echo " ..."
echo "(whole inspection in $out/inspect.json)"
echo "== the demo screen saver is $out/lumivale-demo"
