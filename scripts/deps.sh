#!/usr/bin/env bash
# Installs the Debian packages the build needs, when any is missing. Sourced by the other
# scripts; runs apt-get only as root (a normal user gets the list to install instead).
lumivale_install_deps() {
    local packages=(build-essential cmake pkg-config zlib1g-dev nlohmann-json3-dev
                    libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
                    qt6-base-dev libjpeg62-turbo-dev libgif-dev libxcb1-dev xvfb xauth xdotool dpkg-dev
                    x11-xserver-utils faketime libmpv-dev libfluidsynth-dev
                    timgm6mb-soundfont pulseaudio pulseaudio-utils
                    libavcodec-dev libavformat-dev libswscale-dev libx264-dev ffmpeg openbox
                    libxcb-shm0-dev libxcb-randr0-dev
                    libx11-dev libxext-dev libxss-dev qt6-wayland weston xscreensaver
                    dbus-daemon x11-utils "$@")
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: ${missing[*]} (run as root, or: sudo apt-get install ${missing[*]})" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
