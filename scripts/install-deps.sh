#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, if any are missing.
#   scripts/install-deps.sh [PACKAGE...]   (just these, when named)
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev clang-format
          desktop-file-utils appstream lintian man-db dpkg-dev fakeroot file xvfb xdotool xauth
          emscripten node-acorn chromium chromium-driver python3-selenium
          clang libclang-rt-14-dev time imagemagick
          libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg retroarch-dev retroarch dbus-daemon libgamemode0
          g++-s390x-linux-gnu g++-i686-linux-gnu qemu-user-static)
cross_sysroots=true
if [ $# -gt 0 ]; then
    packages=("$@")
    cross_sysroots=false
fi
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The s390x and i386 libpng and zlib for the cross-built checks, downloaded and unpacked (not
# installed) into a folder of their own.
if $cross_sysroots; then
    "${sudo_cmd[@]}" "$(dirname "$0")/cross-sysroots.sh"
fi
