#!/usr/bin/env bash
# Installs what building, running and testing the tool needs, from Debian's packages: every
# program that scripts/test.sh, the builds, the format check and the tests run. Then checks that
# each of those programs is there, and names in one line any that is not.
set -euo pipefail
packages=(
    build-essential cmake ninja-build ccache pkg-config git
    clang-14 libclang-rt-14-dev clang-format-14
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    fonts-liberation2 fonts-droid-fallback
    libdeflate-dev libpng-dev libjpeg62-turbo-dev
    libxcb1-dev libxcb-shape0-dev libxcb-randr0-dev libx11-dev libwayland-dev
    libcurl4-openssl-dev libcurl4 libcurl3-gnutls openssl
    xvfb xauth xdotool xclip imagemagick x11-utils openbox qt6-gtk-platformtheme
    desktop-file-utils libglib2.0-bin
    weston qt6-wayland
    util-linux procps
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# The programs the test command runs, by the name it runs them: a package that no longer brings
# one (or a PATH without it) is said here, not as a test that fails or skips without a word.
tools=(
    cmake ninja ccache g++ clang++-14 clang-format-14 git
    xvfb-run Xvfb xauth xdotool xclip xprop xwininfo /usr/bin/convert import openbox
    desktop-file-validate gio weston openssl taskset flock ldd timeout
)
absent=()
for t in "${tools[@]}"; do
    command -v "$t" >/dev/null 2>&1 || absent+=("$t")
done
if ((${#absent[@]})); then
    echo "install-deps.sh: still missing after the install: ${absent[*]}" >&2
    exit 1
fi
