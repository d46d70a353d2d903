#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Sourced by the other
# scripts; runs apt-get only as root (a normal user gets the list to install instead).
lumivale_install_deps() {
    # Fetching Ruffle (below) needs npm: Debian's, unless a Node.js of another origin is there.
    local node=()
    command -v npm >/dev/null 2>&1 || command -v node >/dev/null 2>&1 || node=(nodejs npm)
    local packages=(build-essential cmake pkg-config zlib1g-dev nlohmann-json3-dev
                    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                    qt6-base-dev libjpeg62-turbo-dev libgif-dev libxcb1-dev xvfb xauth xdotool dpkg-dev
                    x11-xserver-utils faketime libmpv-dev libfluidsynth-dev
                    timgm6mb-soundfont pulseaudio pulseaudio-utils
                    libavcodec-dev libavformat-dev libswscale-dev libx264-dev ffmpeg openbox
                    libxcb-shm0-dev libxcb-randr0-dev
                    libx11-dev libxext-dev libxss-dev qt6-wayland weston xscreensaver
                    dbus-daemon x11-utils tzdata qt6-webengine-dev qt6-webchannel-dev
                    libheif-dev liblcms2-dev qt6-image-formats-plugins
                    libheif-examples libavif-bin webp imagemagick
                    qt6-base-private-dev libwayland-dev wayland-protocols
                    sway swayidle grim picom tint2 "${node[@]}" "$@")
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && { lumivale_fetch_ruffle; return 0; }
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
    lumivale_fetch_ruffle
}

# Ruffle's self-hosted web build, the Flash player's engine, from the npm registry into
# third_party/ruffle-0.6.0 (where the build looks), checked against its published hash. Without
# it the build still succeeds, and Flash items are passed over.
lumivale_fetch_ruffle() {
    lumivale_fetch_ruffle_checked || echo "Flash items will be passed over (no Ruffle)" >&2
}
lumivale_fetch_ruffle_checked() {
    local version=0.6.0
    local integrity="sha512-P2X1zDENBoiLt2ZjPcsUzaDxoR7fVF2e1U/bi7hbIAQEjkykxljSoG8AgbywHvlVVzL9Y5tIZMRqDwIm31jgPA=="
    local root
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    local target="$root/third_party/ruffle-$version"
    [ -f "$target/ruffle.js" ] && return 0
    local work
    work="$(mktemp -d)"
    (cd "$work" && npm pack --silent "@ruffle-rs/ruffle@$version" >/dev/null) || {
        rm -rf "$work"; echo "Ruffle $version could not be fetched" >&2; return 1; }
    local tarball="$work/ruffle-rs-ruffle-$version.tgz"
    local actual
    actual="sha512-$(python3 -c 'import base64,hashlib,sys; print(base64.b64encode(hashlib.sha512(open(sys.argv[1],"rb").read()).digest()).decode())' "$tarball")"
    if [ "$actual" != "$integrity" ]; then
        rm -rf "$work"; echo "Ruffle $version does not match its published hash" >&2; return 1
    fi
    mkdir -p "$work/unpacked" "$root/third_party"
    tar -xzf "$tarball" -C "$work/unpacked" --no-same-owner --no-same-permissions
    rm -rf "$target" && mv "$work/unpacked/package" "$target"
    rm -rf "$work"
    echo "Ruffle $version is in $target"
}
