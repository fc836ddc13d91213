#!/usr/bin/env bash
# The libraries the cross-built checks link (tests/cross.cmake): each target's libpng-dev and
# zlib1g-dev, downloaded for that architecture with apt-get and unpacked with dpkg -x into a
# folder of their own, /var/cache/mrvosk-cross/TRIPLE (or $VOSK_CROSS_SYSROOTS/TRIPLE). They are
# not installed: a multiarch install must match the native packages' versions and can displace
# them. apt reads the target's package lists into a state of its own beside the sysroot, so the
# machine's own apt knows nothing of the other architecture. scripts/install-deps.sh runs this;
# nothing in a build or a test downloads anything.
#   scripts/cross-sysroots.sh          (set up what is missing)
set -euo pipefail

root=${VOSK_CROSS_SYSROOTS:-/var/cache/mrvosk-cross}
targets=(s390x:s390x-linux-gnu i386:i686-linux-gnu)
packages=(libpng-dev zlib1g-dev)

for target in "${targets[@]}"; do
    arch=${target%%:*}
    triple=${target#*:}
    sysroot=$root/$triple
    [ -f "$sysroot/.complete" ] && continue

    echo "Downloading ${packages[*]} for $arch into $root" >&2
    state=$root/apt-$arch
    mkdir -p "$state/lists/partial" "$state/archives/partial" "$state/debs"
    touch "$state/status"
    cat > "$state/apt.conf" <<CONF
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Sandbox::User "root";
Dir::State::Lists "$state/lists";
Dir::State::status "$state/status";
Dir::Cache "$state";
CONF
    export APT_CONFIG=$state/apt.conf
    apt-get update -qq
    rm -f "$state/debs"/*.deb
    (cd "$state/debs" && apt-get download -qq "${packages[@]}")
    unset APT_CONFIG

    rm -rf "$sysroot.partial"
    mkdir -p "$sysroot.partial"
    for deb in "$state/debs"/*.deb; do
        dpkg-deb -x "$deb" "$sysroot.partial"
    done
    touch "$sysroot.partial/.complete"
    rm -rf "$sysroot"
    mv "$sysroot.partial" "$sysroot"
done
